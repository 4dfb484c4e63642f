// The destination stage without widgets: the checks of a chosen destination, the
// subdirectories, and the request as a view answers it.

#include "setup/run/messages.h"
#include "setup/stages/destination_stage.h"
#include "setup/view/qt_view.h"
#include "tests/setup/setup_fixture.h"
#include "tests/support/scripted_ui.h"

namespace fs = std::filesystem;

namespace {

// A view without windows: its boxes go to the scripted UI.
class DestinationTest : public SetupFixture {
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        LoadMessages(run);
    }
    DestinationCheck Try(const std::string& dir) { return TryDestination(run, view, dir); }

    QtView view { nullptr, nullptr, nullptr };
};

TEST_F(DestinationTest, EmptyDestinationAsksForOne)
{
    ScriptedUi ui;
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "You must enter a valid drive / directory!");
        EXPECT_EQ(box.kind, TMsgDlgType::mtInformation);
        EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbOK });
    });
    EXPECT_EQ(Try(""), DestinationCheck::Again);
}

// Only the last level of a destination is made, so a missing C:\NEW refuses both paths. The text
// comes from replacing %1 with the directory and then appending the directory once more: "Error
// (C:\NEW\TOOL) creating directory :C:\NEW\TOOL".
TEST_F(DestinationTest, MissingParentNamesTheDirectoryTwice)
{
    ScriptedUi ui;
    for (const char* dir : { "C:\\NEW\\TOOL", "C:\\NEW\\OTHER" }) {
        ui.ExpectBox(mrOk, [dir](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, std::string("Error (") + dir + ") creating directory :" + dir);
            EXPECT_EQ(box.kind, TMsgDlgType::mtWarning);
            EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbOK });
        });
        EXPECT_EQ(Try(dir), DestinationCheck::Again) << dir;
    }
    // The placeholder must still be in the table after two failures. Had the first replacement
    // been stored there, the second box would have named C:\NEW\TOOL instead of its own directory.
    EXPECT_EQ(run.MsgTable[Msg::DirectoryNotCreated], "Error (%1) creating directory :");
    // A refused path leaves nothing behind, not even the missing parent.
    EXPECT_FALSE(fs::exists(drives.Host('C') / "NEW"));
}

// A file is no destination: refused as a directory that cannot be made, the file untouched.
TEST_F(DestinationTest, AFileIsRefused)
{
    drives.Write('C', "WINDOWS/WIN.INI", "[Intl]\r\nsLanguage=ENG\r\n");
    const fs::path winIni = drives.Host('C') / "WINDOWS" / "WIN.INI";
    const std::string before = drives.Read(winIni);
    ScriptedUi ui;
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(
            box.text, "Error (C:\\WINDOWS\\WIN.INI) creating directory :C:\\WINDOWS\\WIN.INI");
        EXPECT_EQ(box.kind, TMsgDlgType::mtWarning);
    });
    EXPECT_EQ(Try("C:\\WINDOWS\\WIN.INI"), DestinationCheck::Again);
    EXPECT_TRUE(fs::is_regular_file(winIni));
    EXPECT_EQ(drives.Read(winIni), before);
}

TEST_F(DestinationTest, ExistingDirectoryAsksWhetherToUseIt)
{
    // DATA is made beforehand, so a question about the subdirectory as well would need a second
    // box that is not scripted.
    fs::create_directories(drives.Host('C') / "APPS" / "DATA");
    run.SubdirNames = { "DATA" };
    ScriptedUi ui;
    auto expectQuestion = [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "That directory already exists. Do you want to use it?");
        EXPECT_EQ(box.kind, TMsgDlgType::mtConfirmation);
        // The extra parentheses are needed because the comma between the two buttons would
        // otherwise split the macro's arguments.
        EXPECT_EQ(box.buttons, (TMsgDlgButtons { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }));
    };
    ui.ExpectBox(mrNo, expectQuestion);
    EXPECT_EQ(Try("C:\\APPS"), DestinationCheck::Again);
    // Yes goes on; the existing subdirectory is taken without a question.
    ui.ExpectBox(mrYes, expectQuestion);
    EXPECT_EQ(Try("C:\\APPS"), DestinationCheck::Accepted);
    EXPECT_EQ(run.Destination, "C:\\APPS");
}

TEST_F(DestinationTest, NestedSubdirNeedsItsParentFirst)
{
    // Subdirectories are made in the order of the list, one level at a time. DATA\IMAGES comes
    // first here and fails for want of DATA, and the stage stops there without trying the second
    // name.
    run.SubdirNames = { "DATA\\IMAGES", "DATA" };
    ScriptedUi ui;
    ui.ExpectBox(mrCancel, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Error creating destination directory tree. Click Cancel to abort");
        EXPECT_EQ(box.kind, TMsgDlgType::mtInformation);
        EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbCancel });
    });
    // Unlike a refused destination, which gives Again, a failed subdirectory gives Failed.
    EXPECT_EQ(Try("C:\\TOOL"), DestinationCheck::Failed);
    // The destination was made before its subdirectories and is not taken back, which is why the
    // second try is asked whether to use it.
    EXPECT_TRUE(fs::is_directory(drives.Host('C') / "TOOL"));
    EXPECT_FALSE(fs::exists(drives.Host('C') / "TOOL" / "DATA"));

    run.SubdirNames = { "DATA", "DATA\\IMAGES" };
    ui.ExpectBox(mrYes); // C:\TOOL exists now
    // The trailing backslash is accepted and leads to the same directory.
    EXPECT_EQ(Try("C:\\TOOL\\"), DestinationCheck::Accepted);
    EXPECT_TRUE(fs::is_directory(drives.Host('C') / "TOOL" / "DATA" / "IMAGES"));
}

// The view's answer decides the run's outcome: a failure is not the person's Cancel.
TEST_F(DestinationTest, TheAnswerSetsTheOutcome)
{
    struct Answering : QtView {
        Answering()
            : QtView(nullptr, nullptr, nullptr)
        {
        }
        // Ignores the check it is given, so no directory is tested or made. It notes the suggested
        // path and returns the preset answer, which leaves the outcome to ChooseDestination alone.
        DestinationAnswer AskDestination(const SetupRun&, const std::string& suggested,
            const std::function<DestinationCheck(const std::string&)>&) override
        {
            offered = suggested;
            return answer;
        }
        DestinationAnswer answer = DestinationAnswer::Chosen;
        std::string offered;
    } answering;
    // The default is written in lower case on purpose of the last check: c:\apps\tool must reach
    // the view as C:\APPS\TOOL.
    WriteSetupList("[Options]\r\nDefaultDir=c:\\apps\\tool\r\n");
    const struct {
        DestinationAnswer answer;
        bool chosen;
        SetupOutcome outcome;
    } cases[] = {
        { DestinationAnswer::Chosen, true, SetupOutcome::None },
        { DestinationAnswer::Cancelled, false, SetupOutcome::Cancelled },
        { DestinationAnswer::Failed, false, SetupOutcome::DestinationError },
    };
    for (const auto& c : cases) {
        // Chosen is expected to leave the outcome at None, so each row has to start from None and
        // not from the result of the row before.
        run.RunOutcome = SetupOutcome::None;
        answering.answer = c.answer;
        EXPECT_EQ(ChooseDestination(run, answering), c.chosen);
        EXPECT_EQ(run.RunOutcome, c.outcome);
        // The default is offered as the edit box would hold it.
        EXPECT_EQ(answering.offered, "C:\\APPS\\TOOL");
    }
}
}
