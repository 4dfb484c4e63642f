// The install journal with C: on a file system of its own: the undo puts back what a run
// replaced although its backup lies on another file system, and an uninstall that cannot
// remove a file says so, fails and keeps a journal of what is left.

#include "setup/journal/journal.h"
#include "setup/journal/uninstall.h"
#include "tests/filesystem/scratch_mount.h"
#include "tests/setup/journal/journal_run.h"

#include <gmock/gmock.h>

namespace install_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class JournalOnScratch : public JournalRun {
protected:
    void SetUp() override
    {
        JournalRun::SetUp();
        REQUIRE_MOUNTED(disk);
        drives.Map('C', DRIVE_FIXED, disk.Path());
    }
    fs::path System() const { return disk.Path() / "WINDOWS" / "SYSTEM"; }
    // APP.EXE, then SHARED.DLL into the system folder, then `missing` (not on the disk).
    void MakeSet(const std::string& missing)
    {
        MakeDisks({ { { "SETUP.LST",
                          "[Options]\r\nAppname=APP\r\nDefaultDir=C:\\APP\r\n[FileList]\r\n"
                          "APP.EXE=\r\n[WinFiles]\r\nSHARED.DLL=%S\r\n"
                              + missing },
            { "APP.EXE", "program" }, { "SHARED.DLL", "the disk's library" } } });
    }

    ScratchMount disk { 1024 * 1024 };
};

TEST_F(JournalOnScratch, UndoPutsBackAFileWhoseBackupIsOnAnotherFileSystem)
{
    fs::create_directories(System());
    std::ofstream(System() / "SHARED.DLL") << "the person's library";
    fs::last_write_time(
        System() / "SHARED.DLL", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    // MISSING.DLL is not on the disk: the unattended run gives up after SHARED.DLL was
    // replaced, and undoes the run.
    MakeSet("MISSING.DLL=%S\r\n");
    const std::string log = RunSilently("C:\\APP");
    EXPECT_EQ(run.RunOutcome, SetupOutcome::InstallError) << log;
    EXPECT_EQ(ReadHost(System() / "SHARED.DLL"), "the person's library") << log;
    EXPECT_THAT(log, Not(HasSubstr("could not be undone")));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(System()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "SHARED.DLL" }) << "no temporary file left";
    EXPECT_TRUE(FindInstalls().empty());
}

TEST_F(JournalOnScratch, UninstallThatCannotRemoveKeepsItsJournal)
{
    MakeSet("");
    const std::string done = RunSilently("C:\\APP");
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success) << done;
    ASSERT_TRUE(disk.MakeReadOnly());
    std::ostringstream report;
    EXPECT_EQ(UninstallApplication("APP", false, report), 2);
    const fs::path app = disk.Path() / "APP" / "APP.EXE";
    EXPECT_THAT(report.str(),
        HasSubstr("left: " + app.string() + " (could not remove: Read-only file system)"));
    EXPECT_THAT(report.str(), Not(HasSubstr("removed: " + app.string())));
    EXPECT_TRUE(fs::exists(app));
    // What is left is still listed, for another try.
    std::ostringstream list;
    ListInstalled(list);
    EXPECT_EQ(list.str(), "APP\tC:\\APP\n");
}

} // namespace
} // namespace install_test

namespace install_test {
namespace {

using ::testing::HasSubstr;

// A killed run's undo that cannot remove what it made says exactly what is left, and keeps
// the run's journal for another try.
TEST_F(JournalOnScratch, UndoThatCannotRemoveSaysWhatIsLeft)
{
    MakeSet("");
    ASSERT_EQ(RunSilently("C:\\APP").empty(), false);
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success);
    // As a kill would have left it: the run without its end.
    const fs::path journal = FindInstalls("APP").front().journal;
    std::string lines = ReadHost(journal);
    lines.erase(lines.rfind("end\t"));
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << lines;
    ASSERT_TRUE(disk.MakeReadOnly());
    NewRun();
    const std::string log = RunSilently("C:\\APP");
    EXPECT_THAT(log, HasSubstr("These could not be put back:"));
    EXPECT_THAT(log,
        HasSubstr((disk.Path() / "APP" / "APP.EXE").string()
            + " (could not remove: Read-only file system)"));
    ASSERT_EQ(FindInstalls("APP").size(), 1u);
    EXPECT_TRUE(FindInstalls("APP").front().interrupted) << "kept for another try";
}

// The journal's folder fills up in the middle of the copy: the run stops at the first line it
// cannot write and undoes what the journal holds.
class JournalOnFullDisk : public JournalRun {
protected:
    void SetUp() override
    {
        JournalRun::SetUp();
        REQUIRE_MOUNTED(data);
        setenv("XDG_DATA_HOME", data.Path().c_str(), 1); // TempDrives puts it back
    }
    ScratchMount data { 256 * 1024 };
};

TEST_F(JournalOnFullDisk, RunStopsAtTheFirstJournalLineItCannotWrite)
{
    std::map<std::string, std::string> files;
    std::string list = "[Options]\r\nAppname=APP\r\nDefaultDir=C:\\APP\r\n[FileList]\r\n";
    for (int i = 0; i < 400; ++i) {
        const std::string name = "FILE" + std::to_string(1000 + i) + ".DAT";
        files[name] = "bytes of " + name;
        list += name + "=\r\n";
    }
    files["SETUP.LST"] = list;
    MakeDisks({ files });
    const auto before = Everything();
    data.FillLeaving(8 * 1024);
    const std::string log = RunSilently("C:\\APP");
    EXPECT_EQ(run.RunOutcome, SetupOutcome::InstallError) << log;
    EXPECT_THAT(log, HasSubstr("Setup cannot keep the record of its changes in "));
    EXPECT_FALSE(fs::exists(drives.Host('C') / "APP")) << "what the journal held is undone";
    EXPECT_EQ(Everything(), before);
}

} // namespace
} // namespace install_test
