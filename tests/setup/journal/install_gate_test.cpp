// The gate: what an install may change, refused changes in whole runs, and uninstalls that
// remove only what the install wrote, count every user of a shared file or key and keep a
// journal of what they could not remove.

#include "platform/dos/content_hash.h"
#include "platform/dos/dos_namespace.h"
#include "setup/journal/install_gate.h"
#include "setup/journal/journal.h"
#include "setup/journal/uninstall.h"
#include "setup/stages/install_sequence.h"
#include "setup/view/silent_view.h"
#include "tests/setup/journal/journal_run.h"
#include "tests/setup/stages/ini_data_builder.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <unistd.h>

namespace install_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(InstallGate, WhatAnInstallMayChange)
{
    TempDrives drives;
    drives.Map('C');
    drives.Map('D');
    drives.Map('E', DRIVE_CDROM);
    drives.Map('N', DRIVE_REMOTE);
    drives.MapRemovableSet('A', { "DISK1" });
    const std::string longest = "C:\\" + std::string(kLongestTarget - 3, 'L');
    const struct {
        std::string name;
        bool allowed;
    } cases[] = {
        { "C:\\APP\\APP.EXE", true },
        { "D:\\DATA\\X.DAT", true }, // fixed in the person's own map
        { "C:\\APP\\..\\OTHER\\X", true }, // stays on its drive
        { longest, true },
        { longest + "X", false }, // never cut into another name
        { "C:\\..\\X", false }, // climbs out of its drive
        { "C:\\WINDOWS\\..\\..\\..\\etc\\passwd", false },
        { "A:\\SETUP.LST", false }, // the distribution disk
        { "A:MYAPP", false },
        { "E:\\X", false },
        { "N:\\X", false },
    };
    const ChangeScope scope = ChangeScope::Current();
    for (const auto& c : cases)
        EXPECT_EQ(!scope.RefusalOf(c.name), c.allowed) << c.name;

    // Host paths a journal names: inside a drive or a menu folder, or reached through a link
    // of the person's from inside one.
    const fs::path outside = drives.Base() / "home" / ".bashrc";
    fs::create_directories(outside.parent_path());
    std::ofstream(outside) << "mine";
    fs::create_symlink(outside, drives.Host('C') / "LINKED.TXT");
    const struct {
        fs::path host;
        std::string dos;
        bool allowed;
    } hosts[] = {
        { drives.Host('C') / "APP" / "APP.EXE", "", true },
        { outside, "", false },
        { outside, "C:\\LINKED.TXT", true },
        { outside, "C:\\APP.EXE", false }, // a DOS name that does not lead there
        { drives.Host('C') / ".." / "home" / ".bashrc", "", false },
        { drives.Host('E') / "X", "", false },
        { "relative/x", "", false },
    };
    for (const auto& h : hosts)
        EXPECT_EQ(!scope.RefusalOfHost(h.host, h.dos), h.allowed) << h.host << " " << h.dos;
}

// Without a map file the default adds the host root as Z: for browsing; nothing of it may be
// changed, while the default C: may.
TEST(InstallGate, TheHostRootOfTheDefaultMapIsNotChanged)
{
    TempDrives drives;
    // No map file at all (TempDrives puts the environment back).
    setenv("VELMORA_DRIVE_MAP", (drives.Base() / "none.ini").c_str(), 1);
    DosNamespace::Instance().Reload();
    ASSERT_TRUE(DosNamespace::Instance().IsDefaultHostRoot('Z'));
    const ChangeScope scope = ChangeScope::Current();
    EXPECT_FALSE(scope.RefusalOf("C:\\APP\\X"));
    ASSERT_TRUE(scope.RefusalOf("Z:\\etc\\profile"));
    EXPECT_THAT(*scope.RefusalOf("Z:\\etc\\profile"), HasSubstr("host's root"));
    EXPECT_TRUE(scope.RefusalOfHost("/etc/profile"));
}

class GateRun : public JournalRun {
protected:
    // A one-disk set of `list` and files, run unattended to its end; the log.
    std::string Install(const std::string& list, std::map<std::string, std::string> files = {},
        const std::string& dir = "C:\\APP")
    {
        files["SETUP.LST"] = list;
        MakeDisks({ files });
        NewRun();
        return RunSilently(dir);
    }
    static std::string List(const std::string& app, const std::string& rest)
    {
        return "[Options]\r\nAppname=" + app + "\r\nDefaultDir=C:\\" + app + "\r\n" + rest;
    }
    std::string Uninstall(const std::string& app, int status = 0)
    {
        std::ostringstream report;
        EXPECT_EQ(UninstallApplication(app, false, report), status) << report.str();
        return report.str();
    }
};

// The person turns down a destination that exists and chooses another: the journal is the
// one of the destination installed to.
TEST_F(GateRun, TheJournalIsTheDestinationFinallyChosen)
{
    MakeDisks({ { { "SETUP.LST", List("APP", "[FileList]\r\nAPP.EXE=\r\n") },
        { "APP.EXE", "program" } } });
    fs::create_directories(drives.Host('C') / "FIRST");
    ui.ExpectModal([](QDialog& form) {
        auto& d = static_cast<TfrmDirSelect&>(form);
        d.FormShow();
        d.edtDestDir->SetText("C:\\FIRST");
        d.btnOKClick(); // it exists: No
        d.edtDestDir->SetText("C:\\SECOND");
        d.btnOKClick();
        return d.result() == mrOk ? mrOk : mrCancel;
    });
    ui.ExpectBox(mrNo);
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrOk);
    StartSetup(run, View());
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success);
    std::ostringstream list;
    ListInstalled(list);
    EXPECT_EQ(list.str(), "APP\tC:\\SECOND\n");
    Uninstall("APP");
    EXPECT_TRUE(fs::is_directory(drives.Host('C') / "FIRST"));
    EXPECT_FALSE(fs::exists(drives.Host('C') / "SECOND"));
}

// A rewrite of the journal killed before its rename leaves its temporary file: the next run
// into the same destination removes it.
TEST_F(GateRun, TemporaryFileOfAKilledJournalRewriteIsRemoved)
{
    const fs::path folder = InstallFolderOf("APP", "C:\\APP");
    fs::create_directories(folder);
    std::ofstream(folder / "journal.txt.~tmp0a1b2c3d") << "half a journal";
    Install(List("APP", "[FileList]\r\nAPP.EXE=\r\n"), { { "APP.EXE", "program" } });
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success);
    EXPECT_FALSE(fs::exists(folder / "journal.txt.~tmp0a1b2c3d"));
    Uninstall("APP");
    EXPECT_FALSE(fs::exists(folder));
}

// Lists that aim outside the drives an install may change: the target is refused with a
// box naming it and a log line, nothing is written there, and the run fails as for a file
// that could not be written (its changes undone).
TEST_F(GateRun, TargetsOutsideTheScopeAreRefused)
{
    drives.Map('E', DRIVE_CDROM);
    const std::string deep = "C:\\" + std::string(200, 'D') + "\\" + std::string(60, 'E');
    const struct {
        const char* what;
        std::string list;
        std::string refused; // the target the box names
        std::string iniDat;
    } cases[] = {
        { "a Windows file on the distribution disk", "[WinFiles]\r\nX.TXT=A:\\\r\n", "A:\\X.TXT",
            "" },
        { "a Windows file on a CD", "[WinFiles]\r\nX.TXT=E:\\\r\n", "E:\\X.TXT", "" },
        { "a folder that climbs out of C:", "[WinFiles]\r\nX.TXT=%W\\..\\..\\..\\..\r\n",
            "C:\\WINDOWS\\..\\..\\..\\..\\X.TXT", "" },
        { "two names longer than 255 characters",
            "[WinFiles]\r\nX.TXT=" + deep + "\r\nY.TXT=" + deep + "\r\n", deep + "\\X.TXT", "" },
        { "an INI file on a CD", "IniFiles=True\r\n", "E:\\X.INI",
            Count(1) + Str("E:\\X.INI") + Count(1) + Str("[S]") + Count(1) + Str("k=v") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> files { { "APP.EXE", "program" }, { "X.TXT", "x" },
            { "Y.TXT", "y" } };
        if (!c.iniDat.empty())
            files["ini.dat"] = c.iniDat;
        const std::string options = c.iniDat.empty() ? "" : c.list;
        const std::string sections = c.iniDat.empty() ? c.list : "";
        files["SETUP.LST"]
            = "[Options]\r\nAppname=APP\r\n" + options + "[FileList]\r\nAPP.EXE=\r\n" + sections;
        MakeDisks({ files });
        const auto before = Everything();
        NewRun();
        const std::string log = RunSilently("C:\\APP");
        EXPECT_EQ(run.RunOutcome, SetupOutcome::InstallError) << log;
        // The box names the target (cut, as every box text is, at 255 characters).
        EXPECT_THAT(log, HasSubstr("] Setup may not change " + c.refused.substr(0, 60)));
        EXPECT_FALSE(fs::exists(drives.Host('E') / "X.INI"));
        EXPECT_TRUE(FindInstalls().empty()) << log;
        auto after = Everything();
        after.erase("drives/C/APP"); // the destination folder stays, as it always did
        EXPECT_EQ(after, before) << log;
        fs::remove_all(drives.Host('C') / "APP");
    }
}

// A destination without a drive letter is on the distribution disk: refused, asked again in
// a window, given up unattended.
TEST_F(GateRun, DestinationMustBeOnAFixedDrive)
{
    const std::string log
        = Install(List("APP", "[FileList]\r\nAPP.EXE=\r\n"), { { "APP.EXE", "program" } }, "MYAPP");
    EXPECT_EQ(run.RunOutcome, SetupOutcome::DestinationError) << log;
    EXPECT_THAT(log, HasSubstr("[warning] Setup may not change MYAPP: drive A: is not a fixed"));
    EXPECT_FALSE(fs::exists(drives.Disk('A', 0) / "MYAPP"));
}

// TWO keeps the SHARED.DLL that ONE installed (its own copy is older): it uses it all the
// same, so the library stays until the last of them goes.
TEST_F(GateRun, SharedFileKeptAsInstalledCountsItsUser)
{
    const fs::path shared = drives.Host('C') / "WINDOWS" / "SYSTEM" / "SHARED.DLL";
    const auto installApp = [this](const std::string& name, bool older) {
        MakeDisks(
            { { { "SETUP.LST",
                    List(name,
                        "[FileList]\r\n" + name + ".EXE=\r\n[WinFiles]\r\nSHARED.DLL=%S\r\n") },
                { name + ".EXE", "program " + name }, { "SHARED.DLL", "library of " + name } } });
        if (older)
            fs::last_write_time(drives.Disk('A', 0) / "SHARED.DLL",
                fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        NewRun();
        const std::string log = RunSilently("C:\\" + name);
        ASSERT_EQ(run.RunOutcome, SetupOutcome::Success) << log;
    };
    for (const char* first : { "ONE", "TWO" }) {
        SCOPED_TRACE(std::string(first) + " goes first");
        installApp("ONE", false);
        installApp("TWO", true);
        ASSERT_EQ(ReadHost(shared), "library of ONE");
        const std::string second = std::string(first) == "ONE" ? "TWO" : "ONE";
        Uninstall(first);
        EXPECT_EQ(ReadHost(shared), "library of ONE") << "still used by " << second;
        Uninstall(second);
        EXPECT_FALSE(fs::exists(shared));
        EXPECT_TRUE(FindInstalls().empty());
    }
}

// A shared key: ONE writes it, TWO writes over it. Whichever goes first, once both are gone
// the key is as it was before either.
TEST_F(GateRun, SharedIniKeyIsPutBackAsItWasBeforeTheFirst)
{
    const fs::path winIni = drives.Host('C') / "WINDOWS" / "WIN.INI";
    const std::string original = "[Intl]\r\nsLanguage=ENG\r\n";
    const auto installApp = [this](const std::string& name) {
        const std::string dat = Count(1) + Str("WIN.INI") + Count(1) + Str("[Shared]") + Count(1)
            + Str("Users=App " + name);
        Install(List(name, "IniFiles=True\r\n[FileList]\r\n" + name + ".EXE=\r\n"),
            { { name + ".EXE", "program" }, { "ini.dat", dat } }, "C:\\" + name);
        ASSERT_EQ(run.RunOutcome, SetupOutcome::Success);
    };
    for (const bool oneFirst : { true, false }) {
        SCOPED_TRACE(oneFirst ? "ONE goes first" : "TWO goes first");
        std::ofstream(winIni, std::ios::binary | std::ios::trunc) << original;
        installApp("ONE");
        installApp("TWO");
        const std::string first = Uninstall(oneFirst ? "ONE" : "TWO");
        EXPECT_THAT(ReadHost(winIni), HasSubstr(oneFirst ? "Users=App TWO" : "Users=App ONE"));
        if (oneFirst) {
            EXPECT_THAT(first, HasSubstr("[Shared] Users (written since by TWO)"));
        }
        Uninstall(oneFirst ? "TWO" : "ONE");
        EXPECT_EQ(ReadHost(winIni), original);
    }
}

// Uninstall removes only a file whose bytes are those the install wrote, and only inside
// what the gate allows: a file journalled but never written, later saved by the person, and
// a journal line edited to name a file elsewhere, both stay and are reported.
TEST_F(GateRun, UninstallRemovesOnlyWhatTheInstallWrote)
{
    SetUndoPolicy(UndoPolicy::Keep);
    // BAD.EXE cannot be written (a folder has its name): the batch journalled LATER.DAT, the
    // run never wrote it.
    fs::create_directories(drives.Host('C') / "APP" / "BAD.EXE");
    Install(List("APP", "[FileList]\r\nAPP.EXE=\r\nBAD.EXE=\r\nLATER.DAT=\r\n"),
        { { "APP.EXE", "program" }, { "BAD.EXE", "bad" }, { "LATER.DAT", "later" } });
    ASSERT_EQ(run.RunOutcome, SetupOutcome::InstallError);
    const fs::path later = drives.Host('C') / "APP" / "LATER.DAT";
    ASSERT_FALSE(fs::exists(later));
    std::ofstream(later) << "the person's own";

    const fs::path bashrc = drives.Base() / "home" / ".bashrc";
    fs::create_directories(bashrc.parent_path());
    std::ofstream(bashrc) << "export PS1=mine\n";
    const fs::path journal = FindInstalls("APP").front().journal;
    std::ofstream(journal, std::ios::app)
        << FormatJournalLine({ LineKind::New, { bashrc.string() } }) << '\n'
        << FormatJournalLine({ LineKind::Done, { bashrc.string(), ContentHash::OfFile(bashrc) } })
        << '\n';

    const std::string report = Uninstall("APP");
    EXPECT_THAT(report, HasSubstr("left: " + later.string() + " (not written by the install)"));
    EXPECT_THAT(
        report, HasSubstr("left: " + bashrc.string() + " (outside the folders setup may change)"));
    EXPECT_THAT(report, HasSubstr("removed: " + (drives.Host('C') / "APP" / "APP.EXE").string()));
    EXPECT_EQ(ReadHost(later), "the person's own");
    EXPECT_EQ(ReadHost(bashrc), "export PS1=mine\n");
}

// No journal, no install: a journal that cannot be made, or that another setup holds,
// refuses the run before its first change, with a box that says why.
TEST_F(GateRun, NoJournalNoInstall)
{
    enum class Trouble { Unwritable, Held };
    for (const Trouble trouble : { Trouble::Unwritable, Trouble::Held }) {
        SCOPED_TRACE(trouble == Trouble::Held ? "held by another setup" : "cannot be made");
        const fs::path installs = JournalsHome();
        int held = -1;
        if (trouble == Trouble::Unwritable) {
            fs::create_directories(installs.parent_path());
            std::ofstream(installs) << "a file where the journals go";
        } else {
            const fs::path journal = InstallFolderOf("APP", "C:\\APP") / "journal.txt";
            fs::create_directories(journal.parent_path());
            held = open(journal.c_str(), O_RDWR | O_CREAT, 0600);
            ASSERT_EQ(flock(held, LOCK_EX), 0);
        }
        MakeDisks({ { { "SETUP.LST", List("APP", "[FileList]\r\nAPP.EXE=\r\n") },
            { "APP.EXE", "program" } } });
        const auto before = Everything();
        NewRun();
        const std::string log = RunSilently("C:\\APP");
        EXPECT_EQ(run.RunOutcome, SetupOutcome::DestinationError) << log;
        EXPECT_THAT(log,
            HasSubstr(trouble == Trouble::Held ? "Another Setup is installing or removing"
                                               : "Setup cannot keep the record of its changes"));
        EXPECT_EQ(Everything(), before) << "nothing changed, not even the destination folder";
        if (held >= 0)
            close(held);
        fs::remove_all(installs);
    }
}

// An uninstall while another application's install that shares a file is still running:
// that unfinished install is a user of the file, which stays.
TEST_F(GateRun, RunningInstallCountsAsAUserOfItsSharedFiles)
{
    const fs::path shared = drives.Host('C') / "WINDOWS" / "SYSTEM" / "SHARED.DLL";
    Install(List("ONE", "[FileList]\r\nONE.EXE=\r\n[WinFiles]\r\nSHARED.DLL=%S\r\n"),
        { { "ONE.EXE", "program" }, { "SHARED.DLL", "library" } }, "C:\\ONE");
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success);
    // TWO's install has recorded the library and is still at work.
    const fs::path journal = InstallFolderOf("TWO", "C:\\TWO") / "journal.txt";
    fs::create_directories(journal.parent_path());
    std::ofstream(journal) << FormatJournalLine({ LineKind::Magic, { "1" } }) << '\n'
                           << FormatJournalLine({ LineKind::Run, { "1", "TWO", "C:\\TWO" } })
                           << '\n'
                           << FormatJournalLine({ LineKind::Old, { shared.string(), "" } }) << '\n';
    const int held = open(journal.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_THAT(Uninstall("ONE"), HasSubstr("left: " + shared.string() + " (used by TWO)"));
    EXPECT_TRUE(fs::exists(shared));
    close(held);
}

} // namespace
} // namespace install_test

namespace install_test {
namespace {

// The built program as a person runs it, without a drive map (so Z: is the host root), on
// lists that aim at the home folder's dotfiles or give no drive: each refused, logged, and
// the exit status says the install did not happen.
TEST_F(GateRun, WholeRunsRefuseWhatTheyMayNotChange)
{
    const fs::path home = drives.Base() / "home";
    fs::create_directories(home);
    std::ofstream(home / ".bashrc") << "mine";
    std::ofstream(home / ".profile") << "mine too";
    std::string homeDos = "Z:" + home.string();
    std::replace(homeDos.begin(), homeDos.end(), '/', '\\');
    const std::string options = "[Options]\r\nAppname=APP\r\nDefaultDir=C:\\APP\r\n";
    const struct {
        const char* what;
        std::string list;
        std::string iniDat;
        std::vector<std::string> args;
        int status;
        std::string logged;
    } cases[] = {
        { "a Windows file into the home folder",
            options + "[FileList]\r\nAPP.EXE=\r\n[WinFiles]\r\n.BASHRC=" + homeDos + "\r\n", "", {},
            5, homeDos + "\\.BASHRC: refused, drive Z: is the host's root folder" },
        { "an INI file in the home folder",
            "[Options]\r\nAppname=APP\r\nDefaultDir=C:\\APP\r\nIniFiles=True\r\n[FileList]\r\n"
            "APP.EXE=\r\n",
            Count(1) + Str(homeDos + "\\.profile") + Count(1) + Str("[x]") + Count(1) + Str("k=v"),
            {}, 5, homeDos + "\\.profile: refused, drive Z: is the host's root folder" },
        { "a destination without a drive", options + "[FileList]\r\nAPP.EXE=\r\n", "",
            { "--dir", "MYAPP" }, 4, "MYAPP: refused, drive " },
    };
    const char* savedHome = std::getenv("HOME");
    const std::string saved = savedHome ? savedHome : "";
    setenv("HOME", home.c_str(), 1);
    setenv("VELMORA_DRIVE_MAP", (drives.Base() / "no-map.ini").c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path disk = drives.Base() / "set" / "DISK1";
        fs::remove_all(disk);
        fs::create_directories(disk);
        std::ofstream(disk / "SETUP.LST", std::ios::binary) << c.list;
        std::ofstream(disk / "APP.EXE") << "program";
        std::ofstream(disk / ".BASHRC") << "the disk's";
        if (!c.iniDat.empty())
            std::ofstream(disk / "ini.dat", std::ios::binary) << c.iniDat;
        const fs::path log = drives.Base() / "setup.log";
        std::vector<std::string> args { SetupProgram().string(), disk.string(), "--silent", "--log",
            log.string() };
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Wait(Start(args, drives.Base() / "out.txt")), c.status) << ReadHost(log);
        EXPECT_THAT(ReadHost(log), HasSubstr(c.logged));
        EXPECT_THAT(ReadHost(log), HasSubstr("Setup may not change "));
        EXPECT_EQ(ReadHost(home / ".bashrc"), "mine");
        EXPECT_EQ(ReadHost(home / ".profile"), "mine too");
        EXPECT_FALSE(fs::exists(disk / "MYAPP"));
    }
    if (savedHome)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

} // namespace
} // namespace install_test
