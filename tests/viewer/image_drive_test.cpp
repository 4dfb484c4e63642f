// artvane on a clipart CD image: browsed as a drive of its own, its pictures previewed, copied
// and converted (into a folder the person chooses: nothing can be written beside them), and
// the command forms reading files inside it as IMAGE::\PATH\FILE.

#include "platform/dos/dos_namespace.h"
#include "platform/ui/application.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/drive_combo_box.h"
#include "platform/widgets/file_list_box.h"
#include "tests/support/image_tools.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_data.h"
#include "viewer/clipart_page.h"
#include "viewer/conversion.h"
#include "viewer/icons_command.h"
#include "viewer/image_argument.h"
#include "viewer/main_window.h"
#include "viewer/start_path.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ImageDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IMAGE_TOOL_OR_SKIP("xorriso");
        Application::SetTitle("Pictavine");
        drives.Map('C');
        const fs::path src = drives.Base() / "src";
        fs::create_directories(src / "CLIPART" / "Animals");
        fs::create_directories(src / "ICONS");
        fs::copy_file(
            TestDataPath("wmf/ant.wmf"), src / "CLIPART" / "Animals" / "Ant On A Leaf.wmf");
        fs::copy_file(TestDataPath("wmf/arrow01.wmf"), src / "CLIPART" / "Animals" / "ARROW01.WMF");
        fs::copy_file(TestDataPath("ico/multi-size.ico"), src / "ICONS" / "MULTI.ICO");
        iso = drives.Base() / "clipart.iso";
        MakeIso(iso, src, "CLIPART");
        fs::create_directories(drives.Host('C') / "OUT");
        ASSERT_TRUE(ns().SetCurrentDir("C:\\"));
    }
    void TearDown() override { Application::SetTitle(""); }
    DosNamespace& ns() { return DosNamespace::Instance(); }

    TempDrives drives;
    ScriptedUi ui;
    fs::path iso;
};

TEST_F(ImageDriveTest, CdImageOpensAsADriveThatCopiesAndConverts)
{
    // As the program starts: the image becomes a drive before the window is made.
    std::string error;
    const auto start = ResolveStartPath(iso, error);
    ASSERT_TRUE(start) << error;
    auto form = std::make_unique<Tmain>();
    form->show();
    ShowStartPath(*form, *start);
    ClipartPage& page = *form->clipartpage;
    EXPECT_EQ(page.Control<TDirectoryListBox>("direct1")->Directory(), "D:\\");
    EXPECT_EQ(ns().GetDriveType(3), DRIVE_CDROM);
    EXPECT_EQ(ns().VolumeLabel('D'), "CLIPART");
    // In the drive list under its label, as a real CD is.
    EXPECT_GE(page.Control<TDriveComboBox>("drive1")->findText("d: [CLIPART]"), 0);
    page.Control<TDirectoryListBox>("direct1")->SetDirectory("D:\\CLIPART\\ANIMALS");
    page.savedir = page.Control<TDirectoryListBox>("direct1")->Directory();
    ASSERT_EQ(page.Control<TFileListBox>("file1")->Count(), 2);
    EXPECT_EQ(page.Control<TFileListBox>("file1")->Item(0), "Ant On A Leaf.wmf");
    EXPECT_EQ(page.Control<TFileListBox>("file1")->Item(1), "ARROW01.WMF");

    // Copying all from the image.
    ui.ExpectDirectory("C:\\OUT");
    ui.ExpectBox(
        mrOk, [](const MessageBoxRequest& box) { EXPECT_EQ(box.text, "Files have been copied"); });
    page.copyallClick();
    EXPECT_EQ(fs::file_size(drives.Host('C') / "OUT" / "Ant On A Leaf.wmf"),
        fs::file_size(TestDataPath("wmf/ant.wmf")));
    EXPECT_EQ(page.Control<TDirectoryListBox>("direct1")->Directory(), "D:\\CLIPART\\Animals");

    // Converting asks where the bitmaps go.
    for (int i = 0; i < page.Control<TFileListBox>("file1")->Count(); ++i)
        page.Control<TFileListBox>("file1")->SetSelected(i, i == 0);
    ui.ExpectBox(mrYes, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Click on yes to confirm creation of BMP copies?");
    });
    ui.ExpectDirectory("C:\\OUT");
    ui.ExpectBox(
        mrOk, [](const MessageBoxRequest& box) { EXPECT_EQ(box.text, "File(s) converted"); });
    page.wmftobmpClick();
    EXPECT_TRUE(fs::exists(drives.Host('C') / "OUT" / "Ant On A Leaf.bmp"));
    EXPECT_EQ(page.Control<TDirectoryListBox>("direct1")->Directory(), "D:\\CLIPART\\Animals");
    // A chooser cancelled converts nothing.
    for (int i = 0; i < page.Control<TFileListBox>("file1")->Count(); ++i)
        page.Control<TFileListBox>("file1")->SetSelected(i, i == 1);
    ui.ExpectBox(mrYes, [](const MessageBoxRequest&) {});
    ui.ExpectDirectory(std::nullopt);
    page.wmftobmpClick();
    EXPECT_FALSE(fs::exists(drives.Host('C') / "OUT" / "ARROW01.bmp"));
}

TEST_F(ImageDriveTest, CommandFormsReadFilesInsideAnImage)
{
    const fs::path cwd = fs::current_path();
    ASSERT_EQ(::chdir((drives.Host('C') / "OUT").c_str()), 0);
    std::ostringstream out, err;
    const std::string inside = iso.string() + "::\\CLIPART\\ANIMALS\\ANT ON A LEAF.WMF";
    EXPECT_EQ(RunConvertCommand({ "--to", "png", inside }, out, err), 0) << err.str();
    // Into the current folder, named as typed.
    EXPECT_TRUE(fs::exists(drives.Host('C') / "OUT" / "ANT ON A LEAF.png")) << out.str();
    std::ostringstream out2, err2;
    EXPECT_EQ(RunIconsCommand({ iso.string() + "::/ICONS/MULTI.ICO" }, out2, err2), 0)
        << err2.str();
    EXPECT_NE(out2.str(), "");
    std::ostringstream out3, err3;
    EXPECT_EQ(RunConvertCommand({ iso.string() + "::\\CLIPART\\NONE.WMF" }, out3, err3), 1);
    EXPECT_NE(err3.str().find("NONE.WMF"), std::string::npos) << err3.str();
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    // One drive for one image, however often it is named.
    std::string error;
    EXPECT_EQ(PlaceImageDrive(iso, error), PlaceImageDrive(iso, error));
}

} // namespace
