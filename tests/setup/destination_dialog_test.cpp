/*
 * These tests press the destination dialog's buttons by calling its handlers directly, with no
 * event loop running. The fixture registers the dialog in the run, and DestinationDir and
 * ExpandPath take the destination from its edit box through that link. A ScriptedUi holds the
 * answer to each message box, so a box has to be expected before the press that raises it. Folders
 * made on the mapped C: drive are checked through their host paths.
 */
#include "platform/text/text.h"
#include "setup/backdrop.h"
#include "setup/destination_dialog.h"
#include "setup/messages.h"
#include "setup/setup_list.h"
#include "setup_fixture.h"
#include "tests/support/scripted_ui.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace fs = std::filesystem;

namespace {
class DirSelectTest : public SetupFixture {
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        run.frmDirSelect = &dialog;
        LoadMessages(run);
    }
    void TearDown() override
    {
        run.frmDirSelect = nullptr;
        SetupFixture::TearDown();
    }
    // OK with `dir` typed in; the modal result (mrNone while the dialog stays open).
    int PressOK(const std::string& dir)
    {
        // The result outlasts a press, so without this reset a dialog that stays open would report
        // the answer of an earlier one.
        dialog.setResult(mrNone);
        dialog.edtDestDir->SetText(dir);
        dialog.btnOKClick();
        return dialog.result();
    }
    static void Type(QWidget* widget, const QString& text)
    {
        for (QChar c : text) {
            // The key code is 0 and the character travels in the event's text, so the edit has to
            // filter on that text. sendEvent delivers at once, and the caller can check the edit
            // straight away.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &press);
        }
    }

    // Built on the inherited run and destroyed before it, since derived members go first.
    TfrmDirSelect dialog { run };
};

TEST_F(DirSelectTest, ShowsDefaultDirInCapitals)
{
    WriteSetupList("[Options]\r\nDefaultDir=c:\\apps\\tool\r\n");
    dialog.FormShow();
    EXPECT_EQ(dialog.edtDestDir->Text(), "C:\\APPS\\TOOL");
    EXPECT_EQ(DestinationDir(run), "C:\\APPS\\TOOL");
}

TEST_F(DirSelectTest, TypedBlanksAreDroppedAndLettersRaised)
{
    dialog.edtDestDir->SetText("");
    Type(dialog.edtDestDir, "a b");
    EXPECT_EQ(dialog.edtDestDir->Text(), "AB");
}

TEST_F(DirSelectTest, EditHoldsAtMost128Characters)
{
    // 3 + 200 characters are cut to 128, which leaves the root and 125 letters, raised to capitals
    // although they were set and not typed.
    dialog.edtDestDir->SetText("C:\\" + std::string(200, 'x'));
    EXPECT_EQ(dialog.edtDestDir->Text(), "C:\\" + std::string(125, 'X'));
}

TEST_F(DirSelectTest, EmptyDestinationAsksForOne)
{
    ScriptedUi ui;
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "You must enter a valid drive / directory!");
        EXPECT_EQ(box.kind, TMsgDlgType::mtInformation);
        EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbOK });
    });
    EXPECT_EQ(PressOK(""), mrNone);
}

TEST_F(DirSelectTest, MissingParentNamesTheDirectoryTwice)
{
    ScriptedUi ui;
    // A second directory shows that filling %1 for the first left the message table's own text
    // untouched.
    for (const char* dir : { "C:\\NEW\\TOOL", "C:\\NEW\\OTHER" }) {
        ui.ExpectBox(mrOk, [dir](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, std::string("Error (") + dir + ") creating directory :" + dir);
            EXPECT_EQ(box.kind, TMsgDlgType::mtWarning);
            EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbOK });
        });
        EXPECT_EQ(PressOK(dir), mrNone) << dir;
    }
    EXPECT_EQ(run.MsgTable[Msg::DirectoryNotCreated], "Error (%1) creating directory :");
    EXPECT_FALSE(fs::exists(drives.Host('C') / "NEW"));
}

TEST_F(DirSelectTest, ExistingDirectoryAsksWhetherToUseIt)
{
    // DATA is made as well as APPS, so the Yes answer below meets a subdirectory that already
    // exists.
    fs::create_directories(drives.Host('C') / "APPS" / "DATA");
    run.SubdirNames = { "DATA" };
    ScriptedUi ui;
    auto expectQuestion = [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "That directory already exists. Do you want to use it?");
        EXPECT_EQ(box.kind, TMsgDlgType::mtConfirmation);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ(box.buttons, (TMsgDlgButtons { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }));
    };
    ui.ExpectBox(mrNo, expectQuestion);
    EXPECT_EQ(PressOK("C:\\APPS"), mrNone);
    // Yes goes on; the existing subdirectory is taken without a question.
    ui.ExpectBox(mrYes, expectQuestion);
    EXPECT_EQ(PressOK("C:\\APPS"), mrOk);
}

TEST_F(DirSelectTest, NestedSubdirNeedsItsParentFirst)
{
    // Subdirectories are made in list order: DATA\IMAGES comes first and fails for want of DATA,
    // and Cancel then stops before DATA is made. TOOL itself, made earlier, stays.
    run.SubdirNames = { "DATA\\IMAGES", "DATA" };
    ScriptedUi ui;
    ui.ExpectBox(mrCancel, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Error creating destination directory tree. Click Cancel to abort");
        EXPECT_EQ(box.kind, TMsgDlgType::mtInformation);
        EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbCancel });
    });
    EXPECT_EQ(PressOK("C:\\TOOL"), mrCancel);
    EXPECT_TRUE(fs::is_directory(drives.Host('C') / "TOOL"));
    EXPECT_FALSE(fs::exists(drives.Host('C') / "TOOL" / "DATA"));

    run.SubdirNames = { "DATA", "DATA\\IMAGES" };
    ui.ExpectBox(mrYes); // C:\TOOL exists now
    // The trailing backslash must lead to the same folder as the path without it.
    EXPECT_EQ(PressOK("C:\\TOOL\\"), mrOk);
    EXPECT_TRUE(fs::is_directory(drives.Host('C') / "TOOL" / "DATA" / "IMAGES"));
}

TEST_F(DirSelectTest, CancelEndsTheRun)
{
    TfrmMain backdrop(run);
    backdrop.SetAutoStart(false);
    run.frmMain = &backdrop;
    backdrop.show();
    dialog.btnCancelClick();
    EXPECT_EQ(dialog.result(), mrCancel);
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Cancelled);
    EXPECT_FALSE(backdrop.isVisible()); // closing the backdrop ends the program
    // The backdrop is local to this test, so the run must not keep its address. The Esc path below
    // therefore runs with no main window.
    run.frmMain = nullptr;
    dialog.setResult(mrNone);
    dialog.reject(); // Esc
    EXPECT_EQ(dialog.result(), mrCancel);
}

struct ExpandCase {
    const char* destination;
    const char* text;
    const char* expected;
};

TEST_F(DirSelectTest, ExpandPathReplacesTheFirstOfEachPlaceholder)
{
    const ExpandCase cases[] = {
        { "C:\\", "%I\\TOOL.EXE", "C:\\TOOL.EXE" },
        { "C:\\APPS", "%I\\TOOL.EXE", "C:\\APPS\\TOOL.EXE" },
        { "C:\\APPS\\", "%i\\TOOL.EXE", "C:\\APPS\\TOOL.EXE" },
        { "C:\\APPS", "%w\\x.ini", "C:\\WINDOWS\\x.ini" },
        { "C:\\APPS", "%S\\LIB.DLL", "C:\\WINDOWS\\SYSTEM\\LIB.DLL" },
        { "C:\\APPS", "%I;%I %W;%w %s;%S", "C:\\APPS;%I C:\\WINDOWS;%w C:\\WINDOWS\\SYSTEM;%S" },
        { "C:\\APPS", "no placeholders %X", "no placeholders %X" },
        { "", "%I\\TOOL.EXE", "\\TOOL.EXE" },
    };
    for (const ExpandCase& c : cases) {
        dialog.edtDestDir->SetText(c.destination);
        EXPECT_EQ(ExpandPath(run, c.text), c.expected) << c.destination << " | " << c.text;
    }
    // A long destination and a long text are cut at 255 characters.
    const std::string longDir = "C:\\" + std::string(125, 'D');
    // At 128 characters this just fits the edit, so the cut tested is that of ExpandPath: 128 + 1
    // + 200 = 329 characters come down to 255.
    dialog.edtDestDir->SetText(longDir);
    EXPECT_EQ(ExpandPath(run, "%I\\" + std::string(200, 'x')),
        Cut255(longDir + "\\" + std::string(200, 'x')));
}
}
