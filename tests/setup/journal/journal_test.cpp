// The install journal: a failed run undone leaves every folder as it was, a kept one can be
// uninstalled, and a run killed at any moment is put back by the next run.

#include "platform/progman/program_manager.h"
#include "setup/journal/journal.h"
#include "setup/journal/rollback.h"
#include "setup/journal/uninstall.h"
#include "setup/run/command_line.h"
#include "setup/stages/install_sequence.h"
#include "setup/view/silent_view.h"
#include "tests/setup/install_fixture.h"
#include "tests/setup/journal/journal_run.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace install_test {
namespace {

// Lines of a tree that differ from another, for a readable failure.
std::string Difference(
    const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
    std::string out;
    for (const auto& [path, bytes] : a)
        if (!b.count(path) || b.at(path) != bytes)
            out += "changed or gone: " + path + "\n";
    for (const auto& [path, bytes] : b)
        if (!a.count(path))
            out += "added: " + path + "\n";
    return out;
}

// A stand-in for the example set's task program, first on PATH.
class TaskProgram {
public:
    TaskProgram(const fs::path& bin, bool present)
        : saved_(std::getenv("PATH"))
    {
        fs::create_directories(bin);
        if (present) {
            // The set's read-me shown in xmessage: no desktop viewer for text.
            std::ofstream(bin / "xmessage") << "#!/bin/sh\nexit 0\n";
            std::ofstream(bin / "xdg-mime") << "#!/bin/sh\nexit 1\n";
            for (const char* program : { "xmessage", "xdg-mime" })
                fs::permissions(bin / program, fs::perms::owner_all, fs::perm_options::add);
        }
        // Without the program the task cannot start: nothing else is on the path.
        setenv("PATH", present ? (bin.string() + ":" + saved_).c_str() : bin.c_str(), 1);
    }
    ~TaskProgram() { setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

// Makes the example set's task stage fail (entry 6): the file it checks for before its task is
// on no disk. A task that cannot start does not fail it.
void FailTheTaskStage(const fs::path& firstDisk)
{
    const fs::path list = firstDisk / "SETUP.LST";
    std::ifstream in(list, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string extra = "1=A:NOTES.TX_";
    text.replace(text.find(extra), extra.size(), "1=A:GONE.TX_");
    std::ofstream(list, std::ios::binary | std::ios::trunc) << text;
}

TEST(JournalLine, AnyBytesRoundTrip)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    for (const std::vector<std::string>& fields : std::vector<std::vector<std::string>> {
             { all }, { "", "" }, { "a\tb", "%41", "C:\\DIR WITH BLANKS\\", "\r\n" } }) {
        const JournalEntry entry { LineKind::Ini, fields };
        const std::string line = FormatJournalLine(entry);
        EXPECT_EQ(line.find_first_of("\n\r"), std::string::npos);
        EXPECT_EQ(ParseJournalLine(line), entry);
    }
    // A line torn by a kill, not in the escaped form, or of no known kind, is no entry.
    for (const char* bad : { "", "new\t/a%4", "new\t/a%zz", "new\t/a b", "nex\t/a", "\t/a" })
        EXPECT_FALSE(ParseJournalLine(bad)) << bad;
}

TEST(JournalCommandLine, UninstallListAndKeepPartial)
{
    SetupOptions o = ParseCommandLine({ "--uninstall", "My App" });
    EXPECT_EQ(o.uninstall, "My App");
    EXPECT_TRUE(o.error.empty());
    EXPECT_TRUE(ParseCommandLine({ "--list-installed" }).listInstalled);
    o = ParseCommandLine({ "--silent", "--keep-partial", "/d" });
    EXPECT_TRUE(o.keepPartial && o.error.empty());
    // Only an unattended run has no one to ask; a missing name is an error.
    EXPECT_FALSE(ParseCommandLine({ "--keep-partial" }).error.empty());
    EXPECT_FALSE(ParseCommandLine({ "--uninstall" }).error.empty());
}

// Each way a run can fail after the copy began, undone: nothing of it stays anywhere.
TEST_F(JournalRun, FailedRunUndoneLeavesEveryFolderAsItWas)
{
    enum class Failure { DiskPromptCancelled, DiskFull, IniWriteRefused, TaskStageFailed };
    const struct {
        Failure failure;
        SetupOutcome outcome;
    } cases[] = {
        { Failure::DiskPromptCancelled, SetupOutcome::InstallError },
        { Failure::DiskFull, SetupOutcome::InstallError },
        { Failure::IniWriteRefused, SetupOutcome::InstallError },
        { Failure::TaskStageFailed, SetupOutcome::TaskError },
    };
    UseExampleDisks();
    // A WIN.INI and an alias store of others, which the undo must give back byte for byte.
    drives.Write('C', "WINDOWS/WIN.INI", "[Intl]\r\nsLanguage=ENG\r\n\r\n[Other]\r\nA=1\r\n");
    drives.Write('C', "WINDOWS/SYSTEM/IDAPI.INI", "[THEIRS]\r\nDRIVER=STANDARD\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        NewRun();
        DosNamespace::Instance().InsertDisk('A', 0);
        if (c.failure == Failure::DiskPromptCancelled)
            fs::rename(drives.Disk('A', 1), drives.Base() / "away");
        if (c.failure == Failure::IniWriteRefused) {
            fs::remove(drives.Host('C') / "WINDOWS" / "WIN.INI");
            fs::create_directory(drives.Host('C') / "WINDOWS" / "WIN.INI");
        }
        const TaskProgram task(drives.Base() / "bin", true);
        const std::string list = ReadHost(drives.Disk('A', 0) / "SETUP.LST");
        if (c.failure == Failure::TaskStageFailed)
            FailTheTaskStage(drives.Disk('A', 0));
        const auto before = Everything();
        if (c.failure == Failure::DiskFull)
            drives.FailWritesAfter('C', 3000);
        const std::string log = RunSilently();
        drives.FailWritesAfter('C', std::nullopt);
        EXPECT_EQ(run.RunOutcome, c.outcome) << log;
        EXPECT_EQ(Difference(before, Everything()), "") << log;
        EXPECT_TRUE(FindInstalls().empty());
        if (c.failure == Failure::DiskPromptCancelled)
            fs::rename(drives.Base() / "away", drives.Disk('A', 1));
        std::ofstream(drives.Disk('A', 0) / "SETUP.LST", std::ios::binary) << list;
        if (c.failure == Failure::IniWriteRefused) {
            fs::remove(drives.Host('C') / "WINDOWS" / "WIN.INI");
            drives.Write(
                'C', "WINDOWS/WIN.INI", "[Intl]\r\nsLanguage=ENG\r\n\r\n[Other]\r\nA=1\r\n");
        }
    }
}

// A C: that is a person's own empty folder holds no WINDOWS\SYSTEM: the install makes the
// Windows folders for the files that go there, and the undo of a failed run or the uninstall
// takes them away again, leaving the drive empty as it was.
TEST_F(JournalRun, WindowsFoldersMadeWhereMissingAndRemovedAgain)
{
    for (const bool taskFails : { false, true }) {
        SCOPED_TRACE(taskFails ? "failed and undone" : "installed, then uninstalled");
        UseExampleDisks();
        NewRun();
        fs::remove_all(drives.Host('C') / "WINDOWS");
        const TaskProgram task(drives.Base() / "bin", true);
        const std::string list = ReadHost(drives.Disk('A', 0) / "SETUP.LST");
        if (taskFails)
            FailTheTaskStage(drives.Disk('A', 0));
        const auto before = Everything();
        const std::string log = RunSilently();
        if (taskFails) {
            EXPECT_EQ(run.RunOutcome, SetupOutcome::TaskError) << log;
        } else {
            ASSERT_EQ(run.RunOutcome, SetupOutcome::Success) << log;
            EXPECT_TRUE(
                fs::is_regular_file(drives.Host('C') / "WINDOWS" / "SYSTEM" / "VELSHR.DAT"));
            std::ostringstream report;
            EXPECT_EQ(UninstallApplication("Velmora Demo", false, report), 0) << report.str();
        }
        EXPECT_EQ(Difference(before, Everything()), "") << log;
        EXPECT_TRUE(fs::is_empty(drives.Host('C')));
        EXPECT_TRUE(FindInstalls().empty());
        std::ofstream(drives.Disk('A', 0) / "SETUP.LST", std::ios::binary) << list;
    }
}

// A task that cannot start (no viewer for the read-me here) is reported; the install stands,
// unattended too, and says so in its exit status.
TEST_F(JournalRun, ATaskThatCannotStartLeavesTheInstallInPlace)
{
    UseExampleDisks();
    const TaskProgram task(drives.Base() / "empty-bin", false);
    const std::string log = RunSilently();
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success) << log;
    EXPECT_EQ(ExitStatus(run), kExitTaskNotStarted);
    EXPECT_NE(log.find("] External task spawn failed! Error: 2 -> OK\n"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(drives.Host('C') / "VELDEMO" / "README.TXT"));
    ASSERT_EQ(FindInstalls().size(), 1u);
    EXPECT_TRUE(FindInstalls().front().finished);
}

TEST_F(JournalRun, KeptFailureIsListedAndUninstalled)
{
    UseExampleDisks();
    const TaskProgram task(drives.Base() / "bin", true);
    FailTheTaskStage(drives.Disk('A', 0));
    const auto before = Everything();
    SetUndoPolicy(UndoPolicy::Keep);
    RunSilently();
    ASSERT_EQ(run.RunOutcome, SetupOutcome::TaskError);
    EXPECT_TRUE(fs::exists(drives.Host('C') / "VELDEMO" / "README.TXT"));
    std::ostringstream list;
    ListInstalled(list);
    EXPECT_EQ(list.str(), "Velmora Demo\tC:\\VELDEMO\n");

    std::ostringstream report;
    EXPECT_EQ(UninstallApplication("VELMORA DEMO", false, report), 0);
    EXPECT_EQ(Difference(before, Everything()), "") << report.str();
    EXPECT_EQ(UninstallApplication("Velmora Demo", false, report), 1);
}

// Two applications share a library in the system folder: it stays while either is installed,
// whichever goes first, and the last one out takes it away.
TEST_F(JournalRun, SharedFileStaysUntilTheLastUserGoes)
{
    const auto installApp = [this](const std::string& name) {
        MakeDisks({ { { "SETUP.LST",
                          "[Options]\r\nAppname=" + name + "\r\nDefaultDir=C:\\" + name
                              + "\r\n[FileList]\r\n" + name
                              + ".EXE=\r\n[WinFiles]\r\nSHARED.DLL=%S\r\n" },
            { name + ".EXE", "program " + name }, { "SHARED.DLL", "the shared library" } } });
        NewRun();
        std::ostringstream log;
        SilentView silent(log, std::nullopt);
        UiService* previous = SetUiService(&silent);
        StartSetup(run, silent);
        SetUiService(previous);
        ASSERT_EQ(run.RunOutcome, SetupOutcome::Success) << log.str();
    };
    const fs::path shared = drives.Host('C') / "WINDOWS" / "SYSTEM" / "SHARED.DLL";
    const struct {
        const char* first;
        const char* last;
        const char* why; // what the first uninstall says of the library
    } cases[] = {
        { "ONE", "TWO", " (used by TWO)" },
        { "TWO", "ONE", " (there before the install)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        installApp("ONE");
        installApp("TWO");
        std::ostringstream report;
        EXPECT_EQ(UninstallApplication(c.first, false, report), 0);
        EXPECT_NE(report.str().find("left: " + shared.string() + c.why + "\n"), std::string::npos)
            << report.str();
        EXPECT_EQ(ReadHost(shared), "the shared library");
        std::ostringstream list;
        ListInstalled(list);
        EXPECT_EQ(list.str(), std::string(c.last) + "\tC:\\" + c.last + "\n");

        EXPECT_EQ(UninstallApplication(c.last, false, report), 0);
        EXPECT_FALSE(fs::exists(shared)) << report.str();
        EXPECT_TRUE(FindInstalls().empty());
    }
}

// One application installed twice, into two folders or twice into one: whichever install goes
// first, the menu group and its items (which the second install found there and rewrote)
// stay for the other, and the last one out leaves nothing of either.
TEST_F(JournalRun, MenuGoesWithTheLastOfTwoInstallsOfOneApplication)
{
    const struct {
        const char* second; // the first goes into C:\VELDEMO
        const char* firstOut;
        bool earlierJournal = false; // as an earlier version wrote it: the group only touched
    } cases[] = {
        { "C:\\VELDEMO2", "C:\\VELDEMO" },
        { "C:\\VELDEMO2", "C:\\VELDEMO2" },
        { "C:\\VELDEMO", "C:\\VELDEMO" },
        { "C:\\VELDEMO", "C:\\VELDEMO", true },
    };
    UseExampleDisks();
    const TaskProgram task(drives.Base() / "bin", true);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.second) + ", first out " + c.firstOut);
        const auto before = Everything();
        for (const char* destination : { "C:\\VELDEMO", c.second }) {
            DosNamespace::Instance().InsertDisk('A', 0);
            NewRun();
            const std::string log = RunSilently(destination);
            ASSERT_EQ(run.RunOutcome, SetupOutcome::Success) << log;
        }
        const std::vector<fs::path> items = ProgramManager::ItemsOf("Velmora Demo");
        ASSERT_EQ(items.size(), 3u);
        if (c.earlierJournal) {
            const fs::path journal = FindInstalls().front().journal;
            std::istringstream lines(ReadHost(journal));
            std::string text;
            int runs = 0;
            for (std::string line; std::getline(lines, line);) {
                runs += line.starts_with("run\t") ? 1 : 0;
                const bool menu = line.find("/data/applications/") != std::string::npos
                    || line.find("/data/desktop-directories/") != std::string::npos
                    || line.find("/applications-merged/") != std::string::npos;
                if (runs == 2 && menu && line.starts_with("done\t"))
                    continue;
                if (runs == 2 && menu && line.starts_with("old\t"))
                    line = "touch-" + line;
                text += line + "\n";
            }
            ASSERT_NE(text.find("\ntouch-old\t"), std::string::npos) << text;
            std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
            fs::remove(journal.parent_path().parent_path() / "index.txt");
        }
        std::string report;
        for (int round = 0; round < 2; ++round) {
            const std::vector<InstallRecord> installs = FindInstalls("Velmora Demo");
            if (installs.empty())
                break;
            const auto out = std::find_if(installs.begin(), installs.end(),
                [&](const InstallRecord& r) { return round == 1 || r.destination == c.firstOut; });
            ASSERT_NE(out, installs.end());
            const UninstallReport one = UninstallByJournal(out->journal);
            EXPECT_FALSE(one.failed);
            for (const std::string& left : one.left)
                report += "round " + std::to_string(round) + " left: " + left + "\n";
            // While one install stays, its menu stays whole.
            if (round == 0 && std::string(c.second) != "C:\\VELDEMO") {
                EXPECT_EQ(ProgramManager::ItemsOf("Velmora Demo"), items) << report;
            }
        }
        EXPECT_EQ(Difference(before, Everything()), "") << report;
        EXPECT_TRUE(FindInstalls().empty());
    }
}

// A menu item the user edited stays, and so does its group, which would otherwise leave it
// outside any menu.
TEST_F(JournalRun, GroupStaysWhileItHoldsAKeptItem)
{
    UseExampleDisks();
    const TaskProgram task(drives.Base() / "bin", true);
    RunSilently();
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success);
    fs::path edited;
    for (const fs::path& item : ProgramManager::ItemsOf("Velmora Demo"))
        if (ReadHost(item).find("Name=Velmora Demo Help\n") != std::string::npos)
            edited = item;
    ASSERT_FALSE(edited.empty());
    std::ofstream(edited, std::ios::app) << "Comment=mine\n";

    std::ostringstream report;
    EXPECT_EQ(UninstallApplication("Velmora Demo", false, report), 0);
    EXPECT_NE(report.str().find("left: " + edited.string() + " (changed since the install)"),
        std::string::npos)
        << report.str();
    for (const fs::path& file : { ProgramManager::DirectoryEntryOf("Velmora Demo"),
             ProgramManager::MenuFileOf("Velmora Demo") }) {
        EXPECT_TRUE(fs::exists(file)) << file;
        EXPECT_NE(report.str().find("left: " + file.string() + " (its group holds an item"),
            std::string::npos)
            << report.str();
    }
    EXPECT_EQ(ProgramManager::ItemsOf("Velmora Demo"), std::vector<fs::path> { edited });
}

// Links in the way: an INI file and an installed file that are links, and a folder of the
// destination that is a link. The writes go where the links lead and the journal records the
// real files, so the undo puts back their bytes and the links stay; the uninstall takes away
// what was installed through the folder link and leaves the link.
TEST_F(JournalRun, LinksStayAndTheFilesTheyLeadToAreRestored)
{
    for (const bool taskRuns : { false, true }) {
        SCOPED_TRACE(taskRuns ? "installed, then uninstalled" : "failed and undone");
        UseExampleDisks();
        const fs::path real = drives.Base() / (taskRuns ? "real2" : "real1");
        fs::create_directories(real / "samples");
        const std::string winIni = "[Intl]\r\nsLanguage=ENG\r\n";
        std::ofstream(real / "win.ini", std::ios::binary) << winIni;
        std::ofstream(real / "readme.txt", std::ios::binary) << "my own read-me";
        const fs::path c = drives.Host('C');
        fs::remove(c / "WINDOWS" / "WIN.INI");
        fs::create_symlink(real / "win.ini", c / "WINDOWS" / "WIN.INI");
        fs::create_directories(c / "VELDEMO");
        // An installed file that is a link: the copy's own writer writes through it.
        fs::create_symlink(real / "readme.txt", c / "VELDEMO" / "README.TXT");
        fs::create_directory_symlink(real / "samples", c / "VELDEMO" / "SAMPLES");
        const TaskProgram task(drives.Base() / "bin", true);
        if (!taskRuns)
            FailTheTaskStage(drives.Disk('A', 0));
        NewRun();
        const std::string log = RunSilently();
        ASSERT_EQ(run.RunOutcome, taskRuns ? SetupOutcome::Success : SetupOutcome::TaskError)
            << log;
        if (taskRuns) {
            EXPECT_FALSE(fs::is_empty(real / "samples")) << "installed through the folder link";
            EXPECT_EQ(fs::read_symlink(c / "VELDEMO" / "README.TXT"), real / "readme.txt");
            EXPECT_NE(ReadHost(real / "readme.txt"), "my own read-me") << "installed through it";
            std::ostringstream report;
            ASSERT_EQ(UninstallApplication("Velmora Demo", false, report), 0);
            // A file there before the install is left, as it is without a link.
            EXPECT_TRUE(fs::is_regular_file(real / "readme.txt"));
        }
        EXPECT_EQ(fs::read_symlink(c / "VELDEMO" / "README.TXT"), real / "readme.txt");
        EXPECT_EQ(fs::read_symlink(c / "WINDOWS" / "WIN.INI"), real / "win.ini");
        EXPECT_EQ(fs::read_symlink(c / "VELDEMO" / "SAMPLES"), real / "samples");
        if (!taskRuns) {
            // The undo puts back every byte; an uninstall leaves what was there before.
            EXPECT_EQ(ReadHost(real / "win.ini"), winIni);
            EXPECT_EQ(ReadHost(real / "readme.txt"), "my own read-me");
        }
        EXPECT_TRUE(fs::is_empty(real / "samples"));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(real))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string> { "readme.txt", "samples", "win.ini" }))
            << "no temporary file beside the real files";
        fs::remove(c / "WINDOWS" / "WIN.INI");
        fs::remove_all(c / "VELDEMO");
        drives.Write('C', "WINDOWS/WIN.INI", "");
    }
}

// A run that ends before its copy installed nothing: it is not listed, and a later run's
// install is what uninstall sees. The folder it made stays, as it always did.
TEST_F(JournalRun, RunEndedBeforeTheCopyIsNotListed)
{
    UseExampleDisks();
    const struct {
        const char* name;
        bool atReadyBox; // else at the destination dialog
    } cases[]
        = { { "cancelled at the ready box", true }, { "cancelled at the destination", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.atReadyBox) {
            ExpectDestination("C:\\VELDEMO");
            ui.ExpectBox(mrCancel);
        } else {
            ui.ExpectModal([](QDialog&) { return mrCancel; });
        }
        StartSetup(run, View());
        EXPECT_EQ(run.RunOutcome, SetupOutcome::Cancelled);
        std::ostringstream list;
        ListInstalled(list);
        EXPECT_EQ(list.str(), "");
        EXPECT_TRUE(FindInstalls("Velmora Demo").empty());
        EXPECT_EQ(UninstallApplication("Velmora Demo", false, list), 1);
        NewRun();
    }
    EXPECT_TRUE(fs::is_directory(drives.Host('C') / "VELDEMO"));
}

// After a successful run the application's group has its uninstall item, and the uninstall
// takes everything away except a file the user changed, which it lists.
TEST_F(JournalRun, UninstallKeepsAndListsWhatTheUserChanged)
{
    UseExampleDisks();
    // Others' entries in both shared files stay as they were, to the last line end.
    drives.Write('C', "WINDOWS/WIN.INI", "[Intl]\r\nsLanguage=ENG\r\n\r\n[Other]\r\nA=1\r\n");
    drives.Write('C', "WINDOWS/SYSTEM/IDAPI.INI", "[THEIRS]\r\nDRIVER=STANDARD\r\n");
    const TaskProgram task(drives.Base() / "bin", true);
    const auto before = Everything();
    RunSilently();
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success);
    bool hasUninstallItem = false;
    for (const fs::path& item : ProgramManager::ItemsOf("Velmora Demo"))
        hasUninstallItem
            |= ReadHost(item).find("Name=Uninstall Velmora Demo\n") != std::string::npos
            && ReadHost(item).find(" --uninstall \"Velmora Demo\"") != std::string::npos;
    EXPECT_TRUE(hasUninstallItem);

    const fs::path readme = drives.Host('C') / "VELDEMO" / "README.TXT";
    std::ofstream(readme, std::ios::app) << "my notes\n";
    const std::string changed = ReadHost(readme);

    std::ostringstream report;
    EXPECT_EQ(UninstallApplication("Velmora Demo", false, report), 0);
    EXPECT_NE(report.str().find("left: " + readme.string() + " (changed since the install)\n"),
        std::string::npos)
        << report.str();
    EXPECT_NE(report.str().find("left: " + readme.parent_path().string() + "/"), std::string::npos)
        << report.str();

    auto after = Everything();
    EXPECT_EQ(after["drives/C/VELDEMO/README.TXT"], changed);
    after.erase("drives/C/VELDEMO/README.TXT");
    after.erase("drives/C/VELDEMO");
    EXPECT_EQ(Difference(before, after), "") << report.str();
}

// A one-disk set whose task stage fails (its file is on no disk, Ignore at the prompt): the run
// ends with entry 6 after the copy.
class AskedRun : public JournalRun {
protected:
    void MakeFailingSet()
    {
        MakeDisks({ { { "SETUP.LST",
                          "[Options]\r\nAppname=Tiny\r\nDefaultDir=C:\\TINY\r\n"
                          "SpawnTasks=True\r\n[FileList]\r\nAPP.TXT=\r\n"
                          "[Tasks]\r\n1=no-such-program-anywhere\r\n"
                          "[ExtraFiles]\r\n1=A:GONE.TXT\r\n" },
            { "APP.TXT", "the application" } } });
        SetUndoPolicy(UndoPolicy::Ask);
    }

    // Destination, ready, the disk prompt, the closing box, then the undo question.
    void ExpectFailedRun(int undoAnswer)
    {
        ExpectDestination("C:\\TINY");
        ui.ExpectBox(mrOk);
        ui.ExpectBox(mrIgnore);
        ui.ExpectBox(mrOk);
        ui.ExpectBox(undoAnswer, [this](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, UndoText(UndoMsg::UndoFailedRun, kEnglishBase));
            EXPECT_EQ(box.buttons, (std::set { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }));
            // Closed from its frame, the question gives its safe default: undo.
            EXPECT_EQ(box.closeAnswer, TMsgDlgBtn::mbYes);
        });
    }
};

TEST_F(AskedRun, PersonAnswersOnceYesUndoesNoKeeps)
{
    MakeFailingSet();
    const auto before = Everything();
    ExpectFailedRun(mrYes);
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::TaskError);
    EXPECT_EQ(Difference(before, Everything()), "");

    NewRun();
    ExpectFailedRun(mrNo);
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::TaskError);
    EXPECT_EQ(ReadHost(drives.Host('C') / "TINY" / "APP.TXT"), "the application");
    ASSERT_EQ(FindInstalls("tiny").size(), 1u);
    EXPECT_TRUE(FindInstalls("tiny").front().finished);
}

// A journal whose last run has no end and no holder is a killed run: the next run asks first.
TEST_F(AskedRun, KilledRunIsOfferedToThePersonBeforeTheInstall)
{
    MakeFailingSet();
    const auto before = Everything();
    ExpectFailedRun(mrNo);
    StartSetup(run, View());
    const fs::path journal = FindInstalls("Tiny").front().journal;
    std::string lines = ReadHost(journal);
    lines.erase(lines.rfind("end\t"));
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << lines;
    ASSERT_TRUE(FindInstalls("Tiny").front().interrupted);

    NewRun();
    ui.ExpectBox(mrYes, [](const MessageBoxRequest& box) {
        EXPECT_EQ(
            box.text, FillMessage(UndoText(UndoMsg::UndoKilledRun, kEnglishBase), "Tiny", ""));
    });
    ui.ExpectModal([](QDialog&) { return mrCancel; });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Cancelled);
    EXPECT_EQ(Difference(before, Everything()), "");
}

// Stripped of its end, a journal still locked is a run in progress: the uninstall leaves it.
TEST_F(AskedRun, UninstallLeavesAnInstallThatIsRunning)
{
    MakeFailingSet();
    ExpectFailedRun(mrNo);
    StartSetup(run, View());
    const fs::path journal = FindInstalls("Tiny").front().journal;
    std::string lines = ReadHost(journal);
    lines.erase(lines.rfind("end\t"));
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << lines;
    const int held = open(journal.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    std::ostringstream report;
    // Nothing was removed: the uninstall says so in its status.
    EXPECT_EQ(UninstallApplication("Tiny", false, report), 2);
    close(held);
    EXPECT_EQ(report.str(), "left: C:\\TINY (an install into it is running)\n");
    EXPECT_TRUE(fs::exists(drives.Host('C') / "TINY" / "APP.TXT"));
    EXPECT_TRUE(fs::exists(journal));
}

// Killed at random moments, each run is undone by the next one, which then installs; the
// uninstall after it leaves nothing behind.
TEST_F(JournalRun, RunKilledAnywhereIsRecoveredByTheNext)
{
    const TaskProgram task(drives.Base() / "bin", true);
    const TempFolder logs("journal-runs");
    const fs::path log = logs / "runs.log";
    const std::string program = SetupProgram().string();
    const std::string disks = (ExampleDisks() / "DISK1").string();
    const std::vector<std::string> install { program, disks, "--silent", "--dir", "C:\\VELDEMO" };
    const auto before = Everything();

    // The first run measures how long a run takes, and when its journal opens.
    const fs::path journal = InstallFolderOf("Velmora Demo", "C:\\VELDEMO") / "journal.txt";
    using Clock = std::chrono::steady_clock;
    const auto journalOpens = [&journal](Clock::time_point from) {
        while (!fs::exists(journal) && Clock::now() - from < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return Clock::now() - from;
    };
    const auto started = Clock::now();
    const pid_t first = Start(install, log);
    const auto opened = journalOpens(started);
    ASSERT_EQ(Wait(first), 0) << ReadHost(log);
    const auto took = Clock::now() - started;
    ASSERT_EQ(Wait(Start({ program, "--uninstall", "Velmora Demo", "--silent" }, log)), 0);

    const auto us = [](Clock::duration d) {
        return std::max<long long>(
            1, std::chrono::duration_cast<std::chrono::microseconds>(d).count());
    };
    std::mt19937 random(16);
    std::uniform_int_distribution<long long> anyMoment(0, us(took));
    std::uniform_int_distribution<long long> installing(0, us(took - opened));
    int interrupted = 0;
    const auto killAt = [&](long long at, bool afterJournal) {
        SCOPED_TRACE("killed " + std::to_string(at) + " us after "
            + (afterJournal ? "the journal opened" : "the start"));
        const auto start = Clock::now();
        const pid_t pid = Start(install, log);
        ASSERT_GT(pid, 0);
        if (afterJournal)
            journalOpens(start);
        std::this_thread::sleep_for(std::chrono::microseconds(at));
        kill(pid, SIGKILL);
        Wait(pid);
        for (const InstallRecord& found : FindInstalls())
            interrupted += found.interrupted ? 1 : 0;
        ASSERT_EQ(Wait(Start(install, log)), 0) << ReadHost(log);
        ASSERT_EQ(Wait(Start({ program, "--uninstall", "Velmora Demo", "--silent" }, log)), 0);
        ASSERT_EQ(Difference(before, Everything()), "") << ReadHost(log);
    };
    for (int i = 0; i < 20 && !HasFatalFailure(); ++i) {
        // Half the kills land anywhere, start-up included; the others once the journal is
        // open, whatever share of the run start-up takes on a loaded machine.
        const bool afterJournal = i % 2 == 1;
        killAt(afterJournal ? installing(random) : anyMoment(random), afterJournal);
    }
    // The first run, which sets the range, may have been slow on a loaded machine and every
    // kill have come after its run ended: kills sooner after the journal opens, until one lands
    // in the middle of a run.
    for (long long range = us(took - opened) / 2;
         interrupted == 0 && range > 0 && !HasFatalFailure(); range /= 2)
        killAt(std::uniform_int_distribution<long long>(0, range)(random), true);
    EXPECT_GT(interrupted, 0);
}

} // namespace
} // namespace install_test
