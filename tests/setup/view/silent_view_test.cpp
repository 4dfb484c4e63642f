// The unattended view: its answers, the destination request, and Qt's own lines kept out.

#include "setup/run/messages.h"
#include "setup/stages/destination_stage.h"
#include "setup/view/silent_view.h"
#include "tests/setup/setup_fixture.h"

#include <QLoggingCategory>
#include <sstream>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {
Q_LOGGING_CATEGORY(lcSetupTest, "velmora.setuptest", QtWarningMsg)

class SilentViewTest : public SetupFixture {
protected:
    std::ostringstream log;
};

TEST_F(SilentViewTest, PositiveAnswersAndDiskChanges)
{
    SilentView ui(log, std::nullopt);
    EXPECT_EQ(ui.MessageBox({ "ready?", TMsgDlgType::mtInformation,
                  { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel }, "" }),
        mrOk);
    EXPECT_EQ(ui.MessageBox({ "use it?", TMsgDlgType::mtConfirmation,
                  { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }, "" }),
        mrYes);
    EXPECT_EQ(ui.MessageBox({ "failed", TMsgDlgType::mtInformation, { TMsgDlgBtn::mbCancel }, "" }),
        mrCancel);
    const MessageBoxRequest prompt { "File A:X not found. Insert disk 2",
        TMsgDlgType::mtInformation,
        { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbIgnore }, "", 'A' };
    EXPECT_EQ(ui.MessageBox(prompt), mrOk);
    EXPECT_EQ(DosNamespace::Instance().InsertedDisk('A'), 1);
    EXPECT_EQ(ui.MessageBox(prompt), mrCancel); // no third disk
    EXPECT_THAT(log.str(), HasSubstr("[confirmation] use it? -> Yes"));
    EXPECT_THAT(log.str(), HasSubstr("Insert disk 2 -> OK"));
    EXPECT_THAT(log.str(), HasSubstr("Insert disk 2 -> Cancel"));
}

// An unattended run never asks for ever: the same box answered the same way 20 times in a
// row with nothing changing is answered as its Cancel, and the log says why.
TEST_F(SilentViewTest, TheSameBoxAgainAndAgainEndsAsItsCancel)
{
    SilentView ui(log, std::nullopt);
    const MessageBoxRequest loop { "File  not found. Insert disk 3", TMsgDlgType::mtInformation,
        { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbIgnore }, "" };
    for (int i = 1; i < SilentView::kMaxRepeats; ++i)
        ASSERT_EQ(ui.MessageBox(loop), mrOk) << i;
    EXPECT_EQ(ui.MessageBox(loop), mrCancel);
    EXPECT_THAT(log.str(), HasSubstr("-> Cancel (the same box answered 20 times in a row"));
    // A box without Cancel gives up with its No.
    const MessageBoxRequest question { "again?", TMsgDlgType::mtConfirmation,
        { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }, "" };
    for (int i = 1; i < SilentView::kMaxRepeats; ++i)
        ASSERT_EQ(ui.MessageBox(question), mrYes) << i;
    EXPECT_EQ(ui.MessageBox(question), mrNo);

    // Other boxes in between, or a disk put in each time, are changes: no run is cut short.
    const MessageBoxRequest other { "other", TMsgDlgType::mtInformation, { TMsgDlgBtn::mbOK }, "" };
    for (int i = 0; i < 3 * SilentView::kMaxRepeats; ++i) {
        ASSERT_EQ(ui.MessageBox(loop), mrOk) << i;
        ASSERT_EQ(ui.MessageBox(other), mrOk) << i;
    }
    std::vector<std::string> disks;
    for (int i = 0; i < SilentView::kMaxRepeats + 2; ++i)
        disks.push_back("D" + std::to_string(i));
    drives.MapRemovableSet('B', disks);
    const MessageBoxRequest disk { "Insert the next disk", TMsgDlgType::mtInformation,
        { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel }, "", 'B' };
    for (int i = 0; i <= SilentView::kMaxRepeats; ++i)
        ASSERT_EQ(ui.MessageBox(disk), mrOk) << i;
}

TEST_F(SilentViewTest, DestinationRequestTakesTheGivenDirectory)
{
    LoadMessages(run);
    WriteSetupList("[Options]\r\nDefaultDir=C:\\DEFAULT\r\n[Subdirs]\r\nDATA=\r\n");
    run.SubdirNames = { "DATA" };
    SilentView ui(log, "c:\\chosen");
    UiService* previous = SetUiService(&ui);
    EXPECT_TRUE(ChooseDestination(run, ui));
    EXPECT_TRUE(fs::is_directory(drives.Host('C') / "CHOSEN" / "DATA"));
    EXPECT_EQ(run.Destination, "C:\\CHOSEN");
    EXPECT_THAT(log.str(), HasSubstr("[destination] C:\\CHOSEN -> OK"));

    // A destination that cannot be made is answered with Cancel, not retried for ever.
    SilentView bad(log, "Q:\\NOWHERE");
    SetUiService(&bad);
    EXPECT_FALSE(ChooseDestination(run, bad));
    EXPECT_THAT(log.str(), HasSubstr("creating directory :Q:\\NOWHERE -> OK"));
    EXPECT_THAT(log.str(), HasSubstr("[destination] Q:\\NOWHERE -> Cancel"));
    SetUiService(previous);
    // Not a person's Cancel: the destination could not be made.
    EXPECT_EQ(run.RunOutcome, SetupOutcome::DestinationError);
}

TEST_F(SilentViewTest, WithoutADirectoryTheDefaultIsTaken)
{
    LoadMessages(run);
    WriteSetupList("[Options]\r\nDefaultDir=c:\\default\r\n");
    SilentView ui(log, std::nullopt);
    EXPECT_TRUE(ChooseDestination(run, ui));
    EXPECT_EQ(run.Destination, "C:\\DEFAULT");
    EXPECT_TRUE(fs::is_directory(drives.Host('C') / "DEFAULT"));
}

TEST(SilenceQtMessages, QtsOwnLinesAreDroppedOursPass)
{
    const QtMessageHandler previous = SilenceQtMessages();
    ::testing::internal::CaptureStderr();
    qWarning("This plugin does not support raise()");
    qCWarning(lcSetupTest) << "our own trace";
    const std::string printed = ::testing::internal::GetCapturedStderr();
    qInstallMessageHandler(previous);
    EXPECT_THAT(printed, Not(HasSubstr("raise()")));
    EXPECT_THAT(printed, HasSubstr("our own trace"));
}
}
