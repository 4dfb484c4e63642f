/*
 * Drives FontsPage through its own controls and handlers, then checks the list, the panel caption
 * and the size display. FontsPageTest puts the page on a bare host with five font names, which a
 * test may replace. fontredrawClick fills the list from Fonts, and a click, a key or fontlistClick
 * then puts the selected name in the panel. A new knob position reaches the rows only with the
 * next fontredrawClick, while a new style is drawn at once. The later tests use the real main
 * window, the installed fonts and a font loaded from test data.
 */
#include "controls/led_label.h"
#include "controls/led_radio_button.h"
#include "controls/rotary_knob.h"
#include "platform/dos/dos_namespace.h"
#include "platform/widgets/panel.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_data.h"
#include "viewer/fonts_page.h"
#include "viewer/help_windows.h"
#include "viewer/main_window.h"
#include "viewer/owner_draw_list_box.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <set>

namespace {

// The page on a bare host, shown so that repaints happen at once.
class FontsPageTest : public ::testing::Test {
protected:
    QWidget host;
    // Built after host, which owns the help windows, and destroyed before it, since members follow
    // declaration order.
    THelpWindows help { &host };
    FontsPage* page = nullptr;

    void SetUp() override
    {
        host.resize(643, 420);
        page = new FontsPage(&host, &host, help);
        // Out of order and with one lower case name, so that a test can tell whether the list was
        // sorted and how.
        page->Fonts = { "Liberation Serif", "DejaVu Sans", "liberation Mono", "DejaVu Serif",
            "Liberation Sans" };
        host.show();
        QApplication::processEvents();
    }

    // True only when all four style buttons are visible and Label1 is hidden; a mixture counts as
    // not shown. isVisible also needs visible parents, so this works only after host.show().
    bool StyleButtonsShown() const
    {
        return page->Control<TLEDRadioButton>("normal")->isVisible()
            && page->Control<TLEDRadioButton>("bold")->isVisible()
            && page->Control<TLEDRadioButton>("Italic")->isVisible()
            && page->Control<TLEDRadioButton>("bolditalic")->isVisible()
            && !page->Control<QLabel>("Label1")->isVisible();
    }

    // Asks ItemRect for every row, so the result covers rows outside the visible part too. Two
    // results compare equal only if the number of rows is the same as well.
    std::vector<int> RowHeights() const
    {
        std::vector<int> heights;
        for (int i = 0; i < page->Control<TOwnerDrawListBox>("fontlist")->Count(); ++i)
            heights.push_back(page->Control<TOwnerDrawListBox>("fontlist")->ItemRect(i).Height());
        return heights;
    }

    // Renders the list afresh, so two pictures can be compared pixel by pixel before and after a
    // change.
    QImage List() const { return page->Control<TOwnerDrawListBox>("fontlist")->grab().toImage(); }
};

// The row height rule the tests hold the list to: the font's height at that size and style plus
// one pixel.
int ExpectedHeight(const std::string& face, int points, unsigned style)
{
    TFont font;
    font.Name = face;
    font.SetSize(points);
    font.Style = style;
    return QFontMetrics(font.ToQFont()).height() + 1;
}

}

TEST_F(FontsPageTest, StartsEmptyAtFourteenPoints)
{
    // Fonts already holds five names here; none reaches the list before fontredrawClick.
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->Count(), 0);
    EXPECT_EQ(page->Control<TPanel>("fontpanel")->Caption(), "Click on Display fonts button");
    EXPECT_EQ(page->Control<TLEDLabel>("LEDLabel1")->GetCaption(), "14");
    EXPECT_EQ(page->Control<TLEDLabel>("LEDLabel1")->geometry(), QRect(93, 113, 34, 30));
    EXPECT_EQ(page->Control<TRotaryKnob>("rotary1")->GetPosition(), 14);
    EXPECT_TRUE(page->Control<TLEDRadioButton>("normal")->GetChecked());
    EXPECT_TRUE(StyleButtonsShown());
    EXPECT_FALSE(page->Control<TPanel>("fontinfo")->isVisible());
}

TEST_F(FontsPageTest, DisplayTwiceKeepsTheRowAndChangesTheStatusOnce)
{
    page->fontredrawClick();
    EXPECT_EQ(page->Control<TPanel>("fontpanel")->Caption(), "No font selected");
    // The order ignores case: "liberation Mono" comes before "Liberation Sans". A plain byte
    // comparison would put the lower case name last, after "Liberation Serif".
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->Items(),
        (std::vector<std::string> { "DejaVu Sans", "DejaVu Serif", "liberation Mono",
            "Liberation Sans", "Liberation Serif" }));
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->ItemIndex(), -1);
    EXPECT_TRUE(page->Control<TOwnerDrawListBox>("fontlist")->hasFocus());

    page->Control<TOwnerDrawListBox>("fontlist")->SetItemIndex(3);
    page->fontlistClick();
    EXPECT_EQ(page->Control<TPanel>("fontpanel")->Caption(), "Liberation Sans");
    page->fontredrawClick();
    // Filling again must not lose the selection: row 3 stays chosen and its name stays in the
    // panel, instead of going back to "No font selected".
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->ItemIndex(), 3);
    EXPECT_EQ(page->Control<TPanel>("fontpanel")->Caption(), "Liberation Sans");
    EXPECT_FALSE(page->Control<TPanel>("fontinfo")->isVisible());
}

TEST_F(FontsPageTest, NoFontsStillReportsNoneSelected)
{
    // With nothing to list, the panel must still leave its opening hint, so the caption may not
    // depend on a row being added.
    page->Fonts.clear();
    page->fontredrawClick();
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->Count(), 0);
    EXPECT_EQ(page->Control<TPanel>("fontpanel")->Caption(), "No font selected");
}

TEST_F(FontsPageTest, KnobShowsTwoDigitsAndAsksForDisplay)
{
    page->fontredrawClick();
    const std::vector<int> before = RowHeights();
    // A single digit is padded: position 9 shows as "09". The style buttons give way to Label1
    // until the list is filled again.
    page->Control<TRotaryKnob>("rotary1")->SetPosition(9);
    EXPECT_EQ(page->Control<TLEDLabel>("LEDLabel1")->GetCaption(), "09");
    EXPECT_FALSE(page->Control<TLEDRadioButton>("normal")->isVisible());
    EXPECT_TRUE(page->Control<QLabel>("Label1")->isVisible());
    // Rows keep the height they were given until the list is filled again.
    EXPECT_EQ(RowHeights(), before);

    // Past the top of the range: 30 ends up as 24 on the display, and the rows filled next are
    // measured at 24 points, not 30.
    page->Control<TRotaryKnob>("rotary1")->SetPosition(30);
    EXPECT_EQ(page->Control<TLEDLabel>("LEDLabel1")->GetCaption(), "24");
    page->fontredrawClick();
    EXPECT_TRUE(StyleButtonsShown());
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->ItemHeight(0),
        ExpectedHeight("DejaVu Sans", 24, 0));
    EXPECT_GT(page->Control<TOwnerDrawListBox>("fontlist")->ItemHeight(0), before[0]);
}

TEST_F(FontsPageTest, BoldItalicRedrawsWithoutChangingRowHeights)
{
    page->fontredrawClick();
    const std::vector<int> before = RowHeights();
    // Taken while the style is still normal, so the comparison below proves that checking a style
    // button alone redraws the rows.
    const QImage normal = List();
    page->Control<TLEDRadioButton>("bolditalic")->SetChecked(true);
    EXPECT_FALSE(page->Control<TLEDRadioButton>("normal")->GetChecked());
    EXPECT_EQ(page->CheckedStyle(), unsigned(fsBold | fsItalic));
    EXPECT_EQ(RowHeights(), before);
    EXPECT_NE(List(), normal);
    EXPECT_TRUE(page->Control<TOwnerDrawListBox>("fontlist")->hasFocus());

    // Measuring keeps the style the last drawing left, as the canvas did.
    page->fontredrawClick();
    // The same font and size as in `before`, but now measured bold and italic, because that was
    // the style last drawn.
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->ItemHeight(0),
        ExpectedHeight("DejaVu Sans", 14, fsBold | fsItalic));
}

TEST_F(FontsPageTest, ClickingARowShowsItsName)
{
    page->fontredrawClick();
    // The click point comes from the row's own rectangle, two pixels below its top, so it hits row
    // 1 whatever height the fonts give.
    const TRect second = page->Control<TOwnerDrawListBox>("fontlist")->ItemRect(1);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, second.Top + 2),
        page->Control<TOwnerDrawListBox>("fontlist")->mapToGlobal(QPointF(20, second.Top + 2)),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page->Control<TOwnerDrawListBox>("fontlist"), &press);
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->ItemIndex(), 1);
    EXPECT_EQ(page->Control<TPanel>("fontpanel")->Caption(), "DejaVu Serif");
}

TEST_F(FontsPageTest, KeysMoveTheSelectionAndShowTheName)
{
    page->fontredrawClick();
    // Sends the key straight to the list, so the result does not depend on which window has the
    // focus, and returns once it is handled.
    auto key = [this](int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(page->Control<TOwnerDrawListBox>("fontlist"), &press);
    };
    // With no selection the index is -1, so Down lands on row 0. End then goes to row 4 and Up
    // back to row 3.
    key(Qt::Key_Down);
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->ItemIndex(), 0);
    EXPECT_EQ(page->Control<TPanel>("fontpanel")->Caption(), "DejaVu Sans");
    key(Qt::Key_End);
    EXPECT_EQ(page->Control<TPanel>("fontpanel")->Caption(), "Liberation Serif");
    key(Qt::Key_Up);
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->ItemIndex(), 3);
}

TEST_F(FontsPageTest, ManyFontsMeasureOnlyWhatIsShown)
{
    // Only two different names, repeated: duplicates are kept, so the count must be the full 2000.
    std::vector<std::string> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back(i % 2 == 0 ? "DejaVu Sans" : "Liberation Serif");
    page->Fonts = many;
    page->fontredrawClick();
    QApplication::processEvents();
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->Count(), 2000);
    // One screen from the top and one from the end for the scroll range.
    EXPECT_LT(page->Control<TOwnerDrawListBox>("fontlist")->MeasuredCount(), 60);
    EXPECT_GT(page->Control<TOwnerDrawListBox>("fontlist")->MeasuredCount(), 0);
    // Selecting the last row has to scroll it into view, although the rows between were not all
    // measured.
    page->Control<TOwnerDrawListBox>("fontlist")->SetItemIndex(1999);
    EXPECT_GT(page->Control<TOwnerDrawListBox>("fontlist")->TopIndex(), 1900);
    EXPECT_FALSE(page->Control<TOwnerDrawListBox>("fontlist")->ItemRect(1999).IsEmpty());
}

TEST_F(FontsPageTest, HelpShowsTheFontsHelpWindow)
{
    ScriptedUi ui;
    // Stays null if no dialog comes up, so the comparison at the end also fails when the click
    // does nothing.
    QDialog* shown = nullptr;
    ui.ExpectModal([&](QDialog& form) {
        shown = &form;
        return 0;
    });
    page->Control<QPushButton>("helpfont")->click();
    EXPECT_EQ(shown, &help.fonthelp());
}

TEST(FontsPageInWindow, BuiltOnTheThirdPage)
{
    TempDrives drives;
    drives.Map('C', DRIVE_FIXED);
    // The drive is mapped and made current before the main window is built; a failure here ends
    // the test early.
    ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\"));
    Tmain form;
    auto* page = form.findChild<FontsPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(form.fontspage, page);
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->parentWidget(), form.FontsTab);
    EXPECT_EQ(page->Control<TRotaryKnob>("rotary1")->parentWidget(),
        form.fontspage->Control<TPanel>("Panel3"));
    EXPECT_EQ(page->Control<TRotaryKnob>("rotary1")->geometry(), QRect(46, 113, 30, 30));
    EXPECT_EQ(form.fontspage->Control<QPushButton>("exitfont")->parentWidget(),
        form.fontspage->Control<TPanel>("Panel3"));
    form.show();
    form.TabbedNotebook1->setCurrentWidget(form.FontsTab);
    page->Control<QPushButton>("fontredraw")->click();
    // Fonts is not set in this test, so the page lists the installed faces, one row for each name
    // in ScreenFonts().
    EXPECT_EQ(page->Control<TOwnerDrawListBox>("fontlist")->Count(), int(ScreenFonts().size()));
    EXPECT_EQ(page->Control<TPanel>("fontpanel")->Caption(), "No font selected");
}

TEST(ScreenFonts, InstalledFaceNamesOnce)
{
    const std::vector<std::string>& names = ScreenFonts();
    ASSERT_FALSE(names.empty());
    std::set<std::string> seen;
    for (const std::string& name : names) {
        // insert reports false in `second` when the name is already in the set, which is how a
        // repeated face is caught.
        EXPECT_TRUE(seen.insert(name).second) << name << " twice";
        EXPECT_EQ(name.find(" ["), std::string::npos) << name; // no foundry suffix
        EXPECT_NE(name, "Sans Serif");
    }
    EXPECT_EQ(&ScreenFonts(), &names); // read once
}

TEST(FontsPageFaces, ANameItsFaceCannotShowIsDrawnInTheListsFont)
{
    // A face without letters would draw its name as empty boxes; the list draws that name in
    // the list's own font at the chosen size and style. A symbol face with glyphs at the
    // letters' places keeps showing its symbols.
    const int id = QFontDatabase::addApplicationFont(
        QString::fromStdString(TestDataPath("fonts/digits_only.ttf").string()));
    // addApplicationFont gives -1 when the file cannot be loaded; without the face the rest would
    // prove nothing.
    ASSERT_GE(id, 0);
    TFont digits;
    digits.Name = "Velmora Digits";
    EXPECT_FALSE(FaceShowsItsName(digits));
    TFont sans;
    sans.Name = "DejaVu Sans";
    EXPECT_TRUE(FaceShowsItsName(sans));

    QWidget host;
    host.resize(643, 420);
    THelpWindows help(&host);
    auto* page = new FontsPage(&host, &host, help);
    page->Fonts = { "Velmora Digits" };
    // Checked before the list is filled, so the row is both measured and drawn in bold.
    page->Control<TLEDRadioButton>("bold")->SetChecked(true);
    // Fixes the list's own font, so that the face the name falls back to is known and can be drawn
    // again below.
    page->Control<TOwnerDrawListBox>("fontlist")->setFont(QFont("DejaVu Sans"));
    host.show();
    page->fontredrawClick();
    const TRect row = page->Control<TOwnerDrawListBox>("fontlist")->ItemRect(0);
    const QImage shown
        = page->Control<TOwnerDrawListBox>("fontlist")->grab().toImage().copy(row.ToQRect());

    // The same row drawn in DejaVu Sans, bold, at the knob's 14 points.
    TFont expected;
    expected.Name = "DejaVu Sans";
    expected.SetSize(14);
    expected.Style = fsBold;
    QFont face = expected.ToQFont();
    // Without merging, Qt takes no glyphs from other fonts, so the expected row comes from this
    // face alone.
    face.setStyleStrategy(QFont::StyleStrategy(face.styleStrategy() | QFont::NoFontMerging));
    // Same size and format as the grabbed row, so that the two images differ only if the drawing
    // does.
    QImage drawn(shown.size(), shown.format());
    drawn.fill(Qt::white);
    {
        // The block ends the painter before the image is compared.
        QPainter p(&drawn);
        p.setFont(face);
        p.setPen(Qt::black);
        // drawText takes the baseline as y; the ascent puts the top of the text at the top of the
        // row.
        p.drawText(0, QFontMetrics(face).ascent(), "Velmora Digits");
    }
    EXPECT_EQ(shown, drawn);
    EXPECT_EQ(row.Height(), QFontMetrics(face).height() + 1);
    // Application fonts belong to the whole process, so the face is removed again for the tests
    // that follow.
    QFontDatabase::removeApplicationFont(id);
}
