/*
 * Exercises DosFolder, FolderFileWriter and DosFile against real host folders that TempDrives maps
 * as DOS drives. The fixture opens one folder; the tests look names up in it, write through a
 * FolderFileWriter and then inspect the host side directly. A writer takes the result of Find for
 * the same name, so the look-up comes first, then the writer, the bytes and finally Commit.
 */
#include "platform/dos/dos_folder.h"
#include "platform/dos/dos_namespace.h"
#include "tests/support/temp_drives.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <span>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Sorted because directory_iterator gives no fixed order. Every entry counts, so a leftover
// temporary file would show up in the comparisons.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void Put(FolderFileWriter& writer, std::string_view bytes)
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(
        writer.File().Write(std::as_bytes(std::span(bytes.data(), bytes.size()))), bytes.size());
}

class DosFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('D');
        fs::create_directories(drives.Host('D') / "Out");
        // Opened by another spelling than the host's Out, so the folder itself is found case-blind
        // too. It must exist on the host first.
        ASSERT_TRUE(folder.Open("d:\\OUT"));
    }
    fs::path Out() const { return drives.Host('D') / "Out"; }

    // Declared before folder, so the drives outlive it at teardown.
    TempDrives drives;
    DosFolder folder;
};

TEST_F(DosFolderTest, FindsNamesCaseBlindAndRefusesPathsInNames)
{
    drives.Write('D', "Out/Pic.Wmf", "12345");
    const auto found = folder.Find("PIC.WMF");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->hostName, "Pic.Wmf");
    EXPECT_TRUE(found->isFile);
    EXPECT_EQ(found->size, 5u);
    EXPECT_FALSE(folder.Find("OTHER.WMF"));
    // Lies one level above Out, so ../secret names a file that does exist and is refused for its
    // form.
    drives.Write('D', "secret", "x");
    for (const char* name : { "..", ".", "", "../secret", "..\\secret", "sub/x" })
        EXPECT_FALSE(folder.Find(name)) << name;
    DosFile file;
    EXPECT_FALSE(folder.OpenRead("../secret", file));
    EXPECT_TRUE(folder.OpenRead("pic.wmf", file));
}

// A new name and a replaced one: the file appears whole only on Commit, with the date asked
// for; a writer dropped before that leaves the folder as it was.
TEST_F(DosFolderTest, WritesAppearWholeOrNotAtAll)
{
    drives.Write('D', "Out/Old.Bmp", "old bytes");
    ::chmod((Out() / "Old.Bmp").c_str(), 0640);
    for (const char* name : { "NEW.BMP", "OLD.BMP" }) {
        SCOPED_TRACE(name);
        const auto before = Names(Out());
        {
            // No Commit before the block ends: for NEW.BMP nothing may appear, for OLD.BMP the old
            // file stays.
            FolderFileWriter writer(folder, name, folder.Find(name));
            Put(writer, "half");
        }
        EXPECT_EQ(Names(Out()), before);
    }
    EXPECT_EQ(drives.Read(Out() / "Old.Bmp"), "old bytes");

    // Packed DOS date: year 1980 + 15, month 6, day 1, hour 10, thus 1995-06-01 10:00:00.
    const std::uint32_t stamp = (15u << 25) | (6u << 21) | (1u << 16) | (10u << 11);
    for (const char* name : { "NEW.BMP", "OLD.BMP" }) {
        FolderFileWriter writer(folder, name, folder.Find(name));
        Put(writer, std::string(name) + " whole");
        writer.Commit(stamp);
    }
    // A replaced file keeps the host's spelling, a new one takes the name as asked for.
    EXPECT_EQ(Names(Out()), (std::vector<std::string> { "NEW.BMP", "Old.Bmp" }));
    EXPECT_EQ(drives.Read(Out() / "Old.Bmp"), "OLD.BMP whole");
    EXPECT_EQ(drives.Read(Out() / "NEW.BMP"), "NEW.BMP whole");
    EXPECT_EQ(DosNamespace::Instance().GetFileDateTime("D:\\OUT\\NEW.BMP"), stamp);
    // The 0640 given to the old file survives its replacement.
    EXPECT_EQ(fs::status(Out() / "Old.Bmp").permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The folder's own look-ups see what it wrote.
    EXPECT_TRUE(folder.Find("new.bmp"));
}

// A name that is a link: the bytes go where it leads and the link stays, for a replaced file
// and for a link to nowhere (by its exact name) whose folder is there; with no such folder
// the write fails.
TEST_F(DosFolderTest, WritesThroughLinks)
{
    const fs::path outside = drives.Base() / "outside";
    fs::create_directories(outside);
    drives.Write('D', "Out/Mid.Bmp", "");
    fs::remove(Out() / "Mid.Bmp");
    std::ofstream(outside / "real.bmp") << "old";
    ::chmod((outside / "real.bmp").c_str(), 0600);
    fs::create_symlink(outside / "real.bmp", Out() / "Mid.Bmp");
    // A relative target is resolved in the link's own folder, so Pic.Bmp leads by way of Mid.Bmp
    // to real.bmp.
    fs::create_symlink("Mid.Bmp", Out() / "Pic.Bmp");
    fs::create_symlink(outside / "new.bmp", Out() / "New.Bmp");
    fs::create_symlink(outside / "gone" / "x.bmp", Out() / "Gone.Bmp");
    for (const auto& [name, real] :
        { std::pair { "PIC.BMP", "real.bmp" }, std::pair { "New.Bmp", "new.bmp" } }) {
        SCOPED_TRACE(name);
        FolderFileWriter writer(folder, name, folder.Find(name));
        Put(writer, name);
        writer.Commit(std::nullopt);
        EXPECT_EQ(drives.Read(outside / real), name);
    }
    // The constructor itself throws, before a byte is written.
    EXPECT_THROW(FolderFileWriter(folder, "Gone.Bmp", folder.Find("Gone.Bmp")), EInOutError);
    for (const char* link : { "Mid.Bmp", "Pic.Bmp", "New.Bmp", "Gone.Bmp" })
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Out() / link))) << link;
    // Neither a temporary file nor the folder gone was left behind.
    EXPECT_EQ(Names(outside), (std::vector<std::string> { "new.bmp", "real.bmp" }));
    EXPECT_EQ(fs::status(outside / "real.bmp").permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
