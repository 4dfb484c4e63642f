// Whole setup runs, from the setup list to the closing box, through the scripted UI.

#include "platform/dos/sync.h"
#include "platform/lz/lzexpand.h"
#include "setup/run/command_line.h"
#include "setup/stages/copy_stage.h"
#include "setup/stages/install_sequence.h"
#include "setup/view/silent_view.h"
#include "tests/setup/install_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QWindow>
#include <fcntl.h>
#include <sys/stat.h>

namespace install_test {
namespace {

// Runs complete installs against simulated drives and checks the outcome, the boxes shown and the
// files left on the host. A test prepares the disks, queues the expected dialogs in the order they
// will open, calls StartSetup, and then inspects run, progress and the drive folders. The queued
// handlers execute in the middle of StartSetup, so that is where a test changes the disk, makes
// writes fail or reads the progress dialog. Expectations therefore have to be queued before
// StartSetup, and whatever their handlers capture has to outlive it. Tests that loop over cases
// end each pass with NewRun, so that one case's state does not reach the next.
std::string Lst(const std::string& body)
{
    // The body follows directly after the [Options] keys, so it must open with its own section
    // header; a bare key at its start would still belong to [Options]. DefaultDir is the C:\APP
    // that the tests then expect as destination.
    return "[Options]\r\nAppname=Test App\r\nDefaultDir=C:\\APP\r\n" + body;
}

// The trailing slash lets a file name be appended as plain text, as in kSourceDir + "VELSHR.DAT".
const std::string kSourceDir = ExampleDisks().string() + "/source/";

TEST_F(InstallRun, ExampleSetInstallsByteForByte)
{
    UseExampleDisks();
    ExpectDestination("C:\\VELDEMO");
    ui.ExpectBox(mrOk); // ready to begin
    // The handler runs while the prompt is open, and mrOk is the answer the run then receives. By
    // that time the second disk is in the drive, so the retry finds SAMPLE1.DA_.
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, Prompt("A:SAMPLE1.DA_", 2));
        EXPECT_EQ(box.buttons,
            (TMsgDlgButtons { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbIgnore }));
        EXPECT_EQ(box.diskDrive, 'A'); // the box lets a person change the disk
        // The prompt already asks for disk 2, but the caption still names disk 1: it moves on only
        // when the new disk has been found, as the closing box below confirms.
        EXPECT_EQ(progress->Caption(), "Install Progress - Disk 1");
        // InsertDisk counts from 0 while prompts and DiskNumber count from 1, so index 1 is the
        // disk the prompt calls 2.
        DosNamespace::Instance().InsertDisk('A', 1);
    });
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, run.MsgTable[Msg::InstallSucceeded]);
        EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbOK });
        EXPECT_EQ(progress->Caption(), "Install Progress - Disk 2");
    });
    StartSetup(run, View());

    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    EXPECT_EQ(run.DiskNumber, 2);
    EXPECT_FALSE(progress->isVisible());
    fs::path app = drives.Host('C') / "VELDEMO";
    // NOTES.TX_ records no name, so it keeps its compressed name.
    std::map<std::string, std::string> expected = {
        { "README.TXT", "README.TXT" },
        { "VELDEMO.INI", "VELDEMO.INI" },
        { "VELDEMO.HLP", "VELDEMO.HLP" },
        { "SAMPLES/SAMPLE1.DAT", "SAMPLES/SAMPLE1.DAT" },
        { "SAMPLES/SAMPLE2.DAT", "SAMPLES/SAMPLE2.DAT" },
        { "NOTES.TX_", "NOTES.TXT" },
    };
    // The map iterates in sorted key order, so names comes out sorted, which the comparison with
    // FilesBelow depends on.
    std::vector<std::string> names;
    for (const auto& [installed, source] : expected) {
        names.push_back(installed);
        // Comparing inside EXPECT_TRUE makes a mismatch report the file's name instead of printing
        // both contents.
        EXPECT_TRUE(ReadHost(app / installed) == ReadHost(kSourceDir + source)) << installed;
    }
    EXPECT_EQ(FilesBelow(app), names); // nothing else, no temporary files
    // The uncompressed file is the disk's file unchanged.
    EXPECT_EQ(ReadHost(app / "README.TXT"), ReadHost(drives.Disk('A', 0) / "README.TXT"));
    EXPECT_TRUE(ReadHost(drives.Host('C') / "WINDOWS" / "SYSTEM" / "VELSHR.DAT")
        == ReadHost(kSourceDir + "VELSHR.DAT"));
    // The folders written into are flushed together: all three lie on one file system.
    const std::vector<std::string> folders(run.CopiedFolders.begin(), run.CopiedFolders.end());
    EXPECT_EQ(folders,
        (std::vector<std::string> {
            "C:\\VELDEMO\\", "C:\\VELDEMO\\SAMPLES\\", "C:\\WINDOWS\\SYSTEM\\" }));
    // The result counts file systems, not folders: three folders on one file system give 1.
    EXPECT_EQ(SyncFileSystems(folders), 1u);
    // A folder that leads nowhere adds nothing to the count.
    EXPECT_EQ(SyncFileSystems({ "Q:\\NOWHERE\\" }), 0u);
}

TEST_F(InstallRun, LeftoversOfAStoppedInstallAreRemoved)
{
    UseExampleDisks();
    const fs::path app = drives.Host('C') / "VELDEMO";
    // Creating the folders beforehand makes the destination exist already, which is why this run
    // has the additional mrYes box.
    fs::create_directories(app / "SAMPLES");
    // Both names end in .~tmp and eight lower-case hex digits. The names kept below each miss that
    // form in one way: no digits, only four, upper case, or a Z after the eighth.
    for (const char* leftover : { "README.TXT.~tmp0123abcd", "SAMPLES/SAMPLE1.DAT.~tmpdeadbeef" })
        std::ofstream(app / leftover) << "part of an earlier copy";
    // Names that only look alike are the user's.
    for (const char* kept : { "NOTES.~tmp", "DATA.~tmp0123", "X.~tmpDEADBEEF", "Y.~tmp0123abcdZ" })
        std::ofstream(app / kept) << "user file";
    ExpectDestination("C:\\VELDEMO");
    ui.ExpectBox(mrYes); // the directory exists: use it
    ui.ExpectBox(mrOk);
    ui.ExpectBox(
        mrOk, [&](const MessageBoxRequest&) { DosNamespace::Instance().InsertDisk('A', 1); });
    ui.ExpectBox(mrOk);
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    // The order is by byte value, so NOTES.TX_ comes before NOTES.~tmp because T is lower than the
    // tilde.
    EXPECT_EQ(FilesBelow(app),
        (std::vector<std::string> { "DATA.~tmp0123", "NOTES.TX_", "NOTES.~tmp", "README.TXT",
            "SAMPLES/SAMPLE1.DAT", "SAMPLES/SAMPLE2.DAT", "VELDEMO.HLP", "VELDEMO.INI",
            "X.~tmpDEADBEEF", "Y.~tmp0123abcdZ" }));
}

TEST_F(InstallRun, SilentModeInstallsTheExampleSet)
{
    UseExampleDisks();
    std::ostringstream log;
    // The destination is handed over up front because no directory dialog is scripted here; what
    // would have been shown goes to the log instead.
    SilentView silent(log, std::string("C:\\VELDEMO"));
    // The service is held as a pointer to a local object, so the previous one has to be put back
    // before silent goes out of scope.
    UiService* previous = SetUiService(&silent);
    StartSetup(run, silent);
    SetUiService(previous);

    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    // This test never inserts the second disk itself. The prompt still has to appear in the log,
    // and the run has to reach disk 2 without the test's help.
    EXPECT_NE(log.str().find(Prompt("A:SAMPLE1.DA_", 2)), std::string::npos) << log.str();
    EXPECT_EQ(FilesBelow(drives.Host('C') / "VELDEMO").size(), 6u);
    EXPECT_TRUE(ReadHost(drives.Host('C') / "VELDEMO" / "SAMPLES" / "SAMPLE2.DAT")
        == ReadHost(kSourceDir + "SAMPLES/SAMPLE2.DAT"));
}

TEST_F(InstallRun, ProgressIsOnScreenWhileTheFilesAreCopied)
{
    // The copy runs without the event loop, so the dialog must be exposed before the first
    // file: the explicit repaints of the pass have nothing to paint into until then.
    MakeDisks({ { { "SETUP.LST", Lst("[FileList]\r\nA.TXT=\r\nB.TXT=\r\n") },
        { "A.TXT", "file a on disk one" } } });
    ExpectDestination("C:\\APP");
    ui.ExpectBox(mrOk);
    // B.TXT is on no disk, so this prompt is sure to open after A.TXT has been handled, which
    // gives a fixed moment in the copy pass to look at the dialog.
    ui.ExpectBox(mrCancel, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, Prompt("A:B.TXT", 2));
        // The handle is null until the native window exists, so it is checked before use. ASSERT
        // leaves only this handler; the run itself carries on with mrCancel.
        ASSERT_NE(progress->windowHandle(), nullptr);
        EXPECT_TRUE(progress->windowHandle()->isExposed());
    });
    ui.ExpectBox(mrCancel);
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Cancelled);
}

TEST_F(InstallRun, OkWithoutTheDiskAsksAgain)
{
    MakeDisks({ { { "SETUP.LST", Lst("[FileList]\r\nONE.TXT=\r\nTWO.TXT=\r\n") },
                    { "ONE.TXT", "first file, disk one" } },
        { { "TWO.TXT", "second file, disk two" } } });
    ExpectDestination("C:\\APP");
    ui.ExpectBox(mrOk);
    // Three OK answers with disk 1 still in the drive must each bring the same prompt back. Only
    // the fourth prompt, queued after the loop, changes the disk.
    for (int i = 0; i < 3; ++i)
        ui.ExpectBox(mrOk,
            [&](const MessageBoxRequest& box) { EXPECT_EQ(box.text, Prompt("A:TWO.TXT", 2)); });
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, Prompt("A:TWO.TXT", 2));
        DosNamespace::Instance().InsertDisk('A', 1);
    });
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, run.MsgTable[Msg::InstallSucceeded]);
    });
    StartSetup(run, View());
    EXPECT_EQ(ReadHost(drives.Host('C') / "APP" / "TWO.TXT"), "second file, disk two");
}

TEST_F(InstallRun, IgnoreSkipsTheFileAndStaysOnTheDisk)
{
    MakeDisks({ { { "SETUP.LST", Lst("[FileList]\r\nA.TXT=\r\nB.TXT=\r\nC.TXT=\r\n") },
                    { "A.TXT", "file a on disk one" }, { "C.TXT", "file c on disk one" } },
        { { "B.TXT", "file b on disk two" } } });
    ExpectDestination("C:\\APP");
    ui.ExpectBox(mrOk);
    ui.ExpectBox(
        mrIgnore, [&](const MessageBoxRequest& box) { EXPECT_EQ(box.text, Prompt("A:B.TXT", 2)); });
    // C.TXT is found on disk 1 without a prompt; no [WinFiles] and no tasks: entry 7.
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, run.MsgTable[Msg::InstallSucceeded]);
        EXPECT_EQ(progress->Caption(), "Install Progress - Disk 1");
    });
    StartSetup(run, View());
    // Ignoring B.TXT puts the number back to 1. After a Cancel at the same kind of prompt it stays
    // at 2.
    EXPECT_EQ(run.DiskNumber, 1);
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    EXPECT_EQ(
        FilesBelow(drives.Host('C') / "APP"), (std::vector<std::string> { "A.TXT", "C.TXT" }));
}

// A list in another installer's dialect names no file of ours: no usable setup list (entry 3),
// before any question, and nothing is installed or registered.
TEST_F(InstallRun, AListThatInstallsNothingIsNoUsableList)
{
    // The file names here stand under [Files], which is not read as a file list, and the only line
    // under [FileList] has no "=", so it yields no entry.
    MakeDisks({ { { "SETUP.LST",
                      "[Bootstrap]\r\nSetupTitle=Install\r\nDefaultDir=C:\\VBAPP\r\n"
                      "[Files]\r\nFile1=@VBRUN300.DLL,$(WinSysPath),,,1/1/93,398416\r\n"
                      "File2=@APP.EXE,$(AppPath),,,1/1/93,12345\r\nstray line\r\n"
                      "[FileList]\r\nnot an entry\r\n" },
        { "APP.EXE", "MZ" } } });
    ui.ExpectBox(mrCancel, [this](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, run.MsgTable[Msg::NoSetupList]);
        EXPECT_EQ(box.kind, TMsgDlgType::mtWarning);
        EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbCancel });
    });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::InitError);
    EXPECT_EQ(ExitStatus(run), 3);
    // The search starts at the root of C, so it would also catch a file written to the Windows
    // folders.
    EXPECT_EQ(FilesBelow(drives.Host('C')), std::vector<std::string> {});
}

// The person's Cancel at the prompt: entry 5 closes the run, which ends as cancelled (exit 10).
TEST_F(InstallRun, CancelAtTheDiskPromptEndsTheRunAsCancelled)
{
    MakeDisks({ { { "SETUP.LST", Lst("[FileList]\r\nA.TXT=\r\nB.TXT=\r\n") },
        { "A.TXT", "file a on disk one" } } });
    ExpectDestination("C:\\APP");
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrCancel, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.diskDrive, 'A');
        EXPECT_EQ(box.diskNumber, 2);
    });
    // The closing text is the same as for a failed copy; only RunOutcome and the exit status tell
    // a cancel from an error.
    ui.ExpectBox(mrCancel, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, run.MsgTable[Msg::InstallFailed]);
        EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbCancel });
    });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Cancelled);
    EXPECT_EQ(ExitStatus(run), 10);
    // The number advances before the prompt and the caption only after the disk is found, so a
    // cancel in between leaves them at 2 and 1.
    EXPECT_EQ(run.DiskNumber, 2);
    EXPECT_EQ(progress->Caption(), "Install Progress - Disk 1");
    EXPECT_FALSE(progress->isVisible());
    // A.TXT was complete before the prompt, and cancelling this run does not take it away again.
    EXPECT_EQ(FilesBelow(drives.Host('C') / "APP"), std::vector<std::string> { "A.TXT" });
}

TEST_F(InstallRun, MissingSubdirectoryGivesEntry9ThenEntry5)
{
    // The value after "=" is a subdirectory of the destination. With no [Subdirs] section nothing
    // creates NOWHERE, so the copy of A.TXT fails.
    MakeDisks({ { { "SETUP.LST", Lst("[FileList]\r\nA.TXT=NOWHERE\r\n") },
        { "A.TXT", "file a on disk one" } } });
    ExpectDestination("C:\\APP");
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrCancel,
        [&](const MessageBoxRequest& box) { EXPECT_EQ(box.text, run.MsgTable[Msg::CopyFailed]); });
    ui.ExpectBox(mrCancel, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, run.MsgTable[Msg::InstallFailed]);
    });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::InstallError);
    EXPECT_TRUE(FilesBelow(drives.Host('C') / "APP").empty());
}

TEST_F(InstallRun, NamesFromTheDiskCannotLeaveTheDestination)
{
    // A subdirectory climbing out, and an entry naming a path: only plain names are used.
    struct Case {
        const char* entry;
        // Paths relative to C:\APP. The third case drops the leading path and keeps A.TXT, which
        // the disk does hold, so that run succeeds.
        std::vector<std::string> installed;
        SetupOutcome outcome;
    } cases[] = {
        { "A.TXT=..\\OUTSIDE", {}, SetupOutcome::InstallError },
        { "A.TXT=C:\\OUTSIDE", {}, SetupOutcome::InstallError },
        { "..\\..\\A.TXT=", { "A.TXT" }, SetupOutcome::Success },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        MakeDisks({ { { "SETUP.LST", Lst(std::string("[FileList]\r\n") + c.entry + "\r\n") },
            { "A.TXT", "file a on disk one" } } });
        // A folder left by the previous case would bring up the question about an existing
        // directory, which is not scripted here.
        fs::remove_all(drives.Host('C') / "APP");
        ExpectDestination("C:\\APP");
        ui.ExpectBox(mrOk);
        // A failed copy shows two boxes, the copy error and then the closing box, whereas a
        // success shows only the closing one.
        if (c.outcome == SetupOutcome::InstallError) {
            ui.ExpectBox(mrCancel, [&](const MessageBoxRequest& b) {
                EXPECT_EQ(b.text, run.MsgTable[Msg::CopyFailed]);
            });
            ui.ExpectBox(mrCancel);
        } else {
            ui.ExpectBox(mrOk);
        }
        StartSetup(run, View());
        EXPECT_EQ(run.RunOutcome, c.outcome);
        EXPECT_EQ(FilesBelow(drives.Host('C') / "APP"), c.installed);
        EXPECT_FALSE(fs::exists(drives.Host('C') / "OUTSIDE"));
        NewRun();
    }
}

TEST_F(InstallRun, CancelAtTheReadyBoxLeavesTheDirectoriesEmpty)
{
    MakeDisks({ { { "SETUP.LST", Lst("[Subdirs]\r\nDATA=\r\nDOCS=\r\n[FileList]\r\nA.TXT=\r\n") },
        { "A.TXT", "file a on disk one" } } });
    ExpectDestination("C:\\APP");
    // No closing box is queued after this one: a cancel here ends the run at once.
    ui.ExpectBox(mrCancel, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, run.MsgTable[Msg::ReadyToInstall]);
        EXPECT_EQ(box.buttons, (TMsgDlgButtons { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel }));
    });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Cancelled);
    fs::path app = drives.Host('C') / "APP";
    // The [Subdirs] folders are made before the ready box opens, so they remain after the cancel.
    // FilesBelow lists files only and is therefore empty.
    EXPECT_TRUE(fs::is_directory(app / "DATA"));
    EXPECT_TRUE(fs::is_directory(app / "DOCS"));
    EXPECT_TRUE(FilesBelow(app).empty());
    EXPECT_FALSE(progress->isVisible());
}

TEST_F(InstallRun, SubdirsThatCannotBeMadeEndTheRunAsAFailureNotACancel)
{
    // A nested entry before its parent, and entries that would leave the destination.
    for (const char* subdir : { "DATA\\IMAGES", "..\\..\\EVIL", "..", "\\EVIL", "C:\\EVIL" }) {
        SCOPED_TRACE(subdir);
        MakeDisks(
            { { { "SETUP.LST",
                    Lst(std::string("[Subdirs]\r\n") + subdir + "=\r\n[FileList]\r\nA.TXT=\r\n") },
                { "A.TXT", "file a on disk one" } } });
        fs::remove_all(drives.Host('C') / "APP");
        // The handler works the form directly, showing it and clicking OK, so the offered C:\APP
        // is accepted unchanged. The cast requires that the first modal dialog is the directory
        // form.
        ui.ExpectModal([](QDialog& form) {
            auto& d = static_cast<TfrmDirSelect&>(form);
            d.FormShow();
            d.btnOKClick();
            return d.result();
        });
        ui.ExpectBox(mrCancel, [](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, "Error creating destination directory tree. Click Cancel to abort");
        });
        StartSetup(run, View());
        EXPECT_EQ(run.RunOutcome, SetupOutcome::DestinationError);
        EXPECT_FALSE(fs::exists(drives.Host('C') / "APP" / "A.TXT")); // nothing copied
        EXPECT_FALSE(fs::exists(drives.Host('C') / "EVIL"));
        EXPECT_FALSE(fs::exists(drives.Host('C').parent_path() / "EVIL"));
        NewRun();
    }
}

TEST_F(InstallRun, MissingOrUnreadableSetupListGivesEntry3)
{
    // Missing, and larger than the profile reader takes: neither may read as an empty list.
    for (const bool present : { false, true }) {
        SCOPED_TRACE(present ? "too large" : "missing");
        MakeDisks({ { { present ? "SETUP.LST" : "OTHER.TXT", Lst("[FileList]\r\n") } } });
        // One byte more than 16 MiB, 16777217 in all. Growing the file leaves its first bytes as
        // they were, so the list's opening text is still valid and the size alone is excessive.
        if (present)
            fs::resize_file(drives.Disk('A', 0) / "SETUP.LST", (16u << 20) + 1);
        ui.ExpectBox(mrCancel, [&](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, run.MsgTable[Msg::NoSetupList]);
            EXPECT_EQ(box.kind, TMsgDlgType::mtWarning);
        });
        StartSetup(run, View());
        EXPECT_EQ(run.RunOutcome, SetupOutcome::InitError);
        EXPECT_EQ(ExitStatus(run.RunOutcome), 3);
        NewRun();
    }
}

TEST_F(InstallRun, WinFilesPassBeyondTheGaugeLeavesTheBar)
{
    // Three [FileList] entries give the range 0 to 2; [WinFiles] index 3 and 4 are ignored.
    std::string lst = Lst("[FileList]\r\nF0.TXT=\r\nF1.TXT=\r\nF2.TXT=\r\n[WinFiles]\r\n"
                          "W0.TXT=%W\r\nW1.TXT=%W\r\nW2.TXT=%W\r\nW3.TXT=%W\r\nW4.TXT=%W\r\n");
    // W3.TXT and W4.TXT are left off this disk, so the run stops at index 3, the first one past
    // the gauge's range.
    std::map<std::string, std::string> disk1 { { "SETUP.LST", lst } };
    for (const char* n : { "F0.TXT", "F1.TXT", "F2.TXT", "W0.TXT", "W1.TXT", "W2.TXT" })
        disk1[n] = std::string("contents of ") + n;
    MakeDisks({ disk1, { { "W3.TXT", "contents of W3" }, { "W4.TXT", "contents of W4" } } });
    ExpectDestination("C:\\APP");
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, Prompt("A:W3.TXT", 2));
        // The [WinFiles] indexes start again at 0 on the same gauge. W2.TXT brought it to 2, and
        // index 3 is dropped, so the label already names W3.TXT while the bar stays put.
        EXPECT_EQ(progress->TotalGauge->MaxValue(), 2);
        EXPECT_EQ(progress->TotalGauge->Progress(), 2);
        EXPECT_EQ(progress->labAction->text().toStdString(), "Copying: W3.TXT");
        DosNamespace::Instance().InsertDisk('A', 1);
    });
    ui.ExpectBox(mrOk);
    StartSetup(run, View());
    EXPECT_EQ(progress->TotalGauge->Progress(), 2);
    EXPECT_EQ(ReadHost(drives.Host('C') / "WINDOWS" / "W4.TXT"), "contents of W4");
}

TEST_F(InstallRun, WinFilesKeepANewerInstalledCopy)
{
    // Host times: T and offsets from it in nanoseconds. A stamp with no fraction carries
    // whole seconds only, so it is compared to the second.
    constexpr std::int64_t T = 1700000000; // an even second
    constexpr std::int64_t kSecond = 1'000'000'000;
    struct Case {
        const char* what;
        // Both times are offsets in nanoseconds from T. With disk 0 and installed 500000000, the
        // disk stamp has no fraction, so both count as second T and the file is replaced.
        std::int64_t disk;
        std::int64_t installed;
        // Equal stamps replace the file; only a strictly newer installed copy is kept.
        bool replaced;
    } cases[] = {
        { "same stamp", 0, 0, true },
        { "installed one second later", 0, kSecond, false },
        { "installed one second earlier", 0, -kSecond, true },
        { "disk one second later", kSecond, 0, true },
        { "installed two seconds later", 0, 2 * kSecond, false },
        { "installed later within the disk's whole second", 0, kSecond / 2, true },
        { "installed later, both to the nanosecond", kSecond / 5 + 1, kSecond * 7 / 10 + 1, false },
    };
    const auto setHostTime = [](const fs::path& p, std::int64_t offset) {
        timespec times[2] {};
        // Leaves the access time as it is; only the modification time matters here.
        times[0].tv_nsec = UTIME_OMIT;
        // Division truncates toward zero, so a negative remainder takes one more second off. An
        // offset of -500000000 gives T - 1 with 500000000 nanoseconds, since tv_nsec may not be
        // negative.
        times[1].tv_sec = static_cast<time_t>(T + offset / kSecond - (offset % kSecond < 0));
        times[1].tv_nsec = static_cast<long>((offset % kSecond + kSecond) % kSecond);
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeDisks({ { { "SETUP.LST", Lst("[FileList]\r\n[WinFiles]\r\nSHARED.DAT=%S\r\n") },
            { "SHARED.DAT", "the disk's copy of the shared file" } } });
        fs::remove_all(drives.Host('C') / "APP");
        // The file has to be written before its time is set, because writing would stamp it with
        // the current time.
        drives.Write('C', "WINDOWS/SYSTEM/SHARED.DAT", "installed copy");
        setHostTime(drives.Disk('A', 0) / "SHARED.DAT", c.disk);
        setHostTime(drives.Host('C') / "WINDOWS" / "SYSTEM" / "SHARED.DAT", c.installed);
        ExpectDestination("C:\\APP");
        ui.ExpectBox(mrOk);
        // Keeping the installed copy is not an error: the run ends with the same success box in
        // both kinds of case.
        ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, run.MsgTable[Msg::InstallSucceeded]);
        });
        StartSetup(run, View());
        EXPECT_EQ(ReadHost(drives.Host('C') / "WINDOWS" / "SYSTEM" / "SHARED.DAT"),
            c.replaced ? "the disk's copy of the shared file" : "installed copy");
        NewRun();
    }
}

TEST_F(InstallRun, CopyFailingMidFileKeepsTheInstalledFile)
{
    UseExampleDisks();
    fs::path samples = drives.Host('C') / "VELDEMO" / "SAMPLES";
    fs::create_directories(samples);
    std::ofstream(samples / "SAMPLE1.DAT", std::ios::binary) << "the previous version";
    ExpectDestination("C:\\VELDEMO");
    ui.ExpectBox(mrYes); // the directory exists: use it
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest&) {
        DosNamespace::Instance().InsertDisk('A', 1);
        // SAMPLE1.DAT expands to about 10 KB; the drive fails after 1000 bytes of it.
        drives.FailWritesAfter('C', 1000);
    });
    ui.ExpectBox(mrCancel,
        [&](const MessageBoxRequest& box) { EXPECT_EQ(box.text, run.MsgTable[Msg::CopyFailed]); });
    ui.ExpectBox(mrCancel, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, run.MsgTable[Msg::InstallFailed]);
    });
    StartSetup(run, View());
    // Lifts the write limit again, so it does not outlast the run it was meant for.
    drives.FailWritesAfter('C', std::nullopt);
    EXPECT_EQ(run.RunOutcome, SetupOutcome::InstallError);
    EXPECT_EQ(ReadHost(samples / "SAMPLE1.DAT"), "the previous version");
    // The old contents survive because the partial data never went into SAMPLE1.DAT itself, and
    // the single name shows that the unfinished copy was removed as well.
    EXPECT_EQ(FilesBelow(samples), std::vector<std::string> { "SAMPLE1.DAT" });
}

} // namespace
} // namespace install_test
