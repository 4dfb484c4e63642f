/*
 * Checks how setup starts without a person at the screen: arguments become SetupOptions,
 * PlaceDistribution mounts the disk folders on a DOS drive, and SilentUi answers boxes and dialogs
 * while writing each answer to a log. The outcome ends as an exit status. Drive mappings, the
 * program path, the UI service and Qt's message handler are process-wide, so tests put back what
 * they change.
 */
#include "setup/command_line.h"
#include "setup/destination_dialog.h"
#include "setup/messages.h"
#include "setup/silent_ui.h"
#include "setup_fixture.h"

#include <QLoggingCategory>
#include <sstream>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {
Q_LOGGING_CATEGORY(lcSetupTest, "velmora.setuptest", QtWarningMsg)

TEST(ParseCommandLine, DisksSilentModeAndErrors)
{
    // A bare argument is the first disk wherever it stands, and each --disk adds one more in the
    // order given.
    SetupOptions o = ParseCommandLine({ "/d/DISK1", "--disk", "/d/X", "--disk", "/d/Y" });
    EXPECT_EQ(o.firstDisk, "/d/DISK1");
    EXPECT_THAT(o.extraDisks, ElementsAre("/d/X", "/d/Y"));
    EXPECT_FALSE(o.silent);
    EXPECT_TRUE(o.error.empty());

    o = ParseCommandLine({ "--silent", "--dir", "C:\\APP", "--log", "/tmp/l", "/d" });
    EXPECT_TRUE(o.silent);
    EXPECT_EQ(o.destination, "C:\\APP");
    EXPECT_EQ(o.logFile, fs::path("/tmp/l"));
    EXPECT_EQ(o.firstDisk, "/d");

    EXPECT_EQ(ParseCommandLine({}).firstDisk, fs::current_path());
    EXPECT_TRUE(ParseCommandLine({ "--help" }).help);
    // In turn: an option without its value, an unknown option, two first disks, and --dir without
    // --silent.
    for (auto args : { std::vector<std::string> { "--disk" }, { "--bogus" }, { "a", "b" },
             { "--dir", "C:\\X" } })
        EXPECT_FALSE(ParseCommandLine(args).error.empty()) << args.front();
    EXPECT_THAT(UsageText(), HasSubstr("10 cancelled"));
}

// The limit is 128 characters: "C:\" and 125 more just fit. The second case is 129 bytes but still
// 128 characters, so counting bytes would wrongly refuse it.
TEST(ParseCommandLine, DestinationLongerThanTheEditIsRefused)
{
    // Counted in characters, as the edit counts them: "\u00dc" is two bytes, one character.
    const struct {
        std::string dir;
        bool ok;
    } cases[] = {
        { "C:\\" + std::string(125, 'X'), true },
        { "C:\\" + std::string(124, 'X') + "\u00dc", true },
        { "C:\\" + std::string(126, 'X'), false },
        { "C:\\" + std::string(125, 'X') + "\u00dc", false },
    };
    for (const auto& c : cases) {
        const SetupOptions o = ParseCommandLine({ "--silent", "--dir", c.dir });
        EXPECT_EQ(o.error.empty(), c.ok) << c.dir.size();
        if (!c.ok) {
            EXPECT_THAT(o.error, HasSubstr("at most 128")) << c.dir.size();
        }
    }
}

// Callers see these numbers as the process's exit status, so changing one changes what a calling
// script reads. A run that ends with no outcome gives 1, not 0.
TEST(ExitStatus, OneNumberPerOutcome)
{
    EXPECT_EQ(ExitStatus(SetupOutcome::Success), 0);
    EXPECT_EQ(ExitStatus(SetupOutcome::InitError), 3);
    EXPECT_EQ(ExitStatus(SetupOutcome::InstallError), 5);
    EXPECT_EQ(ExitStatus(SetupOutcome::TaskError), 6);
    EXPECT_EQ(ExitStatus(SetupOutcome::Cancelled), 10);
    EXPECT_EQ(ExitStatus(SetupOutcome::DestinationError), 4);
    EXPECT_EQ(ExitStatus(SetupOutcome::None), 1);
}

class PlaceTest : public ::testing::Test {
protected:
    fs::path MakeDisk(const std::string& name)
    {
        const fs::path dir = drives.Base() / "dist" / name;
        fs::create_directories(dir);
        return dir;
    }
    TempDrives drives;
};

// The set is built by counting up from the first disk's name, ignoring case: disk1 leads to DISK2,
// and the missing disk3 ends it before disk4.
TEST_F(PlaceTest, NumberedSiblingsFormTheSetOnA)
{
    drives.Map('C', DRIVE_FIXED);
    const fs::path first = MakeDisk("disk1");
    const fs::path second = MakeDisk("DISK2");
    MakeDisk("disk4"); // not a continuation
    SetupOptions options;
    options.firstDisk = first;
    std::string error;
    // The result is the drive letter used, or 0 with the reason in error.
    ASSERT_EQ(PlaceDistribution(options, error), 'A') << error;
    DosNamespace& dos = DosNamespace::Instance();
    // Drives are numbered from 0 here, so 0 is A. Disks in a set count from 0 too, so InsertedDisk
    // 0 is the first.
    EXPECT_EQ(dos.GetDriveType(0), DRIVE_REMOVABLE);
    EXPECT_THAT(dos.DiskSet('A'), ElementsAre(first, second));
    EXPECT_EQ(dos.InsertedDisk('A'), 0);
    EXPECT_EQ(dos.CurrentDrive(), 'A');
    EXPECT_EQ(dos.CurrentDir('A'), "A:\\");
    EXPECT_EQ(ProgramPath(), "A:\\SETUP.EXE");
    // The program path is global; clearing it keeps this test's drive out of later ones.
    SetProgramPath(std::string());
}

// With A already mapped the set goes to B, and disks named by the options join the first in the
// order given.
TEST_F(PlaceTest, GivenDisksAndATakenA)
{
    drives.Map('A', DRIVE_REMOVABLE);
    const fs::path first = MakeDisk("MAIN");
    const fs::path extra = MakeDisk("EXTRA");
    SetupOptions options;
    options.firstDisk = first;
    options.extraDisks = { extra };
    std::string error;
    ASSERT_EQ(PlaceDistribution(options, error), 'B') << error;
    EXPECT_THAT(DosNamespace::Instance().DiskSet('B'), ElementsAre(first, extra));
    EXPECT_EQ(ProgramPath(), "B:\\SETUP.EXE");

    // A disk folder that does not exist fails the whole placement, and the message names it.
    options.extraDisks = { drives.Base() / "missing" };
    EXPECT_EQ(PlaceDistribution(options, error), 0);
    EXPECT_THAT(error, HasSubstr("missing"));
    SetProgramPath(std::string());
}

class SilentUiTest : public SetupFixture {
protected:
    std::ostringstream log;
};

// The silent answer is OK or Yes where offered, and Cancel when it is the only button.
TEST_F(SilentUiTest, PositiveAnswersAndDiskChanges)
{
    SilentUi ui(log, std::nullopt);
    EXPECT_EQ(ui.MessageBox({ "ready?", TMsgDlgType::mtInformation,
                  { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel }, "" }),
        mrOk);
    EXPECT_EQ(ui.MessageBox({ "use it?", TMsgDlgType::mtConfirmation,
                  { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }, "" }),
        mrYes);
    EXPECT_EQ(ui.MessageBox({ "failed", TMsgDlgType::mtInformation, { TMsgDlgBtn::mbCancel }, "" }),
        mrCancel);
    // The last field names the drive whose disk is wanted. Answering OK also inserts the next
    // disk, so the index goes from 0 to 1. Asked again with the set used up, the answer is Cancel,
    // which keeps a silent run from looping.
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

TEST_F(SilentUiTest, DestinationDialogTakesTheGivenDirectory)
{
    LoadMessages(run);
    TfrmDirSelect dialog(run);
    run.frmDirSelect = &dialog;
    // The list supplies a default directory and one subfolder. The directory given to SilentUi
    // must win over C:\DEFAULT, and DATA must be created beneath it.
    WriteSetupList("[Options]\r\nDefaultDir=C:\\DEFAULT\r\n[Subdirs]\r\nDATA=\r\n");
    run.SubdirNames = { "DATA" };
    SilentUi ui(log, "c:\\chosen");
    // The service is swapped for the dialog's run. The earlier one is put back before the end, as
    // ui and bad are locals and the global pointer would outlive them.
    UiService* previous = SetUiService(&ui);
    EXPECT_EQ(ui.ShowModal(dialog), mrOk);
    EXPECT_TRUE(fs::is_directory(drives.Host('C') / "CHOSEN" / "DATA"));
    EXPECT_EQ(DestinationDir(run), "C:\\CHOSEN");

    // A destination that cannot be made is answered with Cancel, not retried for ever.
    SilentUi bad(log, "Q:\\NOWHERE");
    SetUiService(&bad);
    EXPECT_EQ(bad.ShowModal(dialog), mrCancel);
    EXPECT_THAT(log.str(), HasSubstr("creating directory :Q:\\NOWHERE -> OK"));
    SetUiService(previous);
    // Not a person's Cancel: the destination could not be made.
    EXPECT_EQ(run.RunOutcome, SetupOutcome::DestinationError);
    // The dialog is a local too, so run must not keep pointing at it.
    run.frmDirSelect = nullptr;
}

// The plain qWarning goes to Qt's default category and is dropped, while the line under setup's
// own category still reaches stderr.
TEST(SilenceQtMessages, QtsOwnLinesAreDroppedOursPass)
{
    const QtMessageHandler previous = SilenceQtMessages();
    ::testing::internal::CaptureStderr();
    qWarning("This plugin does not support raise()");
    qCWarning(lcSetupTest) << "our own trace";
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Restored before the checks, so that a failing one cannot leave the filter installed.
    qInstallMessageHandler(previous);
    EXPECT_THAT(printed, Not(HasSubstr("raise()")));
    EXPECT_THAT(printed, HasSubstr("our own trace"));
}
}
