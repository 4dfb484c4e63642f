#include "platform/dos/windows_folders.h"
#include "tests/support/temp_drives.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Only the Windows and the system folder are made, only on a drive whose folder is there, and
// only what is missing, outermost first.
TEST(MissingWindowsFolders, OnlyTheWindowsFoldersAndOnlyWhatIsMissing)
{
    TempDrives drives;
    drives.Map('C', DRIVE_FIXED, std::nullopt, false);
    drives.Map('D', DRIVE_FIXED, drives.Base() / "gone", false);
    fs::remove_all(drives.Base() / "gone");
    drives.SetPaths("D:\\WIN", "C:\\Win\\Sys\\");
    using List = std::vector<std::string>;
    const struct {
        const char* dir;
        List missing;
    } cases[] = {
        { "c:\\win\\sys", { "C:\\win", "C:\\win\\sys" } },
        { "C:\\WIN\\SYS\\", { "C:\\WIN", "C:\\WIN\\SYS" } },
        { "C:\\WIN", {} }, // neither folder: the list's own folders are not made
        { "C:\\OTHER\\SYS", {} }, { "D:\\WIN", {} }, // its drive's folder is gone
    };
    for (const auto& c : cases)
        EXPECT_EQ(MissingWindowsFolders(c.dir), c.missing) << c.dir;
    fs::create_directory(drives.Host('C') / "win");
    EXPECT_EQ(MissingWindowsFolders("C:\\WIN\\SYS"), List { "C:\\WIN\\SYS" });
    fs::create_directory(drives.Host('C') / "win" / "Sys");
    EXPECT_EQ(MissingWindowsFolders("C:\\WIN\\SYS"), List {});
}

} // namespace
