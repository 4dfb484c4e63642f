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

namespace fs = std::filesystem;

namespace {

class StartPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C');
        pics = drives.Host('C') / "Pics";
        fs::create_directories(pics);
        fs::copy_file(TestDataPath("wmf/ant.wmf"), pics / "a-first.wmf");
        fs::copy_file(TestDataPath("wmf/cell.wmf"), pics / "Cell.WMF");
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(QString::fromStdString((pics / "a-blue.bmp").string()), "BMP"));
        ASSERT_TRUE(image.save(QString::fromStdString((pics / "Zeta.bmp").string()), "BMP"));
        drives.Write('C', "Pics/TOOLS.DLL", "x");
        DosNamespace::Instance().SetCurrentDir("C:\\");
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
        form.reset();
        TIconListBox::ResetExtractor();
    }

    std::string SelectedName() const
    {
        for (int i = 0; i < form->clipartpage->file1->Count(); ++i)
            if (form->clipartpage->file1->Selected(i))
                return form->clipartpage->file1->Item(i);
        return {};
    }

    TempDrives drives;
    ScriptedUi ui;
    fs::path pics;
    std::unique_ptr<Tmain> form;
};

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
    EXPECT_EQ(form->TabbedNotebook1->currentIndex(), 0);
    EXPECT_EQ(form->clipartpage->direct1->Directory(), "C:\\Pics");
    EXPECT_EQ(form->clipartpage->savedir, "C:\\Pics");
    EXPECT_EQ(form->clipartpage->file1->SelCount(), 1);
    EXPECT_EQ(SelectedName(), "Cell.WMF");
}

TEST_F(StartPathTest, BitmapSwitchesTheTypeFilterAndSelectsTheFile)
{
    std::string error;
    ASSERT_TRUE(OpenStartPath(*form, pics / "Zeta.bmp", error)) << error;
    EXPECT_EQ(form->clipartpage->filter1->Mask(), "*.bmp");
    EXPECT_EQ(form->clipartpage->file1->SelCount(), 1);
    EXPECT_EQ(SelectedName(), "Zeta.bmp");
}

TEST_F(StartPathTest, ModuleStartsOnIconsWithItsIconsShown)
{
    std::string error;
    ASSERT_TRUE(OpenStartPath(*form, pics / "TOOLS.DLL", error)) << error;
    EXPECT_EQ(form->TabbedNotebook1->currentIndex(), 1);
    EXPECT_EQ(form->iconspage->iconlistbox->ItemCount(), 7);
    EXPECT_TRUE(form->iconspage->saveico->isEnabled());
    EXPECT_NE(form->iconspage->iconpanel->Caption().find("7"), std::string::npos)
        << form->iconspage->iconpanel->Caption();
}

TEST_F(StartPathTest, FolderStartsBrowsingIt)
{
    std::string error;
    ASSERT_TRUE(OpenStartPath(*form, pics, error)) << error;
    EXPECT_EQ(form->TabbedNotebook1->currentIndex(), 0);
    EXPECT_EQ(form->clipartpage->direct1->Directory(), "C:\\Pics");
    EXPECT_EQ(SelectedName(), "a-first.wmf");
}

TEST_F(StartPathTest, MissingPathIsAnErrorAndChangesNothing)
{
    const std::string before = form->clipartpage->direct1->Directory();
    std::string error;
    EXPECT_FALSE(OpenStartPath(*form, pics / "gone.wmf", error));
    EXPECT_NE(error.find("gone.wmf"), std::string::npos);
    EXPECT_EQ(form->clipartpage->direct1->Directory(), before);
}

} // namespace
