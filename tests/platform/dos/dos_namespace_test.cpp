/*
 * Runs the DOS name, drive and file calls of DosNamespace against real host folders. A test that
 * needs drives first builds a TempDrives, maps letters to folders below its base and creates host
 * files there, then asks the shared instance in DOS spelling and compares the answer with the
 * host's own. Mapping comes before the lookups, because names are resolved against whatever the
 * drives hold at that moment. Some tests also change process-wide environment variables, which the
 * instance sees only after a reload.
 */
#include "platform/dos/dos_namespace.h"
#include "tests/support/temp_drives.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Hands out the one process-wide instance, so a current directory or inserted disk set through one
// call is what the next call sees.
DosNamespace& Ns()
{
    return DosNamespace::Instance();
}

// Makes the missing parent folders, then writes exactly one byte. The size checks further down
// rely on that byte. The stream is a temporary, so the file is closed and complete when the
// function returns.
void Touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "x";
}

// One name as typed and its full DOS path. An empty expected string means that no path can be
// formed.
struct NameCase {
    const char* input;
    const char* expected;
};

TEST(DosNames, FullPathResolvesRelativeAndDriveRelativeNames)
{
    TempDrives drives;
    drives.Map('C');
    drives.MapRemovableSet('A', { "DISK1" });
    drives.Map('D');
    fs::create_directories(drives.Host('A') / "INSTALL");
    fs::create_directories(drives.Host('C') / "WINDOWS" / "SYSTEM");
    // Setting a directory also makes its drive the current one. A: is therefore set first and C:
    // last, which leaves C: current for the names without a drive letter.
    ASSERT_TRUE(Ns().SetCurrentDir("A:\\INSTALL"));
    ASSERT_TRUE(Ns().SetCurrentDir("C:\\WINDOWS"));
    ASSERT_EQ(Ns().CurrentDrive(), 'C');

    // A letter without a backslash means that drive's current directory: "A:" gives A:\INSTALL,
    // while "D:" gives the root because D: was never moved. Letters after the drive stay as typed,
    // even where the host has SYSTEM in capitals. From C:\WINDOWS, "..\..\..\X" reaches the root
    // with the first ".." and stays there for the other two. Doubled and trailing backslashes
    // disappear; a digit as drive, a second colon or a server name gives the empty string.
    const NameCase cases[] = {
        { "A:SETUP.LST", "A:\\INSTALL\\SETUP.LST" },
        { "a:setup.lst", "A:\\INSTALL\\setup.lst" },
        { "A:\\SETUP.LST", "A:\\SETUP.LST" },
        { "A:", "A:\\INSTALL" },
        { "WIN.INI", "C:\\WINDOWS\\WIN.INI" },
        { "System\\Foo.dll", "C:\\WINDOWS\\System\\Foo.dll" },
        { "\\FOO", "C:\\FOO" },
        { "/foo/Bar.txt", "C:\\foo\\Bar.txt" },
        { "..\\AUTOEXEC.BAT", "C:\\AUTOEXEC.BAT" },
        { "..\\..\\..\\X", "C:\\X" },
        { "C:\\..\\X", "C:\\X" },
        { ".\\A\\.\\B\\", "C:\\WINDOWS\\A\\B" },
        { "C:\\A\\\\B", "C:\\A\\B" },
        { "D:", "D:\\" },
        { "d:x", "D:\\x" },
        { "Q:\\ANY", "Q:\\ANY" }, // unmapped drives still have a name
        { "", "" },
        { "1:\\X", "" },
        { "C:\\A:B", "" },
        { "\\\\server\\share", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("name \"") + c.input + "\"");
        EXPECT_EQ(Ns().FullPath(c.input), c.expected);
    }
}

TEST(DosNames, EachDriveKeepsItsOwnCurrentDirectory)
{
    TempDrives drives;
    drives.Map('C');
    drives.Map('D');
    fs::create_directories(drives.Host('C') / "Apps" / "Velmora");
    fs::create_directories(drives.Host('D') / "Data");

    EXPECT_EQ(Ns().CurrentDrive(), 'C');
    EXPECT_EQ(Ns().CurrentDir(), "C:\\");
    // Typed in lower case, but stored with the spelling of the host folders, as the next check
    // shows.
    ASSERT_TRUE(Ns().SetCurrentDir("c:\\apps\\velmora"));
    EXPECT_EQ(Ns().CurrentDir(), "C:\\Apps\\Velmora") << "host case";
    ASSERT_TRUE(Ns().SetCurrentDir("D:\\DATA"));
    EXPECT_EQ(Ns().CurrentDrive(), 'D');
    EXPECT_EQ(Ns().CurrentDir('C'), "C:\\Apps\\Velmora");
    EXPECT_EQ(Ns().CurrentDir('D'), "D:\\Data");
    // D: is current here, so the missing directory has to come from what C: remembers and not from
    // the current drive.
    EXPECT_EQ(Ns().FullPath("C:x.txt"), "C:\\Apps\\Velmora\\x.txt");
    ASSERT_TRUE(Ns().SetCurrentDrive('C'));
    EXPECT_EQ(Ns().FullPath("x.txt"), "C:\\Apps\\Velmora\\x.txt");
    EXPECT_TRUE(Ns().SetCurrentDir(".."));
    EXPECT_EQ(Ns().CurrentDir(), "C:\\Apps");
    // A failed change must leave both the directory and the current drive as they were, and the
    // checks after each failure confirm it.
    EXPECT_FALSE(Ns().SetCurrentDir("C:\\NOWHERE"));
    EXPECT_EQ(Ns().CurrentDir(), "C:\\Apps");
    EXPECT_FALSE(Ns().SetCurrentDrive('Q'));
    EXPECT_EQ(Ns().CurrentDrive(), 'C');
}

TEST(DosNames, MixedCaseNamesAreFoundFromUpperAndLower)
{
    TempDrives drives;
    const fs::path c = drives.Map('C');
    Touch(c / "Clipart" / "MixedCase.Wmf");
    Touch(c / "Clipart" / "lower.bmp");
    Touch(c / "Clipart" / "Sub Dir" / "Deep.ICO");

    // Each component is looked up in the folder found so far. In the last row CLIPART becomes
    // Clipart, but NEW does not exist, so it and everything after it keep the typed letters. A
    // file about to be created gets its host path this way.
    const struct {
        const char* dos;
        fs::path host;
    } cases[] = {
        { "C:\\CLIPART\\MIXEDCASE.WMF", c / "Clipart" / "MixedCase.Wmf" },
        { "c:\\clipart\\mixedcase.wmf", c / "Clipart" / "MixedCase.Wmf" },
        { "C:\\Clipart\\MixedCase.Wmf", c / "Clipart" / "MixedCase.Wmf" },
        { "C:\\CLIPART\\LOWER.BMP", c / "Clipart" / "lower.bmp" },
        { "C:/clipart/SUB DIR/deep.ico", c / "Clipart" / "Sub Dir" / "Deep.ICO" },
        { "C:\\CLIPART\\NEW\\FILE.TXT", c / "Clipart" / "NEW" / "FILE.TXT" }, // kept as typed
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string("name ") + row.dos);
        const auto got = Ns().ToHost(row.dos);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, row.host);
    }
    EXPECT_TRUE(Ns().FileExists("C:\\CLIPART\\MIXEDCASE.WMF"));
    EXPECT_TRUE(Ns().DirectoryExists("c:\\CLIPART\\sub dir"));
    // Existing is not enough: a folder is no file and a file is no folder.
    EXPECT_FALSE(Ns().FileExists("C:\\CLIPART"));
    EXPECT_FALSE(Ns().DirectoryExists("C:\\CLIPART\\LOWER.BMP"));

    // A name added after the folder was cached is still found (the cache follows the mtime).
    Touch(c / "Clipart" / "Later.Wmf");
    EXPECT_TRUE(Ns().FileExists("C:\\CLIPART\\LATER.WMF"));
    // The cache must also forget. A name that was just found has to be gone as soon as the host
    // file is removed.
    fs::remove(c / "Clipart" / "Later.Wmf");
    EXPECT_FALSE(Ns().FileExists("C:\\CLIPART\\LATER.WMF"));
}

// Sibling names that differ only in case: the name as typed is the one meant, at every
// component; only a name matching none exactly is looked up case-blind.
TEST(DosNames, ExactNameWinsOverCaseTwins)
{
    TempDrives drives;
    const fs::path c = drives.Map('C');
    // Needs a host file system that tells case apart; elsewhere Pics and pics would be one folder
    // and the rows below would lose their meaning.
    Touch(c / "Pics" / "Art" / "A.WMF");
    Touch(c / "pics" / "art" / "A.WMF");
    Touch(c / "pics" / "Only.wmf");

    // In the last row PICS matches neither twin exactly, so the smaller one is taken: "P" sorts
    // before "p" in byte order, which gives Pics. Only.wmf lies in pics, yet the search does not
    // go back to try that twin, so ONLY.WMF stays as typed below Pics.
    const struct {
        const char* dos;
        fs::path host;
    } cases[] = {
        { "C:\\pics\\art\\A.WMF", c / "pics" / "art" / "A.WMF" },
        { "C:\\Pics\\Art\\A.WMF", c / "Pics" / "Art" / "A.WMF" },
        { "C:\\pics\\ART\\a.wmf", c / "pics" / "art" / "A.WMF" }, // case-blind below pics
        { "C:\\Pics\\art\\A.WMF", c / "Pics" / "Art" / "A.WMF" },
        { "C:\\PICS\\ONLY.WMF", c / "Pics" / "ONLY.WMF" }, // no exact name: the smallest twin
    };
    // ToHost returns an optional, and comparing it directly with a path also fails when it is
    // empty.
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string("name ") + row.dos);
        EXPECT_EQ(Ns().ToHost(row.dos), row.host);
    }
    // The count tells the twins apart: pics holds art and Only.wmf, while Pics holds only Art.
    ASSERT_EQ(Ns().ListDirectory("C:\\pics").size(), 2u) << "the listing of pics, not of Pics";
    ASSERT_TRUE(Ns().SetCurrentDir("C:\\pics\\art"));
    EXPECT_EQ(Ns().CurrentDir(), "C:\\pics\\art");
}

// Names found case-blind with the letters of Windows-1252, typed in UTF-8; a host name in
// Windows-1252 bytes is found too.
TEST(DosNames, LatinLettersAreFoundCaseBlind)
{
    TempDrives drives;
    const fs::path c = drives.Map('C');
    Touch(c / "Data" / "M\xC3\x9CLL.TXT"); // MÜLL.TXT
    Touch(c / "Data" / "\xC3\xA9t\xC3\xA9.wmf"); // été.wmf
    Touch(c / "Data" / "\xC5\x92UVRE.BMP"); // ŒUVRE.BMP
    // The literal is split after \xD8 because a hex escape takes every hex digit that follows, and
    // the B and E of the name would be read as part of it.
    Touch(c / "Data"
        / "K\xD8"
          "BENHAVN.TXT"); // KØBENHAVN.TXT in Windows-1252 bytes

    // The left side is always UTF-8, and the expected path has the bytes the host really uses. In
    // the last row ø is typed as the two bytes C3 B8 and has to match the single host byte D8, and
    // the returned path keeps D8.
    const struct {
        const char* dos;
        fs::path host;
    } cases[] = {
        { "C:\\DATA\\M\xC3\xBCLL.TXT", c / "Data" / "M\xC3\x9CLL.TXT" },
        { "C:\\DATA\\m\xC3\xbcll.txt", c / "Data" / "M\xC3\x9CLL.TXT" },
        { "C:\\DATA\\\xC3\x89T\xC3\x89.WMF", c / "Data" / "\xC3\xA9t\xC3\xA9.wmf" },
        { "C:\\DATA\\\xC5\x93uvre.bmp", c / "Data" / "\xC5\x92UVRE.BMP" },
        { "C:\\DATA\\k\xC3\xB8"
          "benhavn.txt",
            c / "Data"
                / "K\xD8"
                  "BENHAVN.TXT" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string("name ") + row.dos);
        EXPECT_EQ(Ns().ToHost(row.dos), row.host);
        EXPECT_TRUE(Ns().FileExists(row.dos));
    }
    EXPECT_FALSE(Ns().FileExists("C:\\DATA\\MULL.TXT")) << "ü is no u";

    const auto entries = Ns().ListDirectory("C:\\DATA", "\xC3\x89*.*");
    ASSERT_EQ(entries.size(), 1u) << "a mask folds the same letters";
    EXPECT_EQ(entries[0].name, "\xC3\xA9t\xC3\xA9.wmf");
    // The name has three characters before the dot but five bytes, since each é takes two.
    // Matching byte by byte would fail here.
    EXPECT_TRUE(MatchesDosMask("\xC3\xA9t\xC3\xA9.wmf", "?T?.WMF")) << "? is one character";
}

TEST(DosNames, HostPathsMapBackToTheLongestDriveRoot)
{
    TempDrives drives;
    const fs::path c = drives.Map('C');
    // E: lies inside the folder of C:, so a host path below Inner has two possible DOS names, and
    // the longer root must win.
    const fs::path inner = drives.Map('E', DRIVE_FIXED, c / "Inner");
    EXPECT_EQ(Ns().ToDos(c / "Some" / "File.txt"), "C:\\Some\\File.txt");
    EXPECT_EQ(Ns().ToDos(c), "C:\\");
    EXPECT_EQ(Ns().ToDos(inner / "x"), "E:\\x");
    // A root matches only whole components: Innerly begins with the letters of Inner but is not
    // below it.
    EXPECT_EQ(Ns().ToDos(c / "Innerly"), "C:\\Innerly");
    EXPECT_EQ(Ns().ToDos("/definitely/not/mapped"), "");
}

TEST(DosDrives, DefaultsWithoutAMapAndMapSyntax)
{
    TempDrives drives;
    // A map without C: still gets the per-user C: with its Windows folders.
    const fs::path c = drives.Host('C');
    EXPECT_EQ(c, drives.Base() / "data" / "velmora" / "drive_c");
    EXPECT_TRUE(fs::is_directory(c / "WINDOWS" / "SYSTEM"));
    EXPECT_TRUE(fs::is_regular_file(c / "WINDOWS" / "WIN.INI"));
    EXPECT_EQ(GetWindowsDirectory(), "C:\\WINDOWS");
    EXPECT_EQ(GetSystemDirectory(), "C:\\WINDOWS\\SYSTEM");
    // Drives are counted from 0 for A:, so 2 is C: and 25 is Z:.
    EXPECT_EQ(GetDriveType(2), DRIVE_FIXED);
    EXPECT_EQ(GetDriveType(25), DRIVE_NO_ROOT) << "Z: only without a map";

    fs::create_directories(drives.Base() / "cd");
    fs::create_directories(drives.Base() / "net");
    // Covers the loose syntax the map allows: lower-case letters, a colon after the letter or
    // none, blanks around the parts and comment lines. R is given twice, and the first entry
    // stands, as the CD-ROM type below shows. The Paths section replaces the default Windows
    // folders.
    drives.WriteRawMap("; comment\n"
                       "[Drives]\n"
                       "  r = ../cd , CDROM \n"
                       "N:="
        + (drives.Base() / "net").string()
        + ",remote\n"
          "R=/elsewhere,fixed\n"
          "[Paths]\n"
          "Windows=C:\\WIN31\n"
          "System=c:\\win31\\system\n");
    EXPECT_EQ(GetDriveType('R' - 'A'), DRIVE_CDROM);
    EXPECT_EQ(*Ns().DriveRoot('R'), drives.Base() / "cd") << "relative to the map's folder";
    EXPECT_EQ(GetDriveType('N' - 'A'), DRIVE_REMOTE);
    EXPECT_EQ(GetWindowsDirectory(), "C:\\WIN31");
    // Only the drive letter is put in upper case; the rest of the configured path keeps its
    // spelling.
    EXPECT_EQ(GetSystemDirectory(), "C:\\win31\\system");
    // One below and one above the range 0 to 25; both must be answered as a missing drive.
    EXPECT_EQ(GetDriveType(-1), DRIVE_NO_ROOT);
    EXPECT_EQ(GetDriveType(26), DRIVE_NO_ROOT);
}

TEST(DosDrives, NoMapGivesCAndTheHostRootAsZ)
{
    TempDrives drives;
    // The variable names a file that does not exist. Reload makes the instance read the
    // environment again; without it the drives set up before would stay.
    setenv("VELMORA_DRIVE_MAP", (drives.Base() / "missing.ini").c_str(), 1);
    Ns().Reload();
    EXPECT_EQ(GetDriveType(2), DRIVE_FIXED);
    EXPECT_EQ(GetDriveType(25), DRIVE_FIXED);
    EXPECT_EQ(*Ns().DriveRoot('Z'), fs::path("/"));
    // The test runs in a folder under Z:, so that is where it starts.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(Ns().CurrentDrive(), 'Z');
    // Goes round once: the host's working folder was turned into a DOS directory at start, and
    // turning it back must give the same folder.
    EXPECT_EQ(Ns().ToHost(Ns().CurrentDir()), fs::path(cwd));
}

// A service account may have no HOME: the default C: is then never made in the system's
// temporary folder ($TMPDIR), which every user shares; it goes where XDG_DATA_HOME says.
TEST(DosDrives, WithoutAHomeTheDefaultCIsNeverInTheTemporaryFolder)
{
    TempDrives drives;
    const fs::path tmp = drives.Base() / "tmp";
    fs::create_directories(tmp);
    // An empty optional records that a variable was not set at all, so that it can be unset again
    // later and not left as an empty string.
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* name : { "HOME", "TMPDIR" }) {
        const char* v = std::getenv(name);
        saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    unsetenv("HOME");
    setenv("TMPDIR", tmp.c_str(), 1);
    Ns().Reload();
    EXPECT_EQ(Ns().DriveRoot('C'), drives.Base() / "data/velmora/drive_c");
    EXPECT_TRUE(fs::is_empty(tmp));
    // The environment belongs to the whole process, so later tests would otherwise run without a
    // home and with a temporary folder of this test.
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

TEST(DosDrives, RemovableDriveWithoutItsDisk)
{
    TempDrives drives;
    drives.Map('C');
    drives.MapRemovableSet('A', { "DISK1" });
    // Ejecting takes the folder away but keeps the drive. Its type is still removable, while
    // whatever needs a disk gives an empty answer.
    Ns().EjectDisk('A');
    EXPECT_EQ(GetDriveType(0), DRIVE_REMOVABLE);
    EXPECT_EQ(Ns().InsertedDisk('A'), -1);
    EXPECT_FALSE(Ns().DriveRoot('A').has_value());
    EXPECT_FALSE(Ns().DiskFree('A').has_value());
    EXPECT_FALSE(Ns().DiskSize('A').has_value());
    EXPECT_FALSE(Ns().ToHost("A:\\SETUP.LST").has_value());
    EXPECT_FALSE(Ns().FileExists("A:\\SETUP.LST"));
    // A drive without a disk is "not ready", which is a different code from the invalid drive
    // reported for a letter that is not mapped.
    EXPECT_EQ(Ns().CreateDirectory("A:\\X"), ERROR_NOT_READY);
    EXPECT_TRUE(Ns().ListDirectory("A:\\").empty());
    EXPECT_EQ(GetDriveType(1), DRIVE_NO_ROOT);
    EXPECT_FALSE(Ns().DiskFree('B').has_value());
}

TEST(DosDrives, InsertingTheSecondDiskOfASet)
{
    TempDrives drives;
    drives.Map('C');
    // Returns the host folders in the order of the set; disk 0 is the one inserted at first.
    const auto disks = drives.MapRemovableSet('A', { "DISK1", "DISK2" });
    Touch(disks[0] / "SETUP.LST");
    Touch(disks[1] / "Data2.Cab");
    EXPECT_EQ(Ns().DiskSet('A'), disks);
    EXPECT_EQ(Ns().InsertedDisk('A'), 0);
    EXPECT_TRUE(Ns().FileExists("A:\\SETUP.LST"));
    EXPECT_FALSE(Ns().FileExists("A:\\DATA2.CAB"));

    // The same DOS names must now be answered from the other folder, so nothing remembered from
    // the first disk may be used.
    ASSERT_TRUE(Ns().InsertDisk('A', 1));
    EXPECT_EQ(Ns().InsertedDisk('A'), 1);
    EXPECT_FALSE(Ns().FileExists("A:\\SETUP.LST"));
    EXPECT_TRUE(Ns().FileExists("A:\\DATA2.CAB"));
    EXPECT_EQ(Ns().ToDos(disks[1] / "Data2.Cab"), "A:\\Data2.Cab");
    // The set has two disks, so valid indexes are 0 and 1. A refused index must leave the present
    // disk in the drive.
    EXPECT_FALSE(Ns().InsertDisk('A', 2));
    EXPECT_FALSE(Ns().InsertDisk('A', -1));
    EXPECT_EQ(Ns().InsertedDisk('A'), 1);
    EXPECT_FALSE(Ns().InsertDisk('Q', 0));
}

TEST(DosDrives, NumberedSiblingsMakeADiskSet)
{
    TempDrives drives;
    const fs::path set = drives.Base() / "dist";
    // There is no DISK4, so the run ends at DISK3 and DISK5 is not part of the set. OTHER has no
    // number and forms a set by itself.
    for (const char* name : { "DISK1", "disk2", "DISK3", "DISK5", "OTHER" })
        fs::create_directories(set / name);
    EXPECT_EQ(FindNumberedDisks(set / "DISK1"),
        (std::vector<fs::path> { set / "DISK1", set / "disk2", set / "DISK3" }));
    EXPECT_EQ(FindNumberedDisks(set / "OTHER"), (std::vector<fs::path> { set / "OTHER" }));
    // Beside twins, the one spelt like the first disk.
    for (const char* name : { "disk1", "Disk2", "disk2", "DISK2" })
        fs::create_directories(drives.Base() / "twins" / name);
    EXPECT_EQ(FindNumberedDisks(drives.Base() / "twins" / "disk1"),
        (std::vector<fs::path> {
            drives.Base() / "twins" / "disk1", drives.Base() / "twins" / "disk2" }));
}

TEST(DosDrives, NumberedSetsHoweverTheNumberIsWritten)
{
    // The field files says whether the names are made as image files or as folders, and set lists
    // those expected to belong together, in disk order.
    struct Row {
        std::vector<std::string> names; // the first is the first disk
        bool files;
        std::vector<std::string> set;
    };
    // The number counts by value, so DISK1, DISK02 and disk3 follow each other in spite of the
    // padding. The text around it must agree apart from case: DISK4.ISO drops out for its
    // extension, and "Other Disk 3.vfd" for its beginning.
    const Row rows[] = {
        { { "DISK01", "DISK02", "DISK03", "DISK05" }, false, { "DISK01", "DISK02", "DISK03" } },
        { { "disk_1", "disk_2", "Disk_3" }, false, { "disk_1", "disk_2", "Disk_3" } },
        { { "DISK1", "DISK02", "disk3" }, false, { "DISK1", "DISK02", "disk3" } },
        { { "DISK1.IMG", "DISK2.IMG", "disk3.img", "DISK4.ISO" }, true,
            { "DISK1.IMG", "DISK2.IMG", "disk3.img" } },
        { { "disk01.ima", "disk02.ima" }, true, { "disk01.ima", "disk02.ima" } },
        { { "Office Disk 1.vfd", "Office Disk 2.vfd", "Other Disk 3.vfd" }, true,
            { "Office Disk 1.vfd", "Office Disk 2.vfd" } },
    };
    // Fresh drives for each row, so that the names of one row cannot join the set of the next.
    for (const Row& row : rows) {
        TempDrives drives;
        const fs::path set = drives.Base() / "set";
        fs::create_directories(set);
        for (const auto& name : row.names) {
            if (row.files)
                std::ofstream(set / name) << "x";
            else
                fs::create_directories(set / name);
        }
        // A folder never joins a set of images, nor an image one of folders.
        fs::create_directories(set / (row.files ? "DISK2" : "DISK2.IMG.d"));
        std::vector<fs::path> expected;
        for (const auto& name : row.set)
            expected.push_back(set / name);
        EXPECT_EQ(FindNumberedDisks(set / row.names.front()), expected) << row.names.front();
    }
}

TEST(DosDrives, FreeSpaceAndCapacityAndOverrides)
{
    TempDrives drives;
    drives.Map('C');
    const auto free = Ns().DiskFree('C');
    const auto size = Ns().DiskSize('C');
    ASSERT_TRUE(free && size);
    EXPECT_GT(*size, 0u);
    EXPECT_LE(*free, *size);
    // Both figures are above 4,294,967,296; cut to 32 bits, 5,000,000,000 would come back as
    // 705,032,704.
    drives.SetSpace('C', 5'000'000'000ull, 8'000'000'000ull);
    EXPECT_EQ(Ns().DiskFree('C'), 5'000'000'000ull) << "beyond 32 bits";
    EXPECT_EQ(Ns().DiskSize('C'), 8'000'000'000ull);
    // Empty values take the override away. Only the capacity is compared with the earlier figure,
    // because the free space of a live disk may change between two calls.
    drives.SetSpace('C', std::nullopt, std::nullopt);
    EXPECT_EQ(Ns().DiskSize('C'), size);
}

// A folder may be a file system of its own below the drive's root: its own figures count.
TEST(DosDrives, SpaceOfTheFileSystemHoldingAFolder)
{
    TempDrives drives;
    const fs::path d = drives.Map('D');
    fs::create_directories(d / "Small" / "Deep");
    drives.SetSpace('D', 1'000'000, 9'000'000);
    drives.SetFolderSpace(d / "Small", 4096, 65536);

    // A folder gets the figures of the nearest existing folder at or above it.
    // D:\SMALL\NOT\YET\MADE goes up to Small and gives 4096 free, while D:\ELSEWHERE goes up to
    // the root and gives 1,000,000. An unmapped drive has no figures.
    const struct {
        const char* dos;
        std::optional<std::uint64_t> free;
        std::optional<std::uint64_t> size;
    } cases[] = {
        { "D:\\small", 4096, 65536 },
        { "D:\\SMALL\\DEEP", 4096, 65536 },
        { "D:\\SMALL\\NOT\\YET\\MADE", 4096, 65536 }, // measured where it will be made
        { "D:\\", 1'000'000, 9'000'000 },
        { "D:\\ELSEWHERE", 1'000'000, 9'000'000 },
        { "Q:\\X", std::nullopt, std::nullopt },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string("folder ") + row.dos);
        // The std::string picks the overload that measures a folder; a single character asks for
        // the drive's root.
        EXPECT_EQ(Ns().DiskFree(std::string(row.dos)), row.free);
        EXPECT_EQ(Ns().DiskSize(std::string(row.dos)), row.size);
    }
    (void)Ns().DiskFree(std::string("D:\\SMALL\\NEW"));
    EXPECT_EQ(drives.SpaceQueries().back(), d / "Small") << "the nearest folder that exists";
    EXPECT_EQ(Ns().DiskFree('D'), 1'000'000u) << "the drive's own figure is its root's";
}

TEST(DosFiles, DirectoryCreationCodes)
{
    TempDrives drives;
    const fs::path c = drives.Map('C');
    fs::create_directories(c / "Existing");
    Touch(c / "AFile");
    const fs::path locked = c / "Locked";
    fs::create_directories(locked);
    // Without write permission the host itself refuses a new folder inside. Root is not bound by
    // that, so the check is left out when running as root.
    chmod(locked.c_str(), 0555);
    const bool root = geteuid() == 0;

    // The rows depend on their order: the first makes NEWDIR, the second needs it as parent, and
    // the third finds it again in lower case. A target that exists is "access denied", be it
    // folder, file or root; a parent that is missing or is a file is "path not found".
    const struct {
        const char* dos;
        int expected;
    } cases[] = {
        { "C:\\NEWDIR", ERROR_SUCCESS },
        { "C:\\NEWDIR\\SUB", ERROR_SUCCESS },
        { "c:\\newdir", ERROR_ACCESS_DENIED }, // exists, found case-blind
        { "C:\\EXISTING", ERROR_ACCESS_DENIED },
        { "C:\\AFILE", ERROR_ACCESS_DENIED },
        { "C:\\", ERROR_ACCESS_DENIED },
        { "C:\\MISSING\\SUB", ERROR_PATH_NOT_FOUND },
        { "C:\\AFILE\\SUB", ERROR_PATH_NOT_FOUND },
        { "Q:\\X", ERROR_INVALID_DRIVE },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string("MkDir ") + row.dos);
        EXPECT_EQ(Ns().CreateDirectory(row.dos), row.expected);
    }
    EXPECT_TRUE(fs::is_directory(c / "NEWDIR" / "SUB"));
    if (!root) {
        EXPECT_EQ(Ns().CreateDirectory("C:\\LOCKED\\SUB"), ERROR_ACCESS_DENIED) << "host refuses";
    }
    // The checks above do not end the test when they fail, so the permission is restored in that
    // case too.
    chmod(locked.c_str(), 0755);
}

TEST(DosFiles, ListingMatchesMasksCaseBlindAndSorts)
{
    TempDrives drives;
    const fs::path c = drives.Map('C');
    for (const char* name : { "b.WMF", "A.wmf", "c.bmp", "README", "Zeta.Wmf" })
        Touch(c / "Art" / name);
    fs::create_directories(c / "Art" / "Sub.wmf");

    const auto names = [](const std::vector<DosDirEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries)
            out.push_back(e.name);
        return out;
    };
    using V = std::vector<std::string>;
    // The order ignores case: by bytes, b.WMF would come after Zeta.Wmf. A folder whose name fits
    // the mask is listed like a file.
    EXPECT_EQ(names(Ns().ListDirectory("C:\\ART", "*.wmf")),
        (V { "A.wmf", "b.WMF", "Sub.wmf", "Zeta.Wmf" }));
    EXPECT_EQ(names(Ns().ListDirectory("c:\\art")),
        (V { "A.wmf", "b.WMF", "c.bmp", "README", "Sub.wmf", "Zeta.Wmf" }));
    // The question mark stands for a single character before the dot, so README and Zeta.Wmf are
    // left out.
    EXPECT_EQ(names(Ns().ListDirectory("C:\\ART", "?.*")), (V { "A.wmf", "b.WMF", "c.bmp" }));
    // A mask ending in a dot picks names without an extension, and ".*" in the next mask also
    // accepts a name that has none.
    EXPECT_EQ(names(Ns().ListDirectory("C:\\ART", "*.")), (V { "README" }));
    EXPECT_EQ(names(Ns().ListDirectory("C:\\ART", "readme.*")), (V { "README" }));
    EXPECT_TRUE(Ns().ListDirectory("C:\\NONE").empty());
    const auto all = Ns().ListDirectory("C:\\ART", "SUB.WMF");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0].isDirectory);
    const auto one = Ns().ListDirectory("C:\\ART", "c.bmp");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size, 1u);
}

TEST(DosFiles, DatesRoundTripInTwoSecondSteps)
{
    // The text is copied because setenv may invalidate what getenv returned. Afterwards the
    // pointer only tells whether TZ was set.
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    // The second zone has summer time from the last Sunday in March to the last Sunday in October,
    // so the June date below is two hours ahead of UTC.
    for (const char* tz : { "UTC0", "CET-1CEST,M3.5.0,M10.5.0/3" }) {
        setenv("TZ", tz, 1);
        tzset();
        // 1995-06-15 10:20:30 local, then steps of 2 s, plus the edges of the DOS range.
        std::tm tm {};
        // Years count from 1900 and months from 0, so 95 and 5 mean June 1995.
        tm.tm_year = 95;
        tm.tm_mon = 5;
        tm.tm_mday = 15;
        tm.tm_hour = 10;
        tm.tm_min = 20;
        tm.tm_sec = 30;
        // Lets mktime work out whether summer time applies; a fixed 0 would be an hour off in the
        // second zone.
        tm.tm_isdst = -1;
        const std::int64_t start = mktime(&tm);
        for (std::int64_t t = start; t < start + 200; t += 2) {
            SCOPED_TRACE(std::string(tz) + " t=" + std::to_string(t));
            EXPECT_EQ(FromDosDateTime(ToDosDateTime(t)), t);
            EXPECT_EQ(FromDosDateTime(ToDosDateTime(t + 1)), t) << "odd seconds round down";
        }
        // The upper half is the date: years since 1980, then month and day, here 15, 6 and 15. The
        // lower half is the time with seconds halved, so 10:20:30 is stored as 10, 20 and 15.
        const std::uint32_t packed = ToDosDateTime(start);
        EXPECT_EQ(packed >> 16, (15u << 9) | (6u << 5) | 15u) << tz;
        EXPECT_EQ(packed & 0xFFFF, (10u << 11) | (20u << 5) | 15u) << tz;
        // Time 0 lies in 1970, which the format cannot express. 0x0021 is year 0, month 1, day 1,
        // and the time half is midnight.
        EXPECT_EQ(ToDosDateTime(0), 0x00210000u) << "before 1980 clamps to 1980-01-01";
    }
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DosFiles, FileDatesSizesRenameDelete)
{
    TempDrives drives;
    const fs::path c = drives.Map('C');
    Touch(c / "Old.Txt");
    // Stands for 1994-03-09 08:30:14: 14 years after 1980, month 3, day 9, and 7 units of two
    // seconds.
    const std::uint32_t when = ((14u << 9) | (3u << 5) | 9u) << 16 | (8u << 11) | (30u << 5) | 7u;
    ASSERT_TRUE(Ns().SetFileDateTime("C:\\OLD.TXT", when));
    EXPECT_EQ(Ns().GetFileDateTime("c:\\old.txt"), when);
    struct stat st { };
    ASSERT_EQ(stat((c / "Old.Txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, FromDosDateTime(when)) << "host mtime set";
    EXPECT_EQ(Ns().FileSize("C:\\OLD.TXT"), 1u);
    EXPECT_FALSE(Ns().FileSize("C:\\NONE.TXT").has_value());
    EXPECT_FALSE(Ns().GetFileDateTime("C:\\NONE.TXT").has_value());

    ASSERT_TRUE(Ns().RenameFile("C:\\OLD.TXT", "C:\\New.txt"));
    EXPECT_TRUE(fs::exists(c / "New.txt"));
    EXPECT_FALSE(fs::exists(c / "Old.Txt"));
    // A change of case only renames on the host as well.
    ASSERT_TRUE(Ns().RenameFile("C:\\NEW.TXT", "C:\\NEW.TXT"));
    // The target, looked up case-blind, is the source file itself, so here the typed spelling has
    // to win over the one on disk.
    EXPECT_TRUE(fs::exists(c / "NEW.TXT"));
    EXPECT_FALSE(fs::exists(c / "New.txt"));
    // Replacing an existing target of another case.
    Touch(c / "target.dat");
    ASSERT_TRUE(Ns().RenameFile("C:\\NEW.TXT", "C:\\TARGET.DAT"));
    // With a different file as target, the spelling already on the host stays, so no second file
    // differing only in case appears beside it.
    EXPECT_TRUE(fs::exists(c / "target.dat"));
    EXPECT_FALSE(fs::exists(c / "TARGET.DAT"));
    EXPECT_FALSE(Ns().RenameFile("C:\\GONE.TXT", "C:\\X.TXT"));
    drives.Map('D');
    EXPECT_FALSE(Ns().RenameFile("C:\\TARGET.DAT", "D:\\X.DAT")) << "across drives";

    EXPECT_TRUE(Ns().DeleteFile("c:\\TARGET.dat"));
    EXPECT_FALSE(fs::exists(c / "target.dat"));
    EXPECT_FALSE(Ns().DeleteFile("C:\\TARGET.DAT"));
    EXPECT_FALSE(Ns().DeleteFile("C:\\WINDOWS")) << "not a file";
}

TEST(DosNames, AFolderIsResolvedOnceWhileResolvedFoldersLives)
{
    TempDrives drives;
    const fs::path c = drives.Map('C');
    Touch(c / "Apps" / "Data" / "a.txt");
    Touch(c / "Apps" / "Data" / "B.TXT");
    // Returns how far the counter moves during the given calls, so earlier lookups do not matter.
    const auto resolutionsOf = [](const auto& lookUps) {
        const std::uint64_t before = Ns().FolderResolutions();
        lookUps();
        return Ns().FolderResolutions() - before;
    };
    // Three names in one folder, which is typed in two spellings; one of the names does not exist.
    const auto threeLookUps = [] {
        EXPECT_TRUE(Ns().FileExists("C:\\APPS\\DATA\\A.TXT"));
        EXPECT_TRUE(Ns().FileExists("c:\\apps\\data\\b.txt"));
        EXPECT_FALSE(Ns().FileExists("C:\\APPS\\DATA\\C.TXT"));
    };
    EXPECT_EQ(resolutionsOf(threeLookUps), 3u) << "without the scope, once a name";
    {
        // Resolved folders are remembered while this object lives. The first round resolves the
        // folder once for both spellings, and the second needs no resolution at all.
        const ResolvedFolders scope;
        EXPECT_EQ(resolutionsOf(threeLookUps), 1u);
        EXPECT_EQ(resolutionsOf(threeLookUps), 0u);
        // Names others make or remove in a remembered folder are seen.
        Touch(c / "Apps" / "Data" / "late.txt");
        // Only where the folder lies is remembered, not what is in it.
        EXPECT_TRUE(Ns().FileExists("C:\\APPS\\DATA\\LATE.TXT"));
        fs::remove(c / "Apps" / "Data" / "a.txt");
        EXPECT_FALSE(Ns().FileExists("C:\\APPS\\DATA\\A.TXT"));
        // Puts the file back so that it can be found under the new folder name after the rename.
        Touch(c / "Apps" / "Data" / "a.txt");
        EXPECT_TRUE(Ns().DirectoryExists("C:\\APPS\\DATA"));
        // A folder this process renames, or makes, is resolved anew.
        ASSERT_TRUE(Ns().RenameFile("C:\\APPS\\DATA", "C:\\APPS\\OLD"));
        // The remembered place of the old name must be dropped, or the lookup would go by a folder
        // that has moved away.
        EXPECT_FALSE(Ns().FileExists("C:\\APPS\\DATA\\A.TXT"));
        EXPECT_TRUE(Ns().FileExists("C:\\APPS\\OLD\\A.TXT"));
        ASSERT_EQ(Ns().CreateDirectory("C:\\APPS\\Data"), ERROR_SUCCESS);
        // The folder was missing a moment ago and is now spelt Data, so neither its absence nor
        // its former place may be reused. N.TXT does not exist and stays as typed.
        EXPECT_EQ(Ns().ToHost("C:\\APPS\\DATA\\N.TXT"), c / "Apps" / "Data" / "N.TXT");
        // Another disk in the drive: its own folders.
        const fs::path other = drives.Base() / "other";
        Touch(other / "APPS" / "DATA" / "a.txt");
        Ns().MapDrive('C', other, DRIVE_FIXED);
        EXPECT_EQ(Ns().ToHost("C:\\APPS\\DATA\\A.TXT"), other / "APPS" / "DATA" / "a.txt");
    }
    // The scope has ended, so each lookup resolves its folder again, even for the same name twice
    // in a row.
    EXPECT_EQ(resolutionsOf([] { Ns().FileExists("C:\\APPS\\DATA\\A.TXT"); }), 1u);
    EXPECT_EQ(resolutionsOf([] { Ns().FileExists("C:\\APPS\\DATA\\A.TXT"); }), 1u);
}

TEST(DosNames, HostNameSaysWhatIsThereAndWhereLinksLead)
{
    TempDrives drives;
    const fs::path c = drives.Map('C');
    Touch(c / "Apps" / "Data" / "a.txt");
    fs::create_directory_symlink(c / "Apps" / "Data", c / "Linked");
    fs::create_symlink(c / "Apps" / "Data" / "a.txt", c / "Apps" / "file.lnk");
    // The temporary folder may itself be reached through links, so the expected path is made
    // canonical too.
    const fs::path real = fs::weakly_canonical(c / "Apps" / "Data");
    const ResolvedFolders scope;
    // The field host is the path with links left in it, while real has the links of the parent
    // folder followed. The last component is not followed: file.lnk keeps its own name and is
    // marked as a link, whereas a.txt reached through Linked is an ordinary file.
    const struct {
        const char* name;
        fs::path host;
        fs::path real;
        bool exists;
        bool isLink;
    } cases[] = {
        { "C:\\APPS\\DATA\\A.TXT", c / "Apps" / "Data" / "a.txt", real / "a.txt", true, false },
        { "C:\\APPS\\DATA\\NEW.TXT", c / "Apps" / "Data" / "NEW.TXT", real / "NEW.TXT", false,
            false },
        { "C:\\LINKED\\A.TXT", c / "Linked" / "a.txt", real / "a.txt", true, false },
        { "C:\\LINKED\\NEW.TXT", c / "Linked" / "NEW.TXT", real / "NEW.TXT", false, false },
        { "C:\\APPS\\FILE.LNK", c / "Apps" / "file.lnk", c / "Apps" / "file.lnk", true, true },
        { "C:\\NOFOLDER\\X.TXT", c / "NOFOLDER" / "X.TXT", c / "NOFOLDER" / "X.TXT", false, false },
    };
    for (int pass = 0; pass < 2; ++pass) // the second from the remembered folders
        for (const auto& k : cases) {
            SCOPED_TRACE(k.name);
            const auto name = Ns().HostName(k.name);
            ASSERT_TRUE(name);
            EXPECT_EQ(name->host, k.host);
            // Only the parent is made canonical; doing it for the whole path would follow file.lnk
            // to a.txt. The weak form also accepts a parent that does not exist, as in the
            // NOFOLDER row.
            EXPECT_EQ(name->real, fs::weakly_canonical(k.real.parent_path()) / k.real.filename());
            EXPECT_EQ(name->exists, k.exists);
            EXPECT_EQ(name->isLink, k.isLink);
        }
    EXPECT_FALSE(Ns().HostName("Q:\\X.TXT")) << "no such drive";
}

} // namespace
