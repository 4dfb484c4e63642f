/*
 * Drives the clipart page's copy and bitmap conversion commands through the real main window, on
 * temporary drives and with scripted dialogs. A test selects rows in the file list, queues the
 * answers in the order the dialogs will appear, runs the command, then checks the host files and
 * the state of the page. The answers have to be queued first, because the command asks for them
 * while it runs. A box that was not queued fails the test, and so does an answer left over, which
 * is how the tests prove that a message was or was not shown.
 */
#include "dialogs/copy_box.h"
#include "dialogs/copy_progress.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/ui/application.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/panel.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"
#include "viewer/clipart_page.h"
#include "viewer/main_window.h"

#include <QImage>
#include <QPushButton>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Appends the low 16 bits, low byte first: 0x0300 becomes 00 03.
void PutU16(std::string& out, unsigned v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
// Low word first, which makes the four bytes little-endian as well.
void PutU32(std::string& out, std::uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// A placeable metafile of `width` x `height` pixels (96 units per inch) that draws nothing.
std::string PlaceableWmf(int width, int height)
{
    std::string out;
    PutU32(out, 0x9AC6CDD7u);
    // Handle, left, top, right, bottom, units per inch and a reserved double word. With 96 units
    // per inch, 80 x 40 units are 80 x 40 pixels at 96 dpi.
    const unsigned words[] = { 0, 0, 0, unsigned(width), unsigned(height), 96, 0, 0 };
    for (unsigned w : words)
        PutU16(out, w);
    // The checksum is the XOR of the ten words before it, the key included, so it is worked out
    // before it is appended itself.
    unsigned checksum = 0;
    for (std::size_t i = 0; i < out.size(); i += 2)
        checksum ^= std::uint8_t(out[i]) | (std::uint8_t(out[i + 1]) << 8);
    PutU16(out, checksum);
    // Header (9 words) and the end record (3 words).
    PutU16(out, 1);
    PutU16(out, 9);
    PutU16(out, 0x0300);
    // The total size in words: 9 for the header and 3 for the end record. The placeable part in
    // front, 22 bytes, does not count.
    PutU32(out, 12);
    PutU16(out, 0);
    PutU32(out, 3);
    PutU16(out, 0);
    PutU32(out, 3);
    PutU16(out, 0);
    return out;
}

// A 32 x 32 icon, 32 bits per pixel: an opaque red square from 8 to 23, transparent around.
std::string RedSquareIcon()
{
    std::string out;
    PutU16(out, 0);
    PutU16(out, 1);
    PutU16(out, 1);
    // 4096 bytes of colour, then 128 bytes of mask: one bit per pixel makes 4 bytes per row, which
    // needs no padding.
    const std::uint32_t xorBytes = 32 * 32 * 4;
    const std::uint32_t andBytes = 32 * 4;
    out += char(32);
    out += char(32);
    out += char(0);
    out += char(0);
    PutU16(out, 1);
    PutU16(out, 32);
    // 40 + 4096 + 128 = 4264 bytes of image data.
    PutU32(out, 40 + xorBytes + andBytes);
    // The data starts after the 6-byte file header and one 16-byte directory entry.
    PutU32(out, 22);
    PutU32(out, 40);
    PutU32(out, 32);
    // An icon's bitmap header counts the colour rows and the mask rows together, so 32 rows are
    // given as 64.
    PutU32(out, 64);
    PutU16(out, 1);
    PutU16(out, 32);
    // The fields so far take 16 of the header's 40 bytes; six zero double words fill the rest.
    for (int i = 0; i < 6; ++i)
        PutU32(out, 0);
    auto inside = [](int x, int y) { return x >= 8 && x < 24 && y >= 8 && y < 24; };
    for (int row = 31; row >= 0; --row) { // bottom-up
        for (int x = 0; x < 32; ++x) {
            const bool on = inside(x, row);
            out += char(0); // blue
            out += char(0); // green
            out += char(on ? 0xFF : 0); // red
            out += char(on ? 0xFF : 0); // alpha
        }
    }
    // The mask has a set bit where the icon is transparent, the leftmost pixel in the highest bit.
    // Row 8 gives FF 00 00 FF: pixels 0 to 7 and 24 to 31 are transparent.
    for (int row = 31; row >= 0; --row) {
        std::uint32_t bits = 0;
        for (int x = 0; x < 32; ++x)
            if (!inside(x, row))
                bits |= 0x80000000u >> x;
        // High byte first, unlike PutU32, because the mask is a run of bytes from left to right.
        out += char(bits >> 24);
        out += char(bits >> 16);
        out += char(bits >> 8);
        out += char(bits);
    }
    return out;
}

// Records where each select-directory dialog would start.
class RecordingUi : public ScriptedUi {
public:
    std::optional<std::string> SelectDirectory(const std::string& startDir) override
    {
        // Noted before the base class uses up the scripted answer, so a dialog nobody expected is
        // recorded too.
        starts.push_back(startDir);
        return ScriptedUi::SelectDirectory(startDir);
    }
    std::vector<std::string> starts;
};

// In alphabetical order, so rows 0 to 4 of the file list stand for A to E in the tests below.
const char* const kNames[] = { "A.WMF", "B.WMF", "C.WMF", "D.WMF", "E.WMF" };

class ClipartCommandsTest : public ::testing::Test {
protected:
    // The folders, the files and the current directory must be in place before the form is made,
    // since the list is expected to show C:\CLIPART from the start. The final count guards the row
    // numbers the tests use.
    void SetUp() override
    {
        Application::SetTitle("Pictavine");
        drives.Map('C');
        drives.Map('D');
        for (const char* name : kNames)
            drives.Write('C', std::string("CLIPART/") + name, PlaceableWmf(80, 40));
        fs::create_directories(drives.Host('D') / "OUT");
        fs::create_directories(drives.Host('D') / "OUT2");
        ASSERT_TRUE(ns().SetCurrentDir("C:\\CLIPART"));
        form = std::make_unique<Tmain>();
        form->show();
        ASSERT_EQ(form->clipartpage->Control<TFileListBox>("file1")->Count(), 5);
    }
    // The title is global to the application, so it is cleared for the tests that follow.
    void TearDown() override { Application::SetTitle(""); }

    DosNamespace& ns() { return DosNamespace::Instance(); }
    // Sets the state of every row, so a selection from an earlier step does not linger.
    void Select(std::initializer_list<int> rows)
    {
        for (int i = 0; i < form->clipartpage->Control<TFileListBox>("file1")->Count(); ++i)
            form->clipartpage->Control<TFileListBox>("file1")->SetSelected(
                i, std::find(rows.begin(), rows.end(), i) != rows.end());
    }
    std::vector<std::string> Names(const fs::path& dir)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order. Sorting goes by byte value, which puts A.WMF
        // before A.bmp.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path Clipart() { return drives.Host('C') / "CLIPART"; }
    fs::path Out(const char* dir = "OUT") { return drives.Host('D') / dir; }
    // Builds a check to run when the box appears. The text is captured by value because the check
    // outlives the argument.
    static auto Says(const std::string& text, TMsgDlgType kind = TMsgDlgType::mtCustom)
    {
        return [text, kind](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, text);
            EXPECT_EQ(box.kind, kind);
            EXPECT_EQ(box.caption, "Pictavine");
        };
    }
    // After every copy command: back on the Clipart folder, re-read, focus in the list.
    void ExpectPageRestored()
    {
        // The list's folder and the namespace's current directory are checked apart, as one can be
        // right while the other has moved.
        EXPECT_EQ(
            form->clipartpage->Control<TDirectoryListBox>("direct1")->Directory(), "C:\\CLIPART");
        EXPECT_EQ(ns().CurrentDir(), "C:\\CLIPART");
        EXPECT_EQ(form->focusWidget(), form->clipartpage->Control<TFileListBox>("file1"));
        // Ends this helper before the next line would use a null pointer; the calling test still
        // goes on.
        ASSERT_NE(form->clipartpage->Control<TCCopyBoxDlg>("CCopyBoxDlg1"), nullptr);
        EXPECT_TRUE(form->clipartpage->Control<TCCopyBoxDlg>("CCopyBoxDlg1")->FileList.empty());
        EXPECT_TRUE(form->isEnabled());
    }

    // Members are destroyed in reverse: the form goes first, then the scripted service, which
    // reports unused answers, and last the drives the form was working on.
    TempDrives drives;
    RecordingUi ui;
    std::unique_ptr<Tmain> form;
};

TEST_F(ClipartCommandsTest, CopySomeThenCopyAll)
{
    // B, C and E.
    Select({ 1, 2, 4 });
    ui.ExpectDirectory("d:\\out");
    // This runs while the closing box is up: the files are copied but the page is not restored
    // yet, so the changes made here are what the restore has to cope with.
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
        Says("Files have been copied")(box);
        // The directory dialog may have moved the current directory; a new file shows
        // after the re-read.
        ns().SetCurrentDir("D:\\OUT");
        drives.Write('C', "CLIPART/F.WMF", PlaceableWmf(8, 8));
    });
    form->clipartpage->copysomeClick();
    EXPECT_EQ(ui.starts, std::vector<std::string> { "c:\\" });
    EXPECT_EQ(Names(Out()), (std::vector<std::string> { "B.WMF", "C.WMF", "E.WMF" }));
    EXPECT_EQ(form->clipartpage->Control<TCCopyBoxDlg>("CCopyBoxDlg1")->SourceDir, "C:\\CLIPART");
    EXPECT_EQ(form->clipartpage->Control<TCCopyBoxDlg>("CCopyBoxDlg1")->TargetDir,
        "d:\\out"); // as the dialog gave it
    ExpectPageRestored();
    // The five original files and F.WMF, written while the box was up.
    EXPECT_EQ(form->clipartpage->Control<TFileListBox>("file1")->Count(), 6);

    // An existing target is asked about; meanwhile the window takes no commands.
    drives.Write('D', "OUT2/A.WMF", "old");
    ui.ExpectDirectory("D:\\OUT2");
    // OUT2 holds just A.WMF, so there is one question for six files. The rfind from position 0
    // tests that the text begins with this prefix.
    ui.ExpectBox(mrYes, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text.rfind("Overwrite D:\\OUT2\\A.WMF\r\n", 0), 0u) << box.text;
        EXPECT_FALSE(form->isEnabled());
    });
    ui.ExpectBox(mrOk, Says("Files have been copied"));
    form->clipartpage->copyallClick();
    EXPECT_EQ(Names(Out("OUT2")),
        (std::vector<std::string> { "A.WMF", "B.WMF", "C.WMF", "D.WMF", "E.WMF", "F.WMF" }));
    EXPECT_EQ(drives.Read(Out("OUT2") / "A.WMF"), PlaceableWmf(80, 40));
    ExpectPageRestored();
}

// The host folders Pics and pics, like OUT and out, are different folders on a case-sensitive file
// system. The copy has to read from and write to the ones named, so OUT must stay empty.
TEST_F(ClipartCommandsTest, CopiesTheFoldersShownNotSiblingsDifferingInCase)
{
    drives.Write('C', "Pics/THEIRS.WMF", PlaceableWmf(8, 8));
    drives.Write('C', "pics/MINE.WMF", PlaceableWmf(8, 8));
    fs::create_directories(drives.Host('D') / "out");
    form->clipartpage->Control<TDirectoryListBox>("direct1")->SetDirectory("C:\\pics");
    ASSERT_EQ(form->clipartpage->Control<TFileListBox>("file1")->Items(),
        std::vector<std::string> { "MINE.WMF" });
    ui.ExpectDirectory("D:\\out");
    ui.ExpectBox(mrOk, Says("Files have been copied"));
    form->clipartpage->copyallClick();
    EXPECT_EQ(Names(drives.Host('D') / "out"), std::vector<std::string> { "MINE.WMF" });
    EXPECT_TRUE(Names(Out()).empty());
    EXPECT_EQ(form->clipartpage->Control<TDirectoryListBox>("direct1")->Directory(), "C:\\pics");
}

TEST_F(ClipartCommandsTest, WindowCannotBeClosedWhileTheCopyRuns)
{
    Select({ 0 });
    // An existing target brings up the overwrite question, which gives the test a moment in the
    // middle of the copy to try closing the window.
    drives.Write('D', "OUT/A.WMF", "old");
    ui.ExpectDirectory("D:\\OUT");
    ui.ExpectBox(mrYes, [&](const MessageBoxRequest&) {
        // What the window manager's close and Alt+F4 send.
        EXPECT_FALSE(form->close());
        EXPECT_TRUE(form->isVisible());
    });
    ui.ExpectBox(mrOk, Says("Files have been copied"));
    form->clipartpage->copysomeClick();
    EXPECT_EQ(drives.Read(Out() / "A.WMF"), PlaceableWmf(80, 40));
    // The refusal must end with the copy: the same call succeeds now.
    EXPECT_TRUE(form->close());
}

TEST_F(ClipartCommandsTest, CancelledDirectoryDialogCopiesNothingAndForgetsTheSelection)
{
    Select({ 0, 1 });
    ui.ExpectDirectory(std::nullopt);
    form->clipartpage->copysomeClick();
    EXPECT_TRUE(Names(Out()).empty());
    ExpectPageRestored();

    // A second run with another row shows that nothing is left of the cancelled one: A and B must
    // not come along with D.
    Select({ 3 });
    ui.ExpectDirectory("D:\\OUT");
    ui.ExpectBox(mrOk, Says("Files have been copied"));
    form->clipartpage->copysomeClick();
    EXPECT_EQ(Names(Out()), std::vector<std::string> { "D.WMF" });
}

TEST_F(ClipartCommandsTest, ClipartFolderAsTargetIsRefused)
{
    // The second spelling names the same folder in lower case and has to be refused as well.
    for (const char* target : { "C:\\CLIPART", "c:\\clipart" }) {
        ui.ExpectDirectory(target);
        ui.ExpectBox(mrOk, Says("Source and target directories must be different"));
        form->clipartpage->copyallClick();
        EXPECT_EQ(Names(Clipart()).size(), 5u);
        ExpectPageRestored();
    }
}

TEST_F(ClipartCommandsTest, NothingSelectedSaysSoAndRunsNothing)
{
    // This copy is here for its after-effect: it leaves the list with no row selected.
    Select({ 0 });
    ui.ExpectDirectory("D:\\OUT");
    ui.ExpectBox(mrOk, Says("Files have been copied"));
    form->clipartpage->copysomeClick();
    ASSERT_EQ(form->clipartpage->Control<TFileListBox>("file1")->SelCount(), 0); // cleared
    // The next command on the selection has nothing to work on, and says so: no directory
    // asked, no confirmation, nothing claimed.
    for (QPushButton* button : { form->clipartpage->Control<QPushButton>("copysome"),
             form->clipartpage->Control<QPushButton>("wmftobmp") }) {
        SCOPED_TRACE(button->objectName().toStdString());
        ui.ExpectBox(mrOk, Says("No files are selected"));
        button->click();
    }
    // The one directory dialog belongs to the first copy, so neither button opened another.
    EXPECT_EQ(ui.starts.size(), 1u);
    EXPECT_EQ(Names(Out()), std::vector<std::string> { "A.WMF" });
    EXPECT_EQ(Names(Clipart()).size(), 5u);
}

TEST_F(ClipartCommandsTest, CancelledRunDoesNotClaimSuccess)
{
    Select({ 0, 1 });
    drives.Write('D', "OUT/A.WMF", "old");
    ui.ExpectDirectory("D:\\OUT");
    // Presses the progress box's button while the overwrite question is open. The box queued next
    // is the confirmation of that press.
    ui.ExpectBox(mrYes, [&](const MessageBoxRequest&) {
        form->clipartpage->Control<TCCopyBoxDlg>("CCopyBoxDlg1")->CopyBox()->BitBtn1->click();
    });
    ui.ExpectBox(mrYes,
        Says("Do you really want to interrupt the copy process?", TMsgDlgType::mtConfirmation));
    form->clipartpage->copysomeClick();
    // B was not copied. No "Files have been copied" box is queued, so showing one would fail the
    // test.
    EXPECT_EQ(Names(Out()), std::vector<std::string> { "A.WMF" });
    ExpectPageRestored();
}

TEST_F(ClipartCommandsTest, CopyErrorGoesToTheErrorBoxAndThePageIsStillRestored)
{
    Select({ 0 });
    drives.Write('D', "OUT/A.WMF", "old");
    // The metafile is 46 bytes long, so a budget of 10 makes the write stop short.
    drives.FailWritesAfter('D', 10);
    ui.ExpectDirectory("D:\\OUT");
    ui.ExpectBox(mrYes); // overwrite A
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.kind, TMsgDlgType::mtError);
        EXPECT_NE(box.text.find("D:\\OUT\\A.WMF"), std::string::npos) << box.text;
    });
    // Clicks the button instead of calling the handler, so the way from the button to the error
    // box is covered too.
    form->clipartpage->Control<QPushButton>("copysome")->click();
    drives.FailWritesAfter('D', std::nullopt);
    EXPECT_EQ(Names(Out()), std::vector<std::string> { "A.WMF" });
    // The failed overwrite must leave the old contents, and the listing above shows no partial
    // file beside it.
    EXPECT_EQ(drives.Read(Out() / "A.WMF"), "old");
    ExpectPageRestored();
}

TEST_F(ClipartCommandsTest, ThreeMetafilesGiveThreeBitmapsAndThreeBoxes)
{
    Select({ 0, 2, 4 });
    ui.ExpectBox(mrYes, [&](const MessageBoxRequest& box) {
        Says("Click on yes to confirm creation of BMP copies?", TMsgDlgType::mtConfirmation)(box);
        EXPECT_EQ(box.buttons, (TMsgDlgButtons { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }));
        EXPECT_TRUE(form->clipartpage->Control<TPanel>("infopanel")->isVisible());
    });
    // The name is captured by value, because the loop variable is gone by the time the box
    // appears.
    for (const char* bmp : { "A.bmp", "C.bmp", "E.bmp" }) {
        ui.ExpectBox(mrOk, [&, bmp](const MessageBoxRequest& box) {
            Says("File(s) converted")(box);
            EXPECT_TRUE(fs::exists(Clipart() / bmp)) << bmp; // written before its box
        });
    }
    form->clipartpage->wmftobmpClick();
    EXPECT_FALSE(form->clipartpage->Control<TPanel>("infopanel")->isVisible());
    const QImage picture(QString::fromStdString((Clipart() / "C.bmp").string()));
    EXPECT_EQ(picture.size(), QSize(80, 40));
    EXPECT_EQ(Names(Clipart()),
        (std::vector<std::string> {
            "A.WMF", "A.bmp", "B.WMF", "C.WMF", "C.bmp", "D.WMF", "E.WMF", "E.bmp" }));
    EXPECT_EQ(form->clipartpage->Control<TFileListBox>("file1")->Count(), 5); // not re-read
}

TEST_F(ClipartCommandsTest, NoWritesNothing)
{
    Select({ 0, 1 });
    // The answer No must end the command: no other box is queued, so a further one would fail the
    // test.
    ui.ExpectBox(mrNo);
    form->clipartpage->wmftobmpClick();
    EXPECT_FALSE(form->clipartpage->Control<TPanel>("infopanel")->isVisible());
    EXPECT_EQ(Names(Clipart()).size(), 5u);
}

TEST_F(ClipartCommandsTest, FileThatCannotBeLoadedStopsTheConversionThere)
{
    // A name without extension is no picture kind the loader knows.
    drives.Write('C', "CLIPART/NOEXT", PlaceableWmf(80, 40));
    drives.Write('C', "CLIPART/Z.WMF", PlaceableWmf(80, 40));
    // The wider mask lets NOEXT into the list as row 5, which puts Z.WMF at row 6.
    form->clipartpage->Control<TFileListBox>("file1")->SetMask("*.*");
    ASSERT_EQ(form->clipartpage->Control<TFileListBox>("file1")->Item(5), "NOEXT");
    Select({ 0, 5, 6 });
    // The boxes in order: the confirmation, the success of A, the error for NOEXT. Z gets no box,
    // since the run stops at the error.
    ui.ExpectBox(mrYes);
    ui.ExpectBox(mrOk, Says("File(s) converted"));
    ui.ExpectBox(
        mrOk, [](const MessageBoxRequest& box) { EXPECT_EQ(box.kind, TMsgDlgType::mtError); });
    // click() does nothing on a disabled button, so it is enabled first, whatever state the new
    // mask left it in.
    form->clipartpage->Control<QPushButton>("wmftobmp")->setEnabled(true);
    form->clipartpage->Control<QPushButton>("wmftobmp")->click();
    EXPECT_FALSE(form->clipartpage->Control<TPanel>("infopanel")->isVisible());
    EXPECT_TRUE(fs::exists(Clipart() / "A.bmp"));
    EXPECT_FALSE(fs::exists(Clipart() / "NOEXT.bmp"));
    EXPECT_FALSE(fs::exists(Clipart() / "Z.bmp"));
}

TEST_F(ClipartCommandsTest, FullDiskKeepsTheEarlierBitmap)
{
    drives.Write('C', "CLIPART/A.bmp", "earlier");
    Select({ 0, 1 });
    // Even at one bit per pixel, an uncompressed 80 x 40 bitmap needs 480 bytes, so 100 cannot
    // hold it.
    drives.FailWritesAfter('C', 100);
    ui.ExpectBox(mrYes);
    ui.ExpectBox(
        mrOk, [](const MessageBoxRequest& box) { EXPECT_EQ(box.kind, TMsgDlgType::mtError); });
    form->clipartpage->Control<QPushButton>("wmftobmp")->click();
    drives.FailWritesAfter('C', std::nullopt);
    EXPECT_EQ(drives.Read(Clipart() / "A.bmp"), "earlier");
    // The five metafiles and the earlier A.bmp make six.
    EXPECT_EQ(Names(Clipart()).size(), 6u); // no temporary file, no B.bmp
    EXPECT_FALSE(form->clipartpage->Control<TPanel>("infopanel")->isVisible());
}

TEST_F(ClipartCommandsTest, IconGivesBitmapOfItsSizeOnWhite)
{
    drives.Write('C', "CLIPART/SQUARE.ICO", RedSquareIcon());
    // The icon was written after the form had read the folder; the new mask has to bring it into
    // the list as the one row.
    form->clipartpage->Control<TFileListBox>("file1")->SetMask("*.ico");
    ASSERT_EQ(form->clipartpage->Control<TFileListBox>("file1")->Count(), 1);
    Select({ 0 });
    ui.ExpectBox(mrYes);
    ui.ExpectBox(mrOk, Says("File(s) converted"));
    form->clipartpage->icotobmpClick();
    const QImage bitmap(QString::fromStdString((Clipart() / "SQUARE.bmp").string()));
    ASSERT_EQ(bitmap.size(), QSize(32, 32));
    // The corners are transparent in the icon and must come out white. The point (16, 16) lies
    // inside the square, which runs from 8 to 23, and must stay red; swapped colour channels would
    // make it blue.
    EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(bitmap.pixelColor(31, 31), QColor(Qt::white));
    EXPECT_EQ(bitmap.pixelColor(16, 16), QColor(Qt::red));
}

} // namespace
