/*
 * Drives the real main window, mostly its clip art page, on a temporary C: drive and checks the
 * preview, the size label, the enabled buttons and the full-size window. Helpers build small
 * pictures and the fixture stores them, sets the DOS current directory and only then creates the
 * window, because the page takes its starting folder from that directory. The tests act through
 * widgets looked up by name and read the results back from them. Dialogs and message boxes open in
 * the middle of the action that causes them, so their scripted answers are registered before that
 * action.
 */
#include "platform/pictures/icon.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/filter_combo_box.h"
#include "platform/widgets/image.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"
#include "viewer/clipart_page.h"
#include "viewer/display.h"
#include "viewer/fonts_page.h"
#include "viewer/icons_page.h"
#include "viewer/main_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Low byte first, as metafiles store their words. Bits above the lowest 16 are dropped without
// notice, so callers must keep values in range.
void Put16(std::string& s, int v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
// The low word goes first, so 0x00000007 becomes the bytes 07 00 00 00.
void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, int(v & 0xFFFF));
    Put16(s, int(v >> 16));
}

// A placeable metafile of width x height pixels (at 1440 units per inch, 15 units a pixel),
// filled black by one rectangle.
std::string PlaceableWmf(int width, int height)
{
    // 1440 units per inch over 15 units a pixel means 96 pixels per inch: 96 x 48 becomes 1440 x
    // 720 units. The results must fit signed 16-bit words, so neither side may exceed 2184 pixels.
    const int w = width * 15, h = height * 15;
    std::string records;
    // A record's size counts 16-bit words and includes its own three: two for the size and one for
    // the function number. Rectangle with four parameters is therefore 7 words and the closing
    // record 3.
    auto record = [&](int function, std::initializer_list<int> words) {
        Put32(records, std::uint32_t(3 + words.size()));
        Put16(records, function);
        for (int word : words)
            Put16(records, word);
    };
    // Metafile records hold their parameters in reverse order of the GDI call, so y comes before x
    // here and the rectangle is listed as bottom, right, top, left.
    record(0x020B, { 0, 0 }); // SetWindowOrg
    record(0x020C, { h, w }); // SetWindowExt
    record(0x02FC, { 0, 0, 0, 0 }); // CreateBrushIndirect: solid black
    // The brush is the first object created, so it has index 0. Without selecting it the rectangle
    // would be filled with the default white brush.
    record(0x012D, { 0 }); // SelectObject
    record(0x041B, { h, w, 0, 0 }); // Rectangle
    record(0x0000, {}); // EOF

    std::string header;
    Put32(header, 0x9AC6CDD7);
    Put16(header, 0);
    // The bounding box runs left, top, right, bottom, unlike the reversed order in the records.
    for (int v : { 0, 0, w, h })
        Put16(header, v);
    Put16(header, 1440);
    Put32(header, 0);
    // The checksum is the XOR of the ten words written so far, so it must be taken before anything
    // else is appended. The casts to an unsigned byte stop a negative char, such as 0xD7 where
    // char is signed, from spreading its sign into the high byte.
    int checksum = 0;
    for (std::size_t i = 0; i < header.size(); i += 2)
        checksum ^= (std::uint8_t(header[i]) | (std::uint8_t(header[i + 1]) << 8));
    Put16(header, checksum);
    Put16(header, 1); // METAHEADER: memory metafile
    Put16(header, 9);
    Put16(header, 0x0300);
    // The total length is in words and covers this 18-byte header and the records, but not the 22
    // placeable bytes in front. The records take 5 + 5 + 7 + 4 + 7 + 3 = 31 words, or 62 bytes, so
    // the value is (18 + 62) / 2 = 40.
    Put32(header, std::uint32_t((18 + records.size()) / 2));
    // One object slot, for the brush.
    Put16(header, 1);
    // The longest record in words; the brush and the rectangle both have 7.
    Put32(header, 7);
    Put16(header, 0);
    return header + records;
}

class ClipartPageTest : public ::testing::Test {
protected:
    void SetUp() override { drives.Map('C', DRIVE_FIXED); }

    void Folder(const std::string& dir)
    {
        std::filesystem::create_directories(drives.Host('C') / dir);
    }
    void Wmf(const std::string& path, int w, int h) { drives.Write('C', path, PlaceableWmf(w, h)); }
    void Bmp(const std::string& path, int w, int h)
    {
        // SaveToFile goes through the DOS path, so the folder is made on the host side first.
        Folder(std::filesystem::path(path).parent_path().string());
        TBitmap bitmap;
        bitmap.SetSize(w, h);
        bitmap.SaveToFile("C:\\" + path);
    }
    void Ico(const std::string& path)
    {
        Folder(std::filesystem::path(path).parent_path().string());
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(qRgba(255, 0, 0, 255));
        TIcon icon;
        icon.Assign(image);
        icon.SaveToFile("C:\\" + path);
    }

    // The window as the program starts it in `dir`.
    std::unique_ptr<Tmain> Start(const std::string& dir)
    {
        // This must come before the constructor: the page remembers the directory current at that
        // moment as savedir and fills its lists from it.
        EXPECT_TRUE(DosNamespace::Instance().SetCurrentDir(dir));
        auto form = std::make_unique<Tmain>();
        form->show();
        return form;
    }

    // Sends a press and a release straight to the list's viewport, so the handlers have finished
    // when this returns. The modifiers allow a Ctrl click, which adds a row to the selection
    // instead of replacing it.
    static void Click(TFileListBox* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            // A release reports no buttons held, since the left one has just gone up; a press
            // reports it as down.
            QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
            QCoreApplication::sendEvent(list->viewport(), &event);
        }
    }

    static std::string Size(const Tmain& form)
    {
        return form.clipartpage->Control<QLabel>("Label2")->text().toStdString();
    }

    // The window is a local of the test body, so it is destroyed before the drives and the
    // scripted UI it works with.
    TempDrives drives;
    ScriptedUi ui;
};

TEST_F(ClipartPageTest, EmptyFolderHidesThePreviewAndDisablesTheFileCommands)
{
    Folder("EMPTY");
    // The content is a valid metafile, so only the name can keep it out of the list.
    Wmf("EMPTY/not-a-picture.txt", 10, 10);
    auto form = Start("C:\\EMPTY");
    EXPECT_EQ(form->windowTitle().toStdString(), "Velmora Works");
    EXPECT_FALSE(form->clipartpage->Control<TImage>("Image1")->isVisible());
    for (QPushButton* b : { form->clipartpage->Control<QPushButton>("fullsize"),
             form->clipartpage->Control<QPushButton>("copysome"),
             form->clipartpage->Control<QPushButton>("copyall"),
             form->clipartpage->Control<QPushButton>("wmftobmp"),
             form->clipartpage->Control<QPushButton>("icotobmp") })
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(form->clipartpage->Control<QPushButton>("exitpict")->isEnabled());
    // With nothing previewed the label still has its initial caption, which happens to equal its
    // name.
    EXPECT_EQ(Size(*form), "Label2");
    EXPECT_EQ(form->clipartpage->savedir, "C:\\EMPTY");
}

TEST_F(ClipartPageTest, StartPreviewsTheFirstMetafile)
{
    // Written in reverse name order and with different sizes, so that 96 x 48 can only come from
    // sorting by name and not from the order of creation.
    Wmf("ART/b.wmf", 50, 20);
    Wmf("ART/a.wmf", 96, 48);
    auto form = Start("C:\\ART");
    EXPECT_TRUE(form->clipartpage->Control<TImage>("Image1")->isVisible());
    EXPECT_EQ(Size(*form), "96 x 48");
    EXPECT_TRUE(form->clipartpage->Control<TFileListBox>("file1")->Selected(0));
    EXPECT_TRUE(form->clipartpage->Control<QPushButton>("fullsize")->isEnabled());
    EXPECT_TRUE(form->clipartpage->Control<QPushButton>("wmftobmp")->isEnabled());
    EXPECT_FALSE(form->clipartpage->Control<QPushButton>("icotobmp")->isEnabled());
    EXPECT_TRUE(form->clipartpage->Control<TImage>("Image1")->Stretch());
}

TEST_F(ClipartPageTest, FilterDecidesFitAndConversionButtons)
{
    Wmf("ART/a.wmf", 96, 48);
    Bmp("ART/b.bmp", 100, 50);
    Ico("ART/c.ico");
    auto form = Start("C:\\ART");
    // One filter choice and the state expected after it; fit stands for both the check box and the
    // image's stretching.
    struct Step {
        int filter;
        std::string size;
        bool fit, fitEnabled, wmf, ico;
    } steps[] = {
        { 2, "32 x 32", false, false, false, true },
        { 0, "96 x 48", true, true, true, false },
        { 1, "100 x 50", true, true, false, false },
        { 2, "32 x 32", false, false, false, true },
        { 1, "100 x 50", true, true, false, false },
    };
    for (const Step& s : steps) {
        form->clipartpage->Control<TFilterComboBox>("filter1")->SetItemIndex(s.filter);
        const std::string where = "filter " + std::to_string(s.filter);
        EXPECT_EQ(Size(*form), s.size) << where;
        EXPECT_EQ(form->clipartpage->Control<QCheckBox>("check")->isChecked(), s.fit) << where;
        EXPECT_EQ(form->clipartpage->Control<TImage>("Image1")->Stretch(), s.fit)
            << where; // through checkClick
        EXPECT_EQ(form->clipartpage->Control<QCheckBox>("check")->isEnabled(), s.fitEnabled)
            << where;
        EXPECT_EQ(form->clipartpage->Control<QPushButton>("wmftobmp")->isEnabled(), s.wmf) << where;
        EXPECT_EQ(form->clipartpage->Control<QPushButton>("icotobmp")->isEnabled(), s.ico) << where;
        EXPECT_TRUE(form->clipartpage->Control<QPushButton>("fullsize")->isEnabled()) << where;
    }
}

TEST_F(ClipartPageTest, DisabledAdjustToFitLooksDisabled)
{
    Ico("ART/c.ico");
    auto form = Start("C:\\ART");
    form->clipartpage->Control<TFilterComboBox>("filter1")->SetItemIndex(2);
    ASSERT_FALSE(form->clipartpage->Control<QCheckBox>("check")->isEnabled());
    const QPalette& p = form->clipartpage->Control<QCheckBox>("check")->palette();
    // A palette with the same text colour in both groups would make the greyed box look usable, so
    // the two colours must differ.
    EXPECT_NE(p.color(QPalette::Disabled, QPalette::WindowText),
        p.color(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
}

TEST_F(ClipartPageTest, FilterSwitchToAnEmptyListKeepsFitAndDisablesBoth)
{
    Wmf("ART/a.wmf", 96, 48);
    auto form = Start("C:\\ART");
    form->clipartpage->Control<TFilterComboBox>("filter1")->SetItemIndex(2); // no icons here
    EXPECT_EQ(form->clipartpage->Control<TFileListBox>("file1")->Count(), 0);
    // Switching to icons turns fit off only when an icon is there to preview; with an empty list
    // the box keeps its earlier state.
    EXPECT_TRUE(form->clipartpage->Control<QCheckBox>("check")->isChecked());
    EXPECT_TRUE(form->clipartpage->Control<QCheckBox>("check")->isEnabled());
    EXPECT_FALSE(form->clipartpage->Control<QPushButton>("wmftobmp")->isEnabled());
    EXPECT_FALSE(form->clipartpage->Control<QPushButton>("icotobmp")->isEnabled());
    EXPECT_FALSE(form->clipartpage->Control<QPushButton>("fullsize")->isEnabled());
    EXPECT_FALSE(form->clipartpage->Control<TImage>("Image1")->isVisible());
    // The label is not cleared when the image is hidden, so the last previewed size remains.
    EXPECT_EQ(Size(*form), "96 x 48");
}

TEST_F(ClipartPageTest, ClickPreviewsButASecondSelectedFileKeepsThePreview)
{
    Wmf("ART/a.wmf", 96, 48);
    Wmf("ART/b.wmf", 40, 80);
    auto form = Start("C:\\ART");
    // Start has already selected row 0; clearing it makes the next click a fresh selection of a
    // single file.
    form->clipartpage->Control<TFileListBox>("file1")->clearSelection();
    Click(form->clipartpage->Control<TFileListBox>("file1"), 1);
    EXPECT_EQ(Size(*form), "40 x 80");
    Click(form->clipartpage->Control<TFileListBox>("file1"), 0, Qt::ControlModifier);
    EXPECT_EQ(form->clipartpage->Control<TFileListBox>("file1")->SelCount(), 2);
    // Row 0 is 96 x 48, so an unchanged label shows that the second selected file was not
    // previewed.
    EXPECT_EQ(Size(*form), "40 x 80");
}

TEST_F(ClipartPageTest, AdjustToFitOffDrawsAtOwnSizeCentred)
{
    Wmf("ART/a.wmf", 96, 48);
    auto form = Start("C:\\ART");
    TImage* image = form->clipartpage->Control<TImage>("Image1");
    const QImage fitted = image->grab().toImage();
    // The picture is solid black, so a black pixel near the corner means it was stretched over the
    // whole image.
    EXPECT_EQ(fitted.pixel(2, 2), qRgb(0, 0, 0));

    form->clipartpage->Control<QCheckBox>("check")->setChecked(false);
    EXPECT_FALSE(image->Stretch());
    // Centred in the 234 x 234 image: (234 - 96) / 2 = 69 and (234 - 48) / 2 = 93, with the far
    // edges at 69 + 96 = 165 and 93 + 48 = 141.
    EXPECT_EQ(image->DestRect(), Rect(69, 93, 165, 141));
    const QImage own = image->grab().toImage();
    EXPECT_EQ(own.pixel(117, 117), qRgb(0, 0, 0));
    EXPECT_NE(own.pixel(2, 2), qRgb(0, 0, 0));
    // Row 90 lies just above the picture's top edge at 93, so it must show background.
    EXPECT_NE(own.pixel(117, 90), qRgb(0, 0, 0));

    form->clipartpage->Control<QCheckBox>("check")->setChecked(true);
    EXPECT_EQ(image->DestRect(), Rect(0, 0, 234, 234));
}

TEST(ImageDestRect, LargerPicturesAreCutEvenlyAtBothEdges)
{
    // The picture is 66 pixels too wide, so centring starts it at -33 and ends it at 267, losing
    // 33 on either side. Vertically (234 - 100) / 2 = 67. Without centring it starts at 0, 0 and
    // is cut at the right only.
    EXPECT_EQ(TImage::DestRect({ 234, 234 }, { 300, 100 }, false, true), Rect(-33, 67, 267, 167));
    EXPECT_EQ(TImage::DestRect({ 234, 234 }, { 300, 100 }, false, false), Rect(0, 0, 300, 100));
}

TEST_F(ClipartPageTest, FullSizeWindowFitsThePicture)
{
    Ico("ART/c.ico");
    Bmp("ART/b.bmp", 100, 50);
    auto form = Start("C:\\ART");
    // The outer size is the picture plus 8 across and 60 down: 32 x 32 gives 40 x 92, and 100 x 50
    // gives 108 x 110.
    struct Case {
        int filter;
        QSize outer;
    } cases[] = { { 2, { 40, 92 } }, { 1, { 108, 110 } } };
    for (const Case& c : cases) {
        form->clipartpage->Control<TFilterComboBox>("filter1")->SetItemIndex(c.filter);
        ui.ExpectModal([&](QDialog& dialog) {
            auto* display = dynamic_cast<Tdisplay*>(&dialog);
            EXPECT_NE(display, nullptr);
            // EXPECT_NE does not stop the test, so this return prevents using a null pointer.
            if (!display)
                return mrCancel;
            EXPECT_EQ(display->windowTitle().toStdString(), "display");
            EXPECT_EQ(display->OuterSize(), c.outer);
            EXPECT_EQ(display->Image2->Picture().Width() + 8, c.outer.width());
            // The script gets the dialog before it is shown, and has to show it itself before the
            // frame can be measured.
            EXPECT_FALSE(display->isVisible());
            display->show();
            EXPECT_EQ(display->frameGeometry().size(), c.outer);
            display->Exit1->trigger();
            EXPECT_FALSE(display->isVisible());
            return mrCancel;
        });
        // The click opens the dialog and runs the script above, while the captured case is still
        // alive.
        form->clipartpage->Control<QPushButton>("fullsize")->click();
    }
}

TEST_F(ClipartPageTest, FullSizeWindowStaysInsideTheWorkAreaAndScrolls)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // 200 pixels wider than the work area, so the width must be limited; the height stays 40 + 60
    // = 100.
    Bmp("ART/big.bmp", area.width() + 200, 40);
    auto form = Start("C:\\ART");
    form->clipartpage->Control<TFilterComboBox>("filter1")->SetItemIndex(1);
    ui.ExpectModal([&](QDialog& dialog) {
        auto& display = dynamic_cast<Tdisplay&>(dialog);
        EXPECT_EQ(display.OuterSize(), QSize(area.width(), 100));
        display.show();
        EXPECT_TRUE(area.contains(display.frameGeometry())) << display.frameGeometry().x();
        // The scroll range is the picture's width less the visible part, so its last column can
        // still be reached.
        EXPECT_EQ(display.Scroller->horizontalScrollBar()->maximum(),
            area.width() + 200 - display.Scroller->viewport()->width());
        display.Exit1->trigger();
        return mrCancel;
    });
    form->clipartpage->Control<QPushButton>("fullsize")->click();
}

TEST_F(ClipartPageTest, ReturningToClipartPutsTheDirectoryBackOnSavedir)
{
    Wmf("ART/a.wmf", 96, 48);
    Wmf("OTHER/o.wmf", 10, 10);
    auto form = Start("C:\\ART");
    form->clipartpage->Control<TDirectoryListBox>("direct1")->SetDirectory("C:\\OTHER");
    EXPECT_EQ(form->clipartpage->savedir, "C:\\ART"); // browsing does not move it
    EXPECT_EQ(Size(*form), "10 x 10");

    form->TabbedNotebook1->setCurrentIndex(1);
    EXPECT_EQ(form->clipartpage->Control<TDirectoryListBox>("direct1")->Directory(),
        "C:\\OTHER"); // other pages change nothing here
    // Moving the current directory away first proves that returning to the page sets it again,
    // rather than finding it unchanged.
    ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\")); // as a file dialog may
    form->TabbedNotebook1->setCurrentIndex(0);
    EXPECT_EQ(form->clipartpage->Control<TDirectoryListBox>("direct1")->Directory(), "C:\\ART");
    EXPECT_EQ(form->clipartpage->Control<TFileListBox>("file1")->Items(),
        std::vector<std::string> { "a.wmf" });
    EXPECT_EQ(DosNamespace::Instance().CurrentDir(), "C:\\ART");
    EXPECT_EQ(Size(*form), "96 x 48");
}

TEST_F(ClipartPageTest, DamagedPictureReachesTheErrorBoxAndThePreviewStays)
{
    Wmf("ART/a.wmf", 96, 48);
    drives.Write('C', "ART/z.wmf", "not a metafile at all");
    auto form = Start("C:\\ART");
    std::string shown;
    // The box appears during the click below, so its answer has to be registered first. The text
    // is copied out to be checked after the click.
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.kind, TMsgDlgType::mtError);
        shown = box.text;
    });
    form->clipartpage->Control<TFileListBox>("file1")->clearSelection();
    Click(form->clipartpage->Control<TFileListBox>("file1"), 1);
    EXPECT_NE(shown.find("z.wmf"), std::string::npos) << shown;
    EXPECT_EQ(Size(*form), "96 x 48");
    // The old picture must survive the failed load, not just the label.
    EXPECT_EQ(form->clipartpage->Control<TImage>("Image1")->Picture().Width(), 96);
}

TEST_F(ClipartPageTest, EveryExitClosesTheWindow)
{
    Folder("EMPTY");
    for (int path = 0; path < 4; ++path) {
        // A fresh window for each path, because the exit before it has closed the last one.
        auto form = Start("C:\\EMPTY");
        switch (path) {
        case 0:
            form->Exit1->trigger();
            break;
        case 1:
            form->clipartpage->Control<QPushButton>("exitpict")->click();
            break;
        case 2:
            // The page is brought to the front first, as a user must do to reach its button.
            form->TabbedNotebook1->setCurrentIndex(1);
            form->iconspage->Control<QPushButton>("exiticon")->click();
            break;
        case 3:
            form->TabbedNotebook1->setCurrentIndex(2);
            form->fontspage->Control<QPushButton>("exitfont")->click();
            break;
        }
        EXPECT_FALSE(form->isVisible()) << "exit path " << path;
    }
}

}
