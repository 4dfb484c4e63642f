/*
 * Checks the DOS-style file dialogs at three depths. The name helpers run as plain functions on
 * tables of cases. The Execute tests let a ScriptedUi stand in for the dialog: a callback inspects
 * the request and the queued name plays the user's answer. The last two tests run the real form
 * and work its controls from inside the modal callback. Expectations are queued before the call
 * that uses them. The current directory lives in the single DosNamespace instance, so the fixture
 * sets it anew for each test.
 */
#include "platform/dos/dos_namespace.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/file_dialogs.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/filter_combo_box.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Order matters here: tests pick a type by its position counted from 1, so 2 is DLL, 4 is ICO and
// 7 is all files.
constexpr const char* kIconFilter = "EXE files|*.EXE|DLL files|*.DLL|ICL files|*.ICL|ICO "
                                    "files|*.ICO|NIL files|*.NIL|VBX files|*.VBX|All files|*.*";

struct ExtensionCase {
    const char* name;
    const char* defaultExt;
    const char* expected;
};

// Only a dot in the last part of the path counts as an extension: the one in V1.2 belongs to a
// folder, so FACE there still gets .BMP. An extension already present stays, whatever its case or
// type, and an empty name stays empty instead of becoming ".ICO".
TEST(AddDefaultExtension, OnlyToANameWithout)
{
    for (const ExtensionCase& c : {
             ExtensionCase { "C:\\ICONS\\FACE", "ICO", "C:\\ICONS\\FACE.ICO" },
             ExtensionCase { "C:\\ICONS\\face.ico", "ICO", "C:\\ICONS\\face.ico" },
             ExtensionCase { "C:\\ICONS\\FACE.TXT", "BMP", "C:\\ICONS\\FACE.TXT" },
             ExtensionCase { "C:\\V1.2\\FACE", "BMP", "C:\\V1.2\\FACE.BMP" },
             ExtensionCase { "A:FACE", "BMP", "A:FACE.BMP" },
             ExtensionCase { "FACE", "", "FACE" },
             ExtensionCase { "", "ICO", "" },
         })
        EXPECT_EQ(AddDefaultExtension(c.name, c.defaultExt), c.expected) << c.name;
}

// The index counts description and mask pairs from 1, so 2 selects *.png and gives "png" in the
// filter's own letter case.
TEST(DefaultExtensionFor, TheChosenTypesPlainMaskElseTheDefault)
{
    const std::string filter = "ICO files|*.ICO|PNG files|*.png|All files|*.*|Two|*.A;*.B";
    const std::tuple<int, const char*, const char*> cases[] = {
        { 1, "ICO", "ICO" }, { 2, "ICO", "png" }, { 3, "ICO", "ICO" }, // *.* names no extension
        { 4, "ICO", "ICO" }, // nor does a list of masks
        { 5, "ICO", "ICO" }, // past the last type
        { 2, "", "" }, // a dialog without a default adds none
    };
    for (auto [index, defaultExt, expected] : cases)
        EXPECT_EQ(DefaultExtensionFor(filter, index, defaultExt), expected) << index;
    // With no filter there is no mask to read, so the default stands.
    EXPECT_EQ(DefaultExtensionFor("", 1, "BMP"), "BMP");
}

TEST(ExtractFileName, AfterTheLastBackslashOrColon)
{
    EXPECT_EQ(ExtractFileName("C:\\ICONS\\MANY.DLL"), "MANY.DLL");
    EXPECT_EQ(ExtractFileName("A:SETUP.EXE"), "SETUP.EXE");
    EXPECT_EQ(ExtractFileName("FACE.ICO"), "FACE.ICO");
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C');
        for (const char* name :
            { "ICONS/MORICONS.DLL", "ICONS/PROGMAN.EXE", "ICONS/FACE.ICO", "ICONS/OLD/README.TXT" })
            drives.Write('C', name, "x");
        DosNamespace::Instance().SetCurrentDir("C:\\");
    }
    DosNamespace& ns() { return DosNamespace::Instance(); }

    TempDrives drives;
    ScriptedUi ui;
};

TEST_F(FileDialogTest, ExecuteAsksTheServiceAddsTheExtensionAndMovesTheCurrentDirectory)
{
    TSaveDialog save;
    save.FileName = "*.ICO";
    save.DefaultExt = "ICO";
    // The answer comes back without an extension; Execute adds it afterwards, which turns SMILE
    // into SMILE.ICO.
    ui.ExpectFile("C:\\ICONS\\SMILE", [](const FileDialogRequest& r) {
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.fileName, "*.ICO");
        EXPECT_EQ(r.defaultExt, "ICO");
        EXPECT_EQ(r.filter, "");
    });
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "C:\\ICONS\\SMILE.ICO");
    EXPECT_EQ(ns().CurrentDir(), "C:\\ICONS");
}

TEST_F(FileDialogTest, ANameTypedWithoutExtensionGetsThatOfTheChosenType)
{
    TSaveDialog save;
    save.Filter = "ICO files|*.ICO|PNG files|*.PNG";
    save.FileName = "*.ICO";
    save.DefaultExt = "ICO";
    ui.ExpectFile("C:\\ICONS\\SMILE", [](const FileDialogRequest& r) {
        // The request still carries the dialog's own default. The type written back, 2, leads to
        // *.PNG, and that replaces ICO once the answer is in.
        EXPECT_EQ(r.defaultExt, "ICO");
        *r.chosenFilterIndex = 2;
    });
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "C:\\ICONS\\SMILE.PNG");
}

TEST_F(FileDialogTest, TheLastNameIsKeptAndCancelChangesNothing)
{
    TOpenDialog open;
    open.Filter = kIconFilter;
    ui.ExpectFile("C:\\ICONS\\MORICONS.DLL", [](const FileDialogRequest& r) {
        EXPECT_FALSE(r.save);
        EXPECT_EQ(r.filterIndex, 1);
        EXPECT_EQ(r.fileName, "");
    });
    ASSERT_TRUE(open.Execute());
    // The first Execute moved to C:\ICONS. Going back to the root lets the last check show that a
    // cancelled run does not move again.
    ns().SetCurrentDir("C:\\");

    // An empty optional plays the user's Cancel; the name kept from the first run is what the
    // dialog is offered now.
    ui.ExpectFile(std::nullopt,
        [](const FileDialogRequest& r) { EXPECT_EQ(r.fileName, "C:\\ICONS\\MORICONS.DLL"); });
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.FileName, "C:\\ICONS\\MORICONS.DLL");
    EXPECT_EQ(ns().CurrentDir(), "C:\\");
}

TEST_F(FileDialogTest, TheLastChosenFileTypeIsKept)
{
    TOpenDialog open;
    open.Filter = kIconFilter;
    ui.ExpectFile("C:\\ICONS\\FACE.ICO", [](const FileDialogRequest& r) {
        EXPECT_EQ(r.filterIndex, 1);
        // Guards the write below: a null pointer ends this callback before it is dereferenced.
        ASSERT_NE(r.chosenFilterIndex, nullptr);
        *r.chosenFilterIndex = 4; // the user picked "ICO files"
    });
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.FilterIndex, 4);
    ui.ExpectFile(std::nullopt, [](const FileDialogRequest& r) { EXPECT_EQ(r.filterIndex, 4); });
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.FilterIndex, 4);
}

TEST_F(FileDialogTest, ANameLongerThanTheOldBufferIsNoChoice)
{
    TSaveDialog save;
    save.FileName = "*.BMP";
    // 3 characters of root, 72 of name and 4 of extension make 79, the longest name accepted. One
    // more A makes 80, and Execute then acts as if cancelled and keeps the earlier FileName.
    const std::string at79 = "C:\\" + std::string(72, 'A') + ".BMP";
    ASSERT_EQ(at79.size(), 79u);
    ui.ExpectFile(at79);
    EXPECT_TRUE(save.Execute());
    ui.ExpectFile("C:\\" + std::string(73, 'A') + ".BMP");
    EXPECT_FALSE(save.Execute());
    EXPECT_EQ(save.FileName, at79);
}

// The real dialog, driven as a user would.
TEST_F(FileDialogTest, RealDialogFiltersByMaskOpensFoldersAndCompletesTheName)
{
    FileDialogRequest request;
    request.filter = kIconFilter;
    // The request counts types from 1 and the combo box from 0, so 2 here shows as ItemIndex 1,
    // and item 6 chosen below comes back as type 7.
    request.filterIndex = 2;
    request.initialDir = "C:\\ICONS";
    request.defaultExt = "DLL";
    int chosenType = 0;
    request.chosenFilterIndex = &chosenType;
    ui.ExpectModal([](QDialog& form) {
        auto& dialog = dynamic_cast<TFileDialog&>(form);
        EXPECT_EQ(dialog.FileList->Items(), (std::vector<std::string> { "MORICONS.DLL" }));
        EXPECT_EQ(dialog.FilterCombo->ItemIndex(), 1);
        EXPECT_EQ(dialog.FileNameEdit->text(), "*.DLL");

        dialog.FilterCombo->SetItemIndex(6); // All files
        // MORICONS.DLL, PROGMAN.EXE and FACE.ICO; the folder OLD is not counted among the files.
        EXPECT_EQ(dialog.FileList->Count(), 3);

        // A typed mask refilters the list, ignoring case, and leaves the form open, so result() is
        // still 0.
        dialog.FileNameEdit->setText("*.exe");
        dialog.accept();
        EXPECT_FALSE(dialog.result());
        EXPECT_EQ(dialog.FileList->Items(), (std::vector<std::string> { "PROGMAN.EXE" }));

        // A name that matches a folder opens it instead of being returned as the choice.
        dialog.FileNameEdit->setText("old");
        dialog.accept();
        EXPECT_EQ(dialog.DirList->Directory(), "C:\\ICONS\\OLD");

        // Resolved against OLD, the folder just opened: ".." leads back to ICONS. The chosen type
        // is *.*, which names no extension, so the default DLL is added.
        dialog.FileNameEdit->setText("..\\newlib");
        dialog.accept();
        return dialog.result();
    });
    EXPECT_EQ(RunFileDialog(request), std::optional<std::string>("C:\\ICONS\\newlib.DLL"));
    EXPECT_EQ(chosenType, 7);
}

// No initialDir is given, so the last name is split: its folder goes to the directory list and
// FACE.ICO to the edit.
TEST_F(FileDialogTest, RealDialogStartsInTheFolderOfTheLastNameAndRefusesBadNames)
{
    FileDialogRequest request;
    request.fileName = "C:\\ICONS\\FACE.ICO";
    ui.ExpectModal([this](QDialog& form) {
        auto& dialog = dynamic_cast<TFileDialog&>(form);
        EXPECT_EQ(dialog.DirList->Directory(), "C:\\ICONS");
        EXPECT_EQ(dialog.FileNameEdit->text(), "FACE.ICO");

        // Queued before accept(), because the box comes up while accept() is running. A refused
        // name leaves the form open for another try.
        ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
            EXPECT_NE(box.text.find("Path not found"), std::string::npos) << box.text;
        });
        dialog.FileNameEdit->setText("C:\\NOWHERE\\X.ICO");
        dialog.accept();
        EXPECT_FALSE(dialog.result());

        ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
            EXPECT_NE(box.text.find("too long"), std::string::npos) << box.text;
        });
        dialog.FileNameEdit->setText(QString(90, 'B'));
        dialog.accept();
        EXPECT_FALSE(dialog.result());
        return int(mrCancel);
    });
    EXPECT_EQ(RunFileDialog(request), std::nullopt);
}

}
