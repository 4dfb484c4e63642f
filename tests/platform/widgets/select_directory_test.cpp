/*
 * Runs the directory dialog on temporary drives, first as a bare object, then through
 * SelectDirectory with a scripted modal run, and last through the real service. Opening a folder
 * moves the current directory in the shared DosNamespace at once, so the tests check that state as
 * well as the returned path.
 */
#include "platform/dos/dos_namespace.h"
#include "platform/ui/ui_service.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/drive_combo_box.h"
#include "platform/widgets/select_directory_dialog.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class SelectDirectoryTest : public ::testing::Test {
protected:
    // The folders have mixed-case names, so a result shows whether it took its letters from the
    // host or from the path a test typed.
    void SetUp() override
    {
        fs::create_directories(drives.Map('C') / "Pics" / "Sub");
        fs::create_directories(drives.Map('D') / "Out");
    }
    DosNamespace& ns() { return DosNamespace::Instance(); }

    // Double-clicks the entry named `text` of the dialog's directory list.
    static void Open(TSelectDirectoryDialog& dialog, const std::string& text)
    {
        const auto& entries = dialog.DirList->Entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].text == text) {
                // The signal is emitted directly, with no mouse event. This relies on entry i and
                // list row i being the same folder.
                emit dialog.DirList->itemActivated(dialog.DirList->item(int(i)));
                return;
            }
        }
        ADD_FAILURE() << "no entry " << text;
    }

    TempDrives drives;
};

// Building the dialog is enough to change the current directory; it is never shown here.
TEST_F(SelectDirectoryTest, StartsAtTheGivenDirectoryAndMakesItCurrent)
{
    TSelectDirectoryDialog dialog("c:\\pics");
    EXPECT_EQ(dialog.Directory(), "C:\\Pics");
    EXPECT_EQ(ns().CurrentDir(), "C:\\Pics");
    EXPECT_EQ(dialog.DriveCombo->Drive(), 'C');
}

TEST_F(SelectDirectoryTest, StartThatCannotBeOpenedStaysOnTheCurrentDirectory)
{
    // Puts the start on another drive than the bad path, so falling back to the current directory
    // cannot be mistaken for falling back to the root of C.
    ASSERT_TRUE(ns().SetCurrentDir("D:\\OUT"));
    TSelectDirectoryDialog dialog("C:\\NOWHERE");
    EXPECT_EQ(dialog.Directory(), "D:\\Out");
}

TEST_F(SelectDirectoryTest, ChosenDirectoryComesBackInTheHostsLetterCase)
{
    ScriptedUi ui;
    ui.ExpectModal([](QDialog& form) {
        auto& dialog = dynamic_cast<TSelectDirectoryDialog&>(form);
        Open(dialog, "Pics");
        Open(dialog, "Sub");
        dialog.HelpButton->click(); // does nothing
        // Still 0 means that the Help button did not end the dialog.
        EXPECT_EQ(dialog.result(), 0);
        return mrOk;
    });
    EXPECT_EQ(SelectDirectory("c:\\"), "C:\\Pics\\Sub");
    EXPECT_EQ(ns().CurrentDir(), "C:\\Pics\\Sub");
}

TEST_F(SelectDirectoryTest, SiblingsDifferingOnlyInCaseComeBackAsChosen)
{
    // Needs a host file system that tells case apart, so that Pics and pics are two folders. The
    // chosen entry must not be swapped for its sibling by a lookup that ignores case.
    fs::create_directories(drives.Host('C') / "pics");
    ScriptedUi ui;
    ui.ExpectModal([](QDialog& form) {
        Open(dynamic_cast<TSelectDirectoryDialog&>(form), "pics");
        return mrOk;
    });
    EXPECT_EQ(SelectDirectory("c:\\"), "C:\\pics");
}

TEST_F(SelectDirectoryTest, ALongPathIsShortenedWithAnEllipsis)
{
    const std::string deep = "Clipart/Collection of many pictures/Animals and plants/Birds";
    fs::create_directories(drives.Host('C') / deep);
    std::string dos = "C:\\" + deep;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    TSelectDirectoryDialog dialog(dos);
    const QLabel* label = dialog.DirLabel;
    // The label shows the path in lower case, hence "birds" for the folder Birds. The drive and
    // the last folder survive, and the middle gives way to the dots.
    EXPECT_TRUE(label->text().startsWith("c:\\...\\")) << label->text().toStdString();
    EXPECT_TRUE(label->text().endsWith("\\birds")) << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
}

TEST_F(SelectDirectoryTest, CancelGivesNothingButTheCurrentDirectoryHasMoved)
{
    ScriptedUi ui;
    ui.ExpectModal([](QDialog& form) {
        auto& dialog = dynamic_cast<TSelectDirectoryDialog&>(form);
        dialog.DriveCombo->SetDrive('D');
        Open(dialog, "Out");
        return mrCancel;
    });
    // Cancel only withholds the result; the move to D:\Out made while browsing is not undone.
    EXPECT_EQ(SelectDirectory("C:\\"), std::nullopt);
    EXPECT_EQ(ns().CurrentDir(), "D:\\Out");
}

TEST_F(SelectDirectoryTest, EveryCaptionWithAnAccessKeyHasAControlToJumpTo)
{
    // A label without a buddy shows its '&' as a plain character.
    TSelectDirectoryDialog dialog("C:\\");
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text().contains('&')) {
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
    }
}

TEST_F(SelectDirectoryTest, InstalledAsTheRealServiceDialog)
{
    InstallSelectDirectoryDialog();
    // The real service runs the form itself; accept it as soon as its modal loop runs.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_NE(dynamic_cast<TSelectDirectoryDialog*>(dialog), nullptr);
        dialog->accept();
    });
    EXPECT_EQ(Ui().SelectDirectory("c:\\pics\\sub"), "C:\\Pics\\Sub");
    // The installed dialog outlasts this test, so it is removed again for those that follow.
    SetSelectDirectoryDialog({});
}

} // namespace
