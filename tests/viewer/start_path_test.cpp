/*
 * Checks that a path handed over at start-up brings the main window to the right page, folder and
 * file, or is refused with a reason. The fixture fills a temporary drive C with pictures and a
 * module, puts a fake icon extractor in place and shows the window; most tests then pass a host
 * path to OpenStartPath and read DOS paths and selections back from the controls. The current
 * directory and the extractor belong to the whole process, so SetUp sets both before the window
 * exists and TearDown puts the extractor back.
 */
#include "controls/icon_list_box.h"
#include "platform/dos/dos_namespace.h"
#include "platform/pictures/icon.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/filter_combo_box.h"
#include "platform/widgets/panel.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_data.h"
#include "viewer/clipart_page.h"
#include "viewer/icons_page.h"
#include "viewer/main_window.h"
#include "viewer/start_path.h"

#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class StartPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C');
        pics = drives.Host('C') / "Pics";
        fs::create_directories(pics);
        // In name order a-first.wmf comes before Cell.WMF, and a-blue.bmp before Zeta.bmp. A test
        // that asks for the later one so can't pass merely because a list selects its first entry.
        fs::copy_file(TestDataPath("wmf/ant.wmf"), pics / "a-first.wmf");
        fs::copy_file(TestDataPath("wmf/cell.wmf"), pics / "Cell.WMF");
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(QString::fromStdString((pics / "a-blue.bmp").string()), "BMP"));
        ASSERT_TRUE(image.save(QString::fromStdString((pics / "Zeta.bmp").string()), "BMP"));
        // The content is no real module; the fake extractor below goes by the name alone.
        drives.Write('C', "Pics/TOOLS.DLL", "x");
        DosNamespace::Instance().SetCurrentDir("C:\\");
        // The first function counts a file's icons, the second makes one. Only this exact DOS path
        // counts 7, so a list of seven icons also shows that the host path was turned into the
        // right DOS path.
        TIconListBox::Extractor()
            = { [](const std::string& name) { return name == "C:\\Pics\\TOOLS.DLL" ? 7 : 0; },
                  [](const std::string&, int) {
                      QImage icon(32, 32, QImage::Format_ARGB32);
                      icon.fill(Qt::red);
                      auto result = std::make_unique<TIcon>();
                      result->Assign(icon);
                      return result;
                  } };
        form = std::make_unique<Tmain>();
        form->show();
    }
    void TearDown() override
    {
        // The window goes first, so none of its list boxes is alive when the extractor is put
        // back.
        form.reset();
        TIconListBox::ResetExtractor();
    }

    // Scans the list from the top and gives the first selected name, or an empty string if none is
    // selected. A second selection would go unnoticed here, so tests that name a file check
    // SelCount as well.
    std::string SelectedName() const
    {
        for (int i = 0; i < form->clipartpage->Control<TFileListBox>("file1")->Count(); ++i)
            if (form->clipartpage->Control<TFileListBox>("file1")->Selected(i))
                return form->clipartpage->Control<TFileListBox>("file1")->Item(i);
        return {};
    }

    // Members are destroyed in reverse order, so the drive and its files outlive the window.
    TempDrives drives;
    ScriptedUi ui;
    fs::path pics;
    std::unique_ptr<Tmain> form;
};

// The page follows from the name alone: none of these files is made. Extensions in upper and lower
// case are covered, and a name without one goes to Icons.
TEST(StartPage, PicturesOnClipartIconFilesAndModulesOnIcons)
{
    const struct {
        const char* name;
        StartPage page;
    } cases[] = {
        { "house.wmf", StartPage::Clipart },
        { "BANNER.BMP", StartPage::Clipart },
        { "smiley.ico", StartPage::Icons },
        { "MORICONS.DLL", StartPage::Icons },
        { "prog.exe", StartPage::Icons },
        { "noext", StartPage::Icons },
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartPageFor(c.name), c.page) << c.name;
}

TEST_F(StartPathTest, MetafileStartsOnClipartWithTheFileSelected)
{
    std::string error;
    ASSERT_TRUE(OpenStartPath(*form, pics / "Cell.WMF", error)) << error;
    // Tab 0 is the Clipart page, tab 1 the Icons page.
    EXPECT_EQ(form->TabbedNotebook1->currentIndex(), 0);
    EXPECT_EQ(form->clipartpage->Control<TDirectoryListBox>("direct1")->Directory(), "C:\\Pics");
    EXPECT_EQ(form->clipartpage->savedir, "C:\\Pics");
    EXPECT_EQ(form->clipartpage->Control<TFileListBox>("file1")->SelCount(), 1);
    EXPECT_EQ(SelectedName(), "Cell.WMF");
}

TEST_F(StartPathTest, BitmapSwitchesTheTypeFilterAndSelectsTheFile)
{
    std::string error;
    ASSERT_TRUE(OpenStartPath(*form, pics / "Zeta.bmp", error)) << error;
    // The list has to show bitmaps before Zeta.bmp can be selected in it, so the mask is checked
    // along with the selection.
    EXPECT_EQ(form->clipartpage->Control<TFilterComboBox>("filter1")->Mask(), "*.bmp");
    EXPECT_EQ(form->clipartpage->Control<TFileListBox>("file1")->SelCount(), 1);
    EXPECT_EQ(SelectedName(), "Zeta.bmp");
}

TEST_F(StartPathTest, ModuleStartsOnIconsWithItsIconsShown)
{
    std::string error;
    ASSERT_TRUE(OpenStartPath(*form, pics / "TOOLS.DLL", error)) << error;
    EXPECT_EQ(form->TabbedNotebook1->currentIndex(), 1);
    // Seven is the fake extractor's count for this path. The caption below needs only to contain
    // that digit, whatever its wording.
    EXPECT_EQ(form->iconspage->Control<TIconListBox>("iconlistbox")->ItemCount(), 7);
    EXPECT_TRUE(form->iconspage->Control<QPushButton>("saveico")->isEnabled());
    EXPECT_NE(form->iconspage->Control<TPanel>("iconpanel")->Caption().find("7"), std::string::npos)
        << form->iconspage->Control<TPanel>("iconpanel")->Caption();
}

TEST_F(StartPathTest, FolderStartsBrowsingIt)
{
    std::string error;
    ASSERT_TRUE(OpenStartPath(*form, pics, error)) << error;
    EXPECT_EQ(form->TabbedNotebook1->currentIndex(), 0);
    EXPECT_EQ(form->clipartpage->Control<TDirectoryListBox>("direct1")->Directory(), "C:\\Pics");
    // In name order a-blue.bmp comes before a-first.wmf, so what is selected is the first
    // metafile, not the first file of the folder.
    EXPECT_EQ(SelectedName(), "a-first.wmf");
}

TEST_F(StartPathTest, MissingPathIsAnErrorAndChangesNothing)
{
    // Read before the call, so the test holds for whatever folder the window started in.
    const std::string before
        = form->clipartpage->Control<TDirectoryListBox>("direct1")->Directory();
    std::string error;
    EXPECT_FALSE(OpenStartPath(*form, pics / "gone.wmf", error));
    // Named as typed, with the reason; no DOS name.
    EXPECT_EQ(error, (pics / "gone.wmf").string() + ": No such file or folder");
    EXPECT_EQ(form->clipartpage->Control<TDirectoryListBox>("direct1")->Directory(), before);
}

TEST_F(StartPathTest, UnreadablePathIsRefusedWithTheReason)
{
    // Permission bits don't stop the superuser, so the file would open and no refusal could be
    // seen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads any file";
    const fs::path locked = pics / "locked.wmf";
    fs::copy_file(pics / "a-first.wmf", locked);
    fs::permissions(locked, fs::perms::none);
    std::string error;
    // Only the resolving step is called, so the window plays no part.
    EXPECT_FALSE(ResolveStartPath(locked, error));
    EXPECT_EQ(error, locked.string() + ": Permission denied");
}

// A damaged picture met on the way in is reported in the error box, and the start goes on
// as far as it can: the folder is shown and kept as the one to return to.
TEST_F(StartPathTest, DamagedPictureGivesTheErrorBoxAndTheWindowGoesOn)
{
    const fs::path broken = drives.Host('C') / "Broken";
    fs::create_directories(broken);
    drives.Write('C', "Broken/a-bad.wmf", "not a metafile");
    fs::copy_file(TestDataPath("wmf/cell.wmf"), broken / "b-good.wmf");
    // In name order a-bad.wmf is the first file, so starting in the folder meets it too and gives
    // one box; naming the file gives two. The window isn't rebuilt between the passes, so the
    // second one begins in C:\Broken already.
    for (const fs::path& start : { broken, broken / "a-bad.wmf" }) {
        SCOPED_TRACE(start.string());
        // Boxes are scripted ahead of the call, because they come up while OpenStartPath runs.
        ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
            EXPECT_EQ(box.kind, TMsgDlgType::mtError);
            EXPECT_NE(box.text.find("a-bad.wmf"), std::string::npos) << box.text;
        });
        if (start != broken) // the file is loaded again when it is selected
            ui.ExpectBox(mrOk);
        std::string error;
        // A damaged picture doesn't count as a failed start, unlike a path that is missing.
        EXPECT_TRUE(OpenStartPath(*form, start, error)) << error;
        EXPECT_EQ(
            form->clipartpage->Control<TDirectoryListBox>("direct1")->Directory(), "C:\\Broken");
        EXPECT_EQ(form->clipartpage->savedir, "C:\\Broken");
    }
}

} // namespace
