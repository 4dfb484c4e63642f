// The INI, alias and menu stages in whole unattended runs with the journal on: what they write
// is what the journal records, so uninstall (and the undo of a failed run) give back every
// byte that was there, through links too.

#include "platform/dos/dos_namespace.h"
#include "platform/idapi/idapi.h"
#include "platform/profile/profile.h"
#include "setup/journal/journal.h"
#include "setup/journal/rollback.h"
#include "setup/journal/uninstall.h"
#include "setup/run/stage_log.h"
#include "setup/view/silent_view.h"
#include "tests/setup/stage_fixture.h"
#include "tests/setup/stages/ini_data_builder.h"

#include <chrono>
#include <iostream>
#include <sstream>

namespace install_test {
namespace {

// One ini.dat file record with one section of `entries`.
std::string IniFile(
    const std::string& file, const std::string& section, const std::vector<std::string>& entries)
{
    std::string out = Str(file) + Count(1) + Str(section) + Count(static_cast<int>(entries.size()));
    for (const std::string& e : entries)
        out += Str(e);
    return out;
}

class JournalledRun : public StageRun {
protected:
    void SetUp() override
    {
        StageRun::SetUp();
        EnableInstallJournal(true);
        SetUndoPolicy(UndoPolicy::Undo);
    }
    void TearDown() override
    {
        EnableInstallJournal(false);
        SetUndoPolicy(UndoPolicy::Ask);
        StageRun::TearDown();
    }

    // The whole run unattended into `destination`; its log.
    std::string RunSilently(const std::string& destination = "C:\\MYAPP")
    {
        std::ostringstream log;
        SilentView silent(log, destination);
        UiService* previous = SetUiService(&silent);
        SetStageLog(&log);
        StartSetup(run, silent);
        SetStageLog(nullptr);
        SetUiService(previous);
        return log.str();
    }
    std::string Uninstall()
    {
        std::ostringstream report;
        EXPECT_EQ(UninstallApplication("Journalled", false, report), 0);
        return report.str();
    }
    fs::path WinIni() const { return drives.Host('C') / "WINDOWS" / "WIN.INI"; }
};

const std::string kWinIni = "[Intl]\r\nsLanguage=ENG\r\n\r\n[Other]\r\nA=1\r\n";

// Blanks around names are written trimmed and journalled as written, so uninstall removes and
// lists them; an entry without "=" is passed over, and a value's line break never reaches the
// file or the log.
TEST_F(JournalledRun, IniEntriesAreJournalledAsWrittenAndUninstalled)
{
    const std::string data = Count(1)
        + IniFile("%W\\WIN.INI", "[ Padded ]",
            { "Key = Value", " Lead=1", "Trail =2", "NoEquals", "v=a\r\nINI files: FORGED" });
    MakeSet("Appname=Journalled\r\nIniFiles=True", "", { { "INI.DAT", data } });
    drives.Write('C', "WINDOWS/WIN.INI", kWinIni);
    const std::string log = RunSilently();
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success) << log;
    EXPECT_EQ(
        ReadHost(WinIni()), kWinIni + "\r\n[Padded]\r\nKey=Value\r\nLead=1\r\nTrail=2\r\nv=a\r\n");
    EXPECT_NE(log.find("] =NoEquals: skipped"), std::string::npos) << log;
    EXPECT_NE(log.find("[Padded] v=a: written"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nINI files: FORGED"), std::string::npos) << log;

    const std::string report = Uninstall();
    EXPECT_EQ(ReadHost(WinIni()), kWinIni) << report;
    for (const char* key : { "[Padded] Key", "[Padded] Lead", "[Padded] Trail", "[Padded] v" })
        EXPECT_NE(report.find(key), std::string::npos) << key << " in " << report;
}

// A write the file would not read back as written (a key that is a header or a comment, a
// section with "]", a character the file's code page lacks) fails the run with the INI box;
// the undo gives the file back as it was, byte for byte.
TEST_F(JournalledRun, RefusedIniWritesFailTheRunAndAreUndone)
{
    const struct {
        const char* what;
        std::string initial;
        std::string section;
        std::string entry;
    } cases[] = {
        { "key that is a header", kWinIni, "[S]", "[Evil]=1" },
        { "key that is a comment", kWinIni, "[S]", ";x=1" },
        { "section holding ]", kWinIni, "[a]b]", "k=1" },
        { "Windows-1252 file, value outside it",
            "[City]\r\nName=K\xF8"
            "benhavn\r\n",
            "[City]", "Other=\xE4\xB8\xAD" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run = SetupRun();
        const std::string data = Count(2) + IniFile("%W\\FIRST.INI", "[F]", { "k=1" })
            + IniFile("%W\\WIN.INI", c.section, { "ok=1", c.entry });
        MakeSet("Appname=Journalled\r\nIniFiles=True", "", { { "INI.DAT", data } });
        drives.Write('C', "WINDOWS/WIN.INI", c.initial);
        const std::string log = RunSilently();
        EXPECT_EQ(run.RunOutcome, SetupOutcome::InstallError) << log;
        EXPECT_NE(log.find("Unable to write to C:\\WINDOWS\\WIN.INI"), std::string::npos) << log;
        EXPECT_EQ(ReadHost(WinIni()), c.initial);
        EXPECT_FALSE(fs::exists(drives.Host('C') / "WINDOWS" / "FIRST.INI")) << "undone";
    }
}

// An INI file kept elsewhere through a link stays a link; the file it leads to gets the keys,
// and uninstall gives it back its bytes.
TEST_F(JournalledRun, IniFileThatIsALinkStaysOne)
{
    const fs::path real = drives.Base() / "dotfiles" / "win.ini";
    fs::create_directories(real.parent_path());
    std::ofstream(real, std::ios::binary) << kWinIni;
    fs::remove(WinIni());
    fs::create_symlink(real, WinIni());
    const std::string data = Count(1) + IniFile("%W\\WIN.INI", "[Extensions]", { "xyz=%I\\X" });
    MakeSet("Appname=Journalled\r\nIniFiles=True", "", { { "INI.DAT", data } });
    const std::string log = RunSilently();
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success) << log;
    EXPECT_TRUE(fs::is_symlink(WinIni()));
    EXPECT_EQ(ReadHost(real), kWinIni + "\r\n[Extensions]\r\nxyz=C:\\MYAPP\\X\r\n");
    Uninstall();
    EXPECT_TRUE(fs::is_symlink(WinIni()));
    EXPECT_EQ(ReadHost(real), kWinIni);

    // A failed run's undo puts back the bytes of the file the link leads to.
    NewRun();
    MakeSet("Appname=Journalled\r\nIniFiles=True", "",
        { { "INI.DAT",
            Count(2) + IniFile("%W\\WIN.INI", "[Extensions]", { "xyz=1" })
                + IniFile("%W\\BAD.INI", "[S]", { "[Evil]=1" }) } });
    RunSilently();
    EXPECT_EQ(run.RunOutcome, SetupOutcome::InstallError);
    EXPECT_TRUE(fs::is_symlink(WinIni()));
    EXPECT_EQ(ReadHost(real), kWinIni);
}

// The largest ini.dat one file can take (16 sections of 255 entries) into one INI file: one
// read, one write, one journal record; uninstall takes every key away again.
TEST_F(JournalledRun, ThousandsOfIniEntriesIntoOneFile)
{
    std::string data = Count(1) + Str("%W\\WIN.INI") + Count(16);
    for (int s = 0; s < 16; ++s) {
        data += Str("[Section" + std::to_string(s) + "]") + Count(255);
        for (int e = 0; e < 255; ++e)
            data += Str("Key" + std::to_string(e) + "=%I\\FILE" + std::to_string(e) + ".DAT");
    }
    MakeSet("Appname=Journalled\r\nIniFiles=True", "", { { "INI.DAT", data } });
    drives.Write('C', "WINDOWS/WIN.INI", kWinIni);
    const auto start = std::chrono::steady_clock::now();
    const std::string log = RunSilently();
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success);
    EXPECT_EQ(GetProfileKeyNames("Section15", "WIN.INI").size(), 255u);
    EXPECT_EQ(GetProfileString("Section7", "Key254", ""), "C:\\MYAPP\\FILE254.DAT");
    std::cout << "16 x 255 INI entries installed in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    Uninstall();
    EXPECT_EQ(ReadHost(WinIni()), kWinIni);
}

// The folders the copy resolved stay resolved for the later stages: INI files written into
// one folder cost no new walk of its path each, and every one of them is undone as written.
TEST_F(JournalledRun, LaterStagesReuseTheFoldersResolvedForTheRun)
{
    constexpr int kFiles = 30;
    std::string data = Count(kFiles);
    for (int f = 0; f < kFiles; ++f)
        data += IniFile(
            "%I\\CONF\\F" + std::to_string(f) + ".INI", "[S]", { "K=" + std::to_string(f) });
    MakeSet(
        "Appname=Journalled\r\nIniFiles=True", "[Subdirs]\r\nCONF=\r\n", { { "INI.DAT", data } });
    const std::uint64_t before = DosNamespace::Instance().FolderResolutions();
    const std::string log = RunSilently();
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success) << log;
    EXPECT_LT(DosNamespace::Instance().FolderResolutions() - before, std::uint64_t(kFiles));
    const fs::path conf = drives.Host('C') / "MYAPP" / "CONF";
    EXPECT_EQ(ReadHost(conf / "F29.INI"), "[S]\r\nK=29\r\n");
    Uninstall();
    EXPECT_FALSE(fs::exists(conf / "F0.INI"));
}

// An alias with blanks around its name is journalled as the engine keeps it, so uninstall
// takes it away and says so.
TEST_F(JournalledRun, AliasNamesAreJournalledAsTheEngineKeepsThem)
{
    fs::create_directories(drives.Host('C') / "IDAPI");
    drives.Write('C', "WINDOWS/WIN.INI", "[IDAPI]\r\nDLLPATH=C:\\IDAPI\r\n");
    drives.Write('C', "IDAPI/IDAPI.INI", "[THEIRS]\r\nDRIVER=STANDARD\r\n");
    MakeSet(
        "Appname=Journalled\r\nInsertAlias=True", "[Aliases]\r\n1= SPACED ,%I\\DATA,PARADOX\r\n");
    RunSilently();
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success);
    const std::string report = Uninstall();
    EXPECT_NE(report.find("alias SPACED"), std::string::npos) << report;
    EXPECT_EQ(
        ReadHost(drives.Host('C') / "IDAPI" / "IDAPI.INI"), "[THEIRS]\r\nDRIVER=STANDARD\r\n");
}

// Destination C:\ gets its item and the uninstall item; a caption written to run a second
// command makes one item of that caption and nothing else, and uninstall leaves no menu file.
TEST_F(JournalledRun, MenuItemsAtTheRootAndCaptionsThatTryToAddCommands)
{
    MakeSet("Appname=Journalled",
        "[PMMappings]\r\nAPP.EXE=My App\r\nAPP.EXE /x=Cap)][CreateGroup(Unjournaled "
        "Group)][AddItem(Z:\\bin\\sh -c id,Injected\r\n");
    const std::string log = RunSilently("C:\\");
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success) << log;
    std::string names;
    for (const fs::path& item : ProgramManager::ItemsOf("Journalled")) {
        const std::string entry = ReadHost(item);
        const std::size_t at = entry.find("\nName=") + 6;
        names += entry.substr(at, entry.find('\n', at) - at) + "|";
    }
    EXPECT_EQ(names.find("My App|"), names.rfind("My App|")) << names;
    EXPECT_NE(names.find("My App|"), std::string::npos) << names;
    EXPECT_NE(names.find("Uninstall Journalled|"), std::string::npos) << names;
    // The caption whole, its backslashes escaped as a desktop entry value.
    EXPECT_NE(
        names.find("Cap)][CreateGroup(Unjournaled Group)][AddItem(Z:\\\\bin\\\\sh -c id,Injected|"),
        std::string::npos)
        << names;
    EXPECT_EQ(ProgramManager::ItemsOf("Journalled").size(), 3u) << names;
    EXPECT_FALSE(fs::exists(ProgramManager::MenuFileOf("Unjournaled Group")));

    Uninstall();
    for (const fs::path& folder :
        { ProgramManager::ItemsFolder(), ProgramManager::DirectoryEntryOf("x").parent_path(),
            ProgramManager::MenuFileOf("x").parent_path() }) {
        if (!fs::exists(folder))
            continue;
        for (const auto& e : fs::directory_iterator(folder))
            ADD_FAILURE() << "left after uninstall: " << e.path();
    }
}

} // namespace
} // namespace install_test
