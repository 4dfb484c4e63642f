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
    FontsPage* page = nullptr;

    void SetUp() override
    {
        host.resize(643, 420);
        page = new FontsPage(&host, &host);
        page->Fonts = { "Liberation Serif", "DejaVu Sans", "liberation Mono", "DejaVu Serif",
            "Liberation Sans" };
        host.show();
        QApplication::processEvents();
    }

    bool StyleButtonsShown() const
    {
        return page->normal->isVisible() && page->bold->isVisible() && page->Italic->isVisible()
            && page->bolditalic->isVisible() && !page->Label1->isVisible();
    }

    std::vector<int> RowHeights() const
    {
        std::vector<int> heights;
        for (int i = 0; i < page->fontlist->Count(); ++i)
            heights.push_back(page->fontlist->ItemRect(i).Height());
        return heights;
    }

    QImage List() const { return page->fontlist->grab().toImage(); }
};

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
    EXPECT_EQ(page->fontlist->Count(), 0);
    EXPECT_EQ(page->fontpanel->Caption(), "Click on Display fonts button");
    EXPECT_EQ(page->LEDLabel1->GetCaption(), "14");
    EXPECT_EQ(page->LEDLabel1->geometry(), QRect(93, 113, 34, 30));
    EXPECT_EQ(page->rotary1->GetPosition(), 14);
    EXPECT_TRUE(page->normal->GetChecked());
    EXPECT_TRUE(StyleButtonsShown());
    EXPECT_FALSE(page->fontinfo->isVisible());
}

TEST_F(FontsPageTest, DisplayTwiceKeepsTheRowAndChangesTheStatusOnce)
{
    page->fontredrawClick();
    EXPECT_EQ(page->fontpanel->Caption(), "No font selected");
    EXPECT_EQ(page->fontlist->Items(),
        (std::vector<std::string> { "DejaVu Sans", "DejaVu Serif", "liberation Mono",
            "Liberation Sans", "Liberation Serif" }));
    EXPECT_EQ(page->fontlist->ItemIndex(), -1);
    EXPECT_TRUE(page->fontlist->hasFocus());

    page->fontlist->SetItemIndex(3);
    page->fontlistClick();
    EXPECT_EQ(page->fontpanel->Caption(), "Liberation Sans");
    page->fontredrawClick();
    EXPECT_EQ(page->fontlist->ItemIndex(), 3);
    EXPECT_EQ(page->fontpanel->Caption(), "Liberation Sans");
    EXPECT_FALSE(page->fontinfo->isVisible());
}

TEST_F(FontsPageTest, NoFontsStillReportsNoneSelected)
{
    page->Fonts.clear();
    page->fontredrawClick();
    EXPECT_EQ(page->fontlist->Count(), 0);
    EXPECT_EQ(page->fontpanel->Caption(), "No font selected");
}

TEST_F(FontsPageTest, KnobShowsTwoDigitsAndAsksForDisplay)
{
    page->fontredrawClick();
    const std::vector<int> before = RowHeights();
    page->rotary1->SetPosition(9);
    EXPECT_EQ(page->LEDLabel1->GetCaption(), "09");
    EXPECT_FALSE(page->normal->isVisible());
    EXPECT_TRUE(page->Label1->isVisible());
    // Rows keep the height they were given until the list is filled again.
    EXPECT_EQ(RowHeights(), before);

    page->rotary1->SetPosition(30);
    EXPECT_EQ(page->LEDLabel1->GetCaption(), "24");
    page->fontredrawClick();
    EXPECT_TRUE(StyleButtonsShown());
    EXPECT_EQ(page->fontlist->ItemHeight(0), ExpectedHeight("DejaVu Sans", 24, 0));
    EXPECT_GT(page->fontlist->ItemHeight(0), before[0]);
}

TEST_F(FontsPageTest, BoldItalicRedrawsWithoutChangingRowHeights)
{
    page->fontredrawClick();
    const std::vector<int> before = RowHeights();
    const QImage normal = List();
    page->bolditalic->SetChecked(true);
    EXPECT_FALSE(page->normal->GetChecked());
    EXPECT_EQ(page->CheckedStyle(), unsigned(fsBold | fsItalic));
    EXPECT_EQ(RowHeights(), before);
    EXPECT_NE(List(), normal);
    EXPECT_TRUE(page->fontlist->hasFocus());

    // Measuring keeps the style the last drawing left, as the canvas did.
    page->fontredrawClick();
    EXPECT_EQ(page->fontlist->ItemHeight(0), ExpectedHeight("DejaVu Sans", 14, fsBold | fsItalic));
}

TEST_F(FontsPageTest, ClickingARowShowsItsName)
{
    page->fontredrawClick();
    const TRect second = page->fontlist->ItemRect(1);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, second.Top + 2),
        page->fontlist->mapToGlobal(QPointF(20, second.Top + 2)), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(page->fontlist, &press);
    EXPECT_EQ(page->fontlist->ItemIndex(), 1);
    EXPECT_EQ(page->fontpanel->Caption(), "DejaVu Serif");
}

TEST_F(FontsPageTest, KeysMoveTheSelectionAndShowTheName)
{
    page->fontredrawClick();
    auto key = [this](int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(page->fontlist, &press);
    };
    key(Qt::Key_Down);
    EXPECT_EQ(page->fontlist->ItemIndex(), 0);
    EXPECT_EQ(page->fontpanel->Caption(), "DejaVu Sans");
    key(Qt::Key_End);
    EXPECT_EQ(page->fontpanel->Caption(), "Liberation Serif");
    key(Qt::Key_Up);
    EXPECT_EQ(page->fontlist->ItemIndex(), 3);
}

TEST_F(FontsPageTest, ManyFontsMeasureOnlyWhatIsShown)
{
    std::vector<std::string> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back(i % 2 == 0 ? "DejaVu Sans" : "Liberation Serif");
    page->Fonts = many;
    page->fontredrawClick();
    QApplication::processEvents();
    EXPECT_EQ(page->fontlist->Count(), 2000);
    // One screen from the top and one from the end for the scroll range.
    EXPECT_LT(page->fontlist->MeasuredCount(), 60);
    EXPECT_GT(page->fontlist->MeasuredCount(), 0);
    page->fontlist->SetItemIndex(1999);
    EXPECT_GT(page->fontlist->TopIndex(), 1900);
    EXPECT_FALSE(page->fontlist->ItemRect(1999).IsEmpty());
}

TEST_F(FontsPageTest, HelpShowsTheFontsHelpWindow)
{
    THelpWindows windows;
    ScriptedUi ui;
    QDialog* shown = nullptr;
    ui.ExpectModal([&](QDialog& form) {
        shown = &form;
        return 0;
    });
    page->helpfont->click();
    EXPECT_EQ(shown, fonthelp);
}

TEST(FontsPageInWindow, BuiltOnTheThirdPage)
{
    TempDrives drives;
    drives.Map('C', DRIVE_FIXED);
    ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\"));
    Tmain form;
    auto* page = form.findChild<FontsPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(form.fontspage, page);
    EXPECT_EQ(page->fontlist->parentWidget(), form.FontsTab);
    EXPECT_EQ(page->rotary1->parentWidget(), form.fontspage->Panel3);
    EXPECT_EQ(page->rotary1->geometry(), QRect(46, 113, 30, 30));
    EXPECT_EQ(form.fontspage->exitfont->parentWidget(), form.fontspage->Panel3);
    form.show();
    form.TabbedNotebook1->setCurrentWidget(form.FontsTab);
    page->fontredraw->click();
    EXPECT_EQ(page->fontlist->Count(), int(ScreenFonts().size()));
    EXPECT_EQ(page->fontpanel->Caption(), "No font selected");
}

TEST(ScreenFonts, InstalledFaceNamesOnce)
{
    const std::vector<std::string>& names = ScreenFonts();
    ASSERT_FALSE(names.empty());
    std::set<std::string> seen;
    for (const std::string& name : names) {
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
    ASSERT_GE(id, 0);
    TFont digits;
    digits.Name = "Velmora Digits";
    EXPECT_FALSE(FaceShowsItsName(digits));
    TFont sans;
    sans.Name = "DejaVu Sans";
    EXPECT_TRUE(FaceShowsItsName(sans));

    QWidget host;
    host.resize(643, 420);
    auto* page = new FontsPage(&host, &host);
    page->Fonts = { "Velmora Digits" };
    page->bold->SetChecked(true);
    page->fontlist->setFont(QFont("DejaVu Sans"));
    host.show();
    page->fontredrawClick();
    const TRect row = page->fontlist->ItemRect(0);
    const QImage shown = page->fontlist->grab().toImage().copy(row.ToQRect());

    // The same row drawn in DejaVu Sans, bold, at the knob's 14 points.
    TFont expected;
    expected.Name = "DejaVu Sans";
    expected.SetSize(14);
    expected.Style = fsBold;
    QFont face = expected.ToQFont();
    face.setStyleStrategy(QFont::StyleStrategy(face.styleStrategy() | QFont::NoFontMerging));
    QImage drawn(shown.size(), shown.format());
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        p.setFont(face);
        p.setPen(Qt::black);
        p.drawText(0, QFontMetrics(face).ascent(), "Velmora Digits");
    }
    EXPECT_EQ(shown, drawn);
    EXPECT_EQ(row.Height(), QFontMetrics(face).height() + 1);
    QFontDatabase::removeApplicationFont(id);
}
