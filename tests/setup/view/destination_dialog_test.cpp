// The destination dialog: what the edit holds, and how OK and Cancel answer the request.

#include "setup/run/messages.h"
#include "setup/run/setup_list.h"
#include "setup/stages/destination_stage.h"
#include "setup/stages/install_sequence.h"
#include "setup/view/backdrop.h"
#include "setup/view/destination_dialog.h"
#include "setup/view/qt_view.h"
#include "tests/setup/setup_fixture.h"
#include "tests/support/scripted_ui.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
// The dialog is tested with a view that has neither backdrop nor progress window. The messages are
// loaded after the base SetUp, which prepares the run they go into.
class DirSelectTest : public SetupFixture {
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        LoadMessages(run);
    }
    // Sends one key press a character, with the text but no key code, so the edit's handling of
    // typed input is exercised; SetText would go round it.
    static void Type(QWidget* widget, const QString& text)
    {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &press);
        }
    }

    // Declared before the view, which keeps its address, and so destroyed after it.
    TfrmDirSelect dialog;
    QtView view { nullptr, &dialog, nullptr };
};

TEST_F(DirSelectTest, ShowsDefaultDirInCapitals)
{
    WriteSetupList("[Options]\r\nDefaultDir=c:\\apps\\tool\r\n");
    std::filesystem::create_directories(drives.Host('C') / "APPS");
    ScriptedUi ui;
    // The handler takes the place of the modal loop: it shows, checks and answers the dialog, and
    // what it returns is the dialog's result.
    ui.ExpectModal([this](QDialog&) {
        dialog.FormShow();
        EXPECT_EQ(dialog.edtDestDir->Text(), "C:\\APPS\\TOOL");
        dialog.btnOKClick();
        return dialog.result();
    });
    EXPECT_TRUE(ChooseDestination(run, view));
    EXPECT_EQ(run.Destination, "C:\\APPS\\TOOL");
}

TEST_F(DirSelectTest, TypedBlanksAreDroppedAndLettersRaised)
{
    dialog.edtDestDir->SetText("");
    Type(dialog.edtDestDir, "a b");
    EXPECT_EQ(dialog.edtDestDir->Text(), "AB");
}

TEST_F(DirSelectTest, EditHoldsAtMost128Characters)
{
    dialog.edtDestDir->SetText("C:\\" + std::string(200, 'x'));
    // "C:\" takes 3 of the 128 characters, which leaves 125 of the 200 typed.
    EXPECT_EQ(dialog.edtDestDir->Text(), "C:\\" + std::string(125, 'X'));
}

// OK hands the typed text to the check: Again keeps the dialog open, the others close it.
TEST_F(DirSelectTest, OkAnswersAsTheCheckSays)
{
    // After Again the dialog is still open, so its result is mrNone and its answer reads Cancelled
    // until a later check or a Cancel settles it.
    const struct {
        DestinationCheck check;
        int result;
        DestinationAnswer answer;
    } cases[] = {
        { DestinationCheck::Accepted, mrOk, DestinationAnswer::Chosen },
        { DestinationCheck::Again, mrNone, DestinationAnswer::Cancelled },
        { DestinationCheck::Failed, mrCancel, DestinationAnswer::Failed },
    };
    for (const auto& c : cases) {
        std::string checked;
        dialog.Offer("C:\\SUGGESTED", [&](const std::string& dir) {
            checked = dir;
            return c.check;
        });
        // One dialog serves all cases. The second expects mrNone right after the first ended with
        // mrOk, so the earlier result has to be cleared by the time OK is clicked again.
        dialog.FormShow();
        dialog.edtDestDir->SetText("c:\\typed");
        dialog.btnOKClick();
        EXPECT_EQ(checked, "C:\\TYPED");
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.Answer(), c.answer);
    }
}

TEST_F(DirSelectTest, CancelEndsTheRun)
{
    WriteSetupList("[Options]\r\nDefaultDir=C:\\APP\r\n[FileList]\r\nA.TXT=\r\n");
    TfrmMain backdrop(run);
    backdrop.SetAutoStart(false);
    backdrop.show();
    // Cancelling has to close the backdrop, so this test needs a view that knows one; the
    // fixture's does not.
    QtView windows(&backdrop, &dialog, nullptr);
    ScriptedUi ui;
    ui.ExpectModal([this](QDialog&) {
        dialog.btnCancelClick();
        return dialog.result();
    });
    StartSetup(run, windows);
    EXPECT_EQ(dialog.result(), mrCancel);
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Cancelled);
    EXPECT_FALSE(backdrop.isVisible()); // closing the backdrop ends the program
    // Clears the result of the click, so that the mrCancel checked next can only come from reject.
    dialog.setResult(mrNone);
    dialog.reject(); // Esc
    EXPECT_EQ(dialog.result(), mrCancel);
    EXPECT_EQ(dialog.Answer(), DestinationAnswer::Cancelled);
}

TEST_F(DirSelectTest, TakesItsCaptionsFromTheTable)
{
    dialog.ApplyCaptions(run.MsgTable);
    EXPECT_EQ(dialog.windowTitle().toStdString(), run.MsgTable[Msg::DirSelectCaption]);
    EXPECT_EQ(dialog.labCaption->text().toStdString(), run.MsgTable[Msg::DirSelectPrompt]);
    EXPECT_EQ(dialog.btnOK->text(), "&OK");
    // A screen reader names the edit by the caption above it, in each language.
    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(dialog.edtDestDir);
    // An assertion, since the next line dereferences the pointer.
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(QAccessible::Name).toStdString(), run.MsgTable[Msg::DirSelectPrompt]);
}

// Made ahead of its first show, the dialog is what the show would have made, and still hidden.
TEST_F(DirSelectTest, PreparedAheadItHasItsIconsAndWindowAndStaysHidden)
{
    dialog.Prepare();
    EXPECT_FALSE(dialog.btnOK->icon().isNull());
    EXPECT_FALSE(dialog.btnCancel->icon().isNull());
    // These Qt attributes are set once the native window exists and the style has been applied,
    // work that otherwise falls into the first show.
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_WState_Created));
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_WState_Polished));
    EXPECT_FALSE(dialog.isVisible());
    // The key identifies the icon's content: the same key after the show means that the icon was
    // not made a second time.
    const qint64 icon = dialog.btnOK->icon().cacheKey();
    dialog.show();
    EXPECT_EQ(dialog.btnOK->icon().cacheKey(), icon);
    dialog.hide();
}
}
