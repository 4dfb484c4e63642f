/*
 * Checks file access through DOS names, from single opens to writers that replace or create a file
 * whole. Tests map a temporary host folder as a drive, act through DOS paths and then look at the
 * host folder to see which names and bytes are really there. The writers share one pattern: write
 * through File(), then Commit; a writer that goes out of scope before that leaves no trace. Open
 * and Create answer false when they fail, while the atomic writer and the whole-file helpers throw
 * EInOutError. The namespace is one shared instance that keeps folder listings, so several checks
 * are about those staying true to the disk.
 */
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "tests/support/temp_drives.h"

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A view, not a copy: the text must outlive the span. The ending NUL is not part of it, so "abc"
// gives 3 bytes.
std::span<const std::byte> Bytes(std::string_view s)
{
    return std::as_bytes(std::span(s.data(), s.size()));
}

// Sorted, because directory_iterator gives no fixed order. Folders and links are listed as well as
// files, so a leftover of any kind shows up.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DosFile, OpensByCaseBlindNameReadsAndWrites)
{
    TempDrives drives;
    drives.Map('C');
    drives.Write('C', "Data/Setup.Lst", "hello world");
    DosFile f;
    ASSERT_TRUE(f.Open("C:\\DATA\\SETUP.LST", DosFile::Mode::Read));
    // The name stays as it was given to Open, though the file on disk is Data/Setup.Lst.
    EXPECT_EQ(f.Name(), "C:\\DATA\\SETUP.LST");
    EXPECT_EQ(f.Size(), 11u);
    std::array<std::byte, 5> buf {};
    EXPECT_EQ(f.Read(buf), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), 5), "hello");
    // Offset 6 is the "w" of "world"; the five bytes from there reach the end of the 11, so the
    // next read gets 0.
    f.Seek(6);
    EXPECT_EQ(f.Read(buf), 5u);
    EXPECT_EQ(f.Read(buf), 0u) << "end of file";
    f.Close();
    EXPECT_FALSE(f.IsOpen());

    EXPECT_FALSE(f.Open("C:\\DATA\\NONE.LST", DosFile::Mode::Read));
    EXPECT_FALSE(f.Open("C:\\DATA", DosFile::Mode::Read)) << "a folder";
    // Create makes a file but not its folder, and an unmapped drive fails the same way, with false
    // and no exception.
    EXPECT_FALSE(f.Open("C:\\NOFOLDER\\X.TXT", DosFile::Mode::Create));
    EXPECT_FALSE(f.Open("Q:\\X.TXT", DosFile::Mode::Create));
    // The existing Setup.Lst differs only in case, and that is enough for CreateNew to refuse.
    EXPECT_FALSE(f.Open("C:\\DATA\\SETUP.LST", DosFile::Mode::CreateNew));

    // The folder is matched to the existing Data, while a new file takes its case from the name as
    // typed.
    ASSERT_TRUE(f.Open("C:\\data\\New.Txt", DosFile::Mode::Create));
    EXPECT_EQ(f.Write(Bytes("abc")), 3u);
    f.Close();
    EXPECT_EQ(drives.Read(drives.Host('C') / "Data" / "New.Txt"), "abc");
    // Writing to a closed file throws; a short count is kept for a drive that is full.
    EXPECT_THROW(f.Write(Bytes("x")), EInOutError);
}

// A read opens the name as typed when it is there, and looks the name up case-blind when it is
// not: either way the file is the one the look-up would have found.
TEST(DosFile, ReadOpensTheNameAsTypedOrAsFound)
{
    TempDrives drives;
    drives.Map('C');
    drives.Write('C', "Data/readme.txt", "lower");
    drives.Write('C', "Data/README.TXT", "upper");
    drives.Write('C', "Data/Only.Txt", "only");
    // The twins are told apart by byte order: 'R' is 0x52 and 'r' is 0x72, so README.TXT comes
    // before readme.txt when neither is spelled as typed.
    const struct {
        const char* name;
        const char* bytes; // nullptr: does not open
    } cases[] = {
        { "C:\\Data\\readme.txt", "lower" },
        { "C:\\Data\\README.TXT", "upper" },
        { "C:\\DATA\\readme.txt", "lower" }, // the folder found, the file as typed
        { "C:\\data\\Readme.Txt", "upper" }, // neither as typed: the smallest of the twins
        { "C:\\DATA\\ONLY.TXT", "only" },
        { "C:\\Data\\Only.Txt\\X", nullptr }, // a file taken for a folder
        { "C:\\Data", nullptr },
        { "C:\\Data\\None.txt", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DosFile f;
        ASSERT_EQ(f.Open(c.name, DosFile::Mode::Read), c.bytes != nullptr);
        if (!c.bytes)
            continue;
        // Longer than any of the texts, so one read takes the whole file and the next must return
        // 0.
        std::array<std::byte, 16> buf {};
        // The start of the file again after the first bytes, as a header check reads it.
        f.Seek(0);
        ASSERT_EQ(f.Read(std::span(buf).first(2)), 2u);
        f.Seek(0);
        const std::size_t n = f.Read(buf);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), n), c.bytes);
        EXPECT_EQ(f.Read(buf), 0u);
    }
}

TEST(DosFile, WriteBudgetMakesAWriteShort)
{
    TempDrives drives;
    drives.Map('C');
    drives.Map('D');
    // The budget is counted over all writes to the drive: 6 bytes go through, then 4 of the next
    // 6, then none. A short write does not throw, so the caller has to compare the count.
    drives.FailWritesAfter('C', 10);
    DosFile f;
    ASSERT_TRUE(f.Open("C:\\FULL.BIN", DosFile::Mode::Create));
    EXPECT_EQ(f.Write(Bytes("123456")), 6u);
    EXPECT_EQ(f.Write(Bytes("789ABC")), 4u) << "budget of 10 bytes used up";
    EXPECT_EQ(f.Write(Bytes("x")), 0u);
    f.Close();
    EXPECT_EQ(drives.Read(drives.Host('C') / "FULL.BIN"), "123456789A");

    DosFile other;
    ASSERT_TRUE(other.Open("D:\\FREE.BIN", DosFile::Mode::Create));
    EXPECT_EQ(other.Write(Bytes("123456")), 6u) << "other drives are not limited";

    // nullopt takes the limit away again, and the same DosFile object can be opened anew after
    // Close.
    drives.FailWritesAfter('C', std::nullopt);
    ASSERT_TRUE(f.Open("C:\\FULL.BIN", DosFile::Mode::ReadWrite));
    EXPECT_EQ(f.Write(Bytes("zz")), 2u);
}

TEST(DosFile, DateOfAnOpenFile)
{
    TempDrives drives;
    drives.Map('C');
    DosFile f;
    ASSERT_TRUE(f.Open("C:\\D.TXT", DosFile::Mode::Create));
    // DOS packs the date in the high word as years since 1980, month, day, and the time in the low
    // word as hour, minute, seconds halved. 12, 11, 30 and 23, 59, 29 are 30 November 1992,
    // 23:59:58.
    const std::uint32_t when
        = ((12u << 9) | (11u << 5) | 30u) << 16 | (23u << 11) | (59u << 5) | 29u;
    f.SetDateTime(when);
    EXPECT_EQ(f.GetDateTime(), when);
    f.Close();
    // Asked again by name after Close, since closing a written file must not put the current time
    // over the date that was set.
    EXPECT_EQ(DosNamespace::Instance().GetFileDateTime("C:\\D.TXT"), when);
}

TEST(AtomicFileWriter, DiscardedWriterLeavesTheOldFile)
{
    TempDrives drives;
    const fs::path c = drives.Map('C', DRIVE_FIXED, std::nullopt, false);
    drives.Write('C', "App.Ini", "old");
    {
        // Ends at the closing brace without Commit, which is what drops the new bytes and the
        // temporary file.
        AtomicFileWriter w("C:\\APP.INI");
        EXPECT_EQ(w.File().Write(Bytes("new and longer")), 14u);
        EXPECT_EQ(Names(c).size(), 2u) << "temporary file beside the target";
        // Only a part of the name is checked. It starts from the target as typed, APP.INI, not
        // from App.Ini on disk.
        EXPECT_NE(w.TempName().find("C:\\APP.INI.~tmp"), std::string::npos) << w.TempName();
    }
    EXPECT_EQ(drives.Read(c / "App.Ini"), "old");
    EXPECT_EQ(Names(c), (std::vector<std::string> { "App.Ini" })) << "temporary file removed";
}

TEST(AtomicFileWriter, CommitReplacesTheFileOfAnyCase)
{
    // The two settings must give the same visible result, so everything below is checked for both.
    for (const auto durability :
        { AtomicFileWriter::Durability::Sync, AtomicFileWriter::Durability::NoSync }) {
        SCOPED_TRACE(durability == AtomicFileWriter::Durability::Sync ? "Sync" : "NoSync");
        TempDrives drives;
        const fs::path c = drives.Map('C', DRIVE_FIXED, std::nullopt, false);
        const fs::path old = drives.Write('C', "App.Ini", "old");
        // A mode that a newly made file would not normally get, so the check below shows that it
        // was carried over from the old file.
        chmod(old.c_str(), 0600);
        AtomicFileWriter w("C:\\APP.INI");
        w.File().Write(Bytes("new"));
        // 10, 1, 2 and hour 3: 2 January 1990, 03:00:00.
        const std::uint32_t when = ((10u << 9) | (1u << 5) | 2u) << 16 | (3u << 11);
        w.Commit(when, durability);
        EXPECT_EQ(drives.Read(c / "App.Ini"), "new");
        EXPECT_EQ(Names(c), (std::vector<std::string> { "App.Ini" }));
        EXPECT_EQ(DosNamespace::Instance().GetFileDateTime("C:\\APP.INI"), when);
        struct stat st { };
        // The old path now leads to the new file. The name kept its case, or stat would fail here
        // on a case-sensitive host.
        ASSERT_EQ(stat(old.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "permissions kept";
        // A writer commits once; a second call throws instead of touching the file again.
        EXPECT_THROW(w.Commit(), EInOutError);
        // The constructor itself throws, because the temporary file needs an existing folder to
        // sit in.
        EXPECT_THROW(AtomicFileWriter("C:\\NOFOLDER\\X.INI"), EInOutError);
    }
}

// A target that is a link: the bytes go where the link leads, the temporary file sits in that
// file's folder and the links stay. A link to nowhere names the file to create if that file's
// folder exists; otherwise, and for a chain that never ends, the write fails and the links stay.
TEST(AtomicFileWriter, WritesThroughLinks)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>>
            links; // name on C: -> target; "@" is the outside folder
        const char* real; // the file written, under the outside folder; null: the write fails
        // Whether real.ini exists beforehand, with "old" in it and mode 0600; without it the write
        // has to create the file.
        bool oldFile;
    };
    const std::vector<Case> cases {
        { "to a file in another folder", { { "APP.INI", "@/real.ini" } }, "real.ini", true },
        { "relative", { { "APP.INI", "../outside/real.ini" } }, "real.ini", true },
        { "chain of two", { { "APP.INI", "MID.INI" }, { "MID.INI", "@/real.ini" } }, "real.ini",
            true },
        { "dangling, its folder there", { { "APP.INI", "@/new.ini" } }, "new.ini", false },
        { "dangling, no folder", { { "APP.INI", "@/gone/new.ini" } }, nullptr, false },
        { "a loop", { { "APP.INI", "MID.INI" }, { "MID.INI", "APP.INI" } }, nullptr, false },
        { "a link to itself", { { "APP.INI", "APP.INI" } }, nullptr, false },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDrives drives;
        const fs::path c = drives.Map('C', DRIVE_FIXED, std::nullopt, false);
        const fs::path outside = c.parent_path() / "outside";
        fs::create_directories(outside);
        if (k.oldFile) {
            std::ofstream(outside / "real.ini") << "old";
            chmod((outside / "real.ini").c_str(), 0600);
        }
        for (const auto& [name, target] : k.links) {
            // "@/real.ini" becomes the outside folder plus "/real.ini"; substr(1) keeps the slash.
            // Other targets stay relative to the folder of the link, and "../outside" works
            // because outside is made next to the root of C:.
            std::string to = target;
            if (to.starts_with("@"))
                to = outside.string() + to.substr(1);
            // A link stores its target as text and does not need it to exist, so loops and
            // dangling links can be made in any order.
            fs::create_symlink(to, c / name);
        }
        // symlink_status looks at the link itself. fs::status would follow it, and would report a
        // dangling link as not found.
        const auto linksStay = [&] {
            for (const auto& [name, target] : k.links)
                EXPECT_TRUE(fs::is_symlink(fs::symlink_status(c / name))) << name;
        };
        if (!k.real) {
            // A failed write must leave nothing in the outside folder either, not even a temporary
            // file.
            EXPECT_THROW(WriteWholeFileAtomic("C:\\APP.INI", "new"), EInOutError);
            linksStay();
            EXPECT_EQ(Names(outside).size(), 0u);
            continue;
        }
        {
            AtomicFileWriter w("C:\\APP.INI");
            // Before Commit there is the temporary file plus the old one if there was any; a file
            // to be created does not yet appear under its own name.
            EXPECT_EQ(Names(outside).size(), k.oldFile ? 2u : 1u)
                << "temporary file beside the real one";
            w.File().Write(Bytes("new"));
            w.Commit();
        }
        linksStay();
        EXPECT_EQ(drives.Read(outside / k.real), "new");
        EXPECT_EQ(Names(outside), (std::vector<std::string> { k.real })) << "no temporary file";
        // Read back by the DOS name, so reading follows the same links as writing did.
        EXPECT_EQ(ReadWholeFile("C:\\APP.INI"), "new");
        if (k.oldFile) {
            struct stat st { };
            ASSERT_EQ(stat((outside / k.real).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << "permissions kept";
        }
    }
}

// Filling a folder with new names through this process keeps its cached listing exact, so
// each new name costs no read of the folder; changes made beside us are still seen.
TEST(AtomicFileWriter, FillingAFolderReadsItOnce)
{
    TempDrives drives;
    const fs::path c = drives.Map('C', DRIVE_FIXED, std::nullopt, false);
    fs::create_directories(c / "Target");
    auto& ns = DosNamespace::Instance();
    // This miss makes the namespace read the empty folder, so its listing is already held when the
    // counter is taken below.
    ASSERT_FALSE(ns.FileExists("C:\\TARGET\\NONE.TXT"));
    const std::uint64_t scans = ns.FolderScans();
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "C:\\TARGET\\F" + std::to_string(i) + ".Bin";
        // Odd numbers go through a temporary file and a rename, even ones are created directly and
        // stay empty. Both ways have to enter the new name in the kept listing.
        if (i % 2) {
            AtomicFileWriter w(name);
            w.File().Write(Bytes("data"));
            w.Commit(std::nullopt, AtomicFileWriter::Durability::NoSync);
        } else {
            DosFile f;
            ASSERT_TRUE(f.Open(name, DosFile::Mode::CreateNew)) << name;
        }
    }
    // Has to come before the outside changes below, since those can only be seen by reading the
    // folder again.
    EXPECT_EQ(ns.FolderScans(), scans) << "the folder was read again";
    EXPECT_EQ(Names(c / "Target").size(), std::size_t(kFiles)) << "no temporary file left";
    // Found case-blind from the kept listing.
    EXPECT_EQ(ns.ToHost("C:\\TARGET\\F7.BIN"), c / "Target" / "F7.Bin");
    // F7 came from the atomic writer and F398 from a plain create, so both kinds of new name are
    // looked up.
    EXPECT_TRUE(ns.FileExists("c:\\target\\f398.bin"));

    // Another program's changes, right after ours and within the same mtime tick.
    std::ofstream(c / "Target" / "Beside.Txt") << "x";
    // The answer carries the case found on disk, Beside.Txt, which a name put together from the
    // request would not have.
    EXPECT_EQ(ns.ToHost("C:\\TARGET\\BESIDE.TXT"), c / "Target" / "Beside.Txt");
    fs::remove(c / "Target" / "F7.Bin");
    EXPECT_FALSE(ns.FileExists("C:\\TARGET\\F7.BIN"));
    // A rename from outside has two halves: the old name must vanish and the new one appear.
    fs::rename(c / "Target" / "F9.Bin", c / "Target" / "Moved.Bin");
    EXPECT_FALSE(ns.FileExists("C:\\TARGET\\F9.BIN"));
    EXPECT_TRUE(ns.FileExists("C:\\TARGET\\MOVED.BIN"));
    // Our own delete and rename.
    EXPECT_TRUE(ns.DeleteFile("C:\\TARGET\\F11.BIN"));
    EXPECT_FALSE(ns.FileExists("C:\\TARGET\\F11.BIN"));
    // The new name is kept as typed, as the look-up in capitals below shows.
    EXPECT_TRUE(ns.RenameFile("C:\\TARGET\\F13.BIN", "C:\\TARGET\\Renamed.Bin"));
    EXPECT_FALSE(ns.FileExists("C:\\TARGET\\F13.BIN"));
    EXPECT_EQ(ns.ToHost("C:\\TARGET\\RENAMED.BIN"), c / "Target" / "Renamed.Bin");

    // Names differing only in case: removing one leaves the other found.
    std::ofstream(c / "Target" / "twin.txt") << "a";
    std::ofstream(c / "Target" / "Twin.txt") << "b";
    // Both match case-blind, and 'T' sorts before 't', so Twin.txt is chosen while it exists. Once
    // it is gone, twin.txt must not be forgotten along with it.
    EXPECT_EQ(ns.ToHost("C:\\TARGET\\TWIN.TXT"), c / "Target" / "Twin.txt");
    fs::remove(c / "Target" / "Twin.txt");
    EXPECT_EQ(ns.ToHost("C:\\TARGET\\TWIN.TXT"), c / "Target" / "twin.txt");

    // The folder replaced by another of the same name.
    fs::rename(c / "Target", c / "Old");
    fs::create_directories(c / "Target");
    std::ofstream(c / "Target" / "Fresh.Txt") << "x";
    EXPECT_FALSE(ns.FileExists("C:\\TARGET\\F1.BIN"));
    EXPECT_TRUE(ns.FileExists("C:\\TARGET\\FRESH.TXT"));
}

TEST(NewFileWriter, WritesInPlaceOnlyWhereNothingIs)
{
    TempDrives drives;
    const fs::path c = drives.Map('C');
    const fs::path app = c / "APP";
    fs::create_directories(app);
    {
        NewFileWriter writer;
        // Takes the DOS name and the host path of the same file, and answers false instead of
        // throwing when it cannot create it.
        ASSERT_TRUE(writer.Create("C:\\APP\\NEW.DAT", app / "NEW.DAT"));
        writer.File().Write(Bytes("new bytes"));
        // Unlike the atomic writer, the bytes go straight into the file under its final name, so
        // it is visible before Commit.
        EXPECT_EQ(Names(app), std::vector<std::string> { "NEW.DAT" }) << "no temporary file";
        writer.Commit();
    }
    EXPECT_EQ(drives.Read(app / "NEW.DAT"), "new bytes");
    {
        NewFileWriter writer;
        ASSERT_TRUE(writer.Create("C:\\APP\\PART.DAT", app / "PART.DAT"));
        // No Commit follows, so the half-written file must go when the writer does; otherwise it
        // would pass for a finished one.
        writer.File().Write(Bytes("half"));
    }
    EXPECT_FALSE(fs::exists(app / "PART.DAT")) << "an uncommitted file is removed";
    // A name that is taken, by a file, a link to nowhere or a folder, is never opened.
    fs::create_symlink(app / "nowhere", app / "LINK.DAT");
    fs::create_directory(app / "DIR.DAT");
    for (const char* taken : { "NEW.DAT", "LINK.DAT", "DIR.DAT" }) {
        SCOPED_TRACE(taken);
        NewFileWriter writer;
        // Cleared first, so that a value left by an earlier call cannot pass for the answer of
        // this one.
        errno = 0;
        EXPECT_FALSE(writer.Create(std::string("C:\\APP\\") + taken, app / taken));
        // errno tells a taken name (EEXIST) from a missing folder (ENOENT, below), which the false
        // alone does not.
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(drives.Read(app / "NEW.DAT"), "new bytes");
    EXPECT_TRUE(fs::is_symlink(app / "LINK.DAT"));
    EXPECT_FALSE(fs::exists(app / "nowhere"));
    NewFileWriter writer;
    EXPECT_FALSE(writer.Create("C:\\NONE\\X.DAT", c / "NONE" / "X.DAT")) << "no folder";
    EXPECT_EQ(errno, ENOENT);
}

TEST(WholeFiles, ReadAndAtomicWrite)
{
    TempDrives drives;
    const fs::path c = drives.Map('C', DRIVE_FIXED, std::nullopt, false);
    // The line ends are written and read back as they are, with no translation: 16 bytes in all.
    WriteWholeFileAtomic("C:\\Made.Txt", "line 1\r\nline 2\r\n");
    EXPECT_EQ(ReadWholeFile("c:\\made.txt"), "line 1\r\nline 2\r\n");
    EXPECT_EQ(ReadWholeFile("C:\\MADE.TXT", 100), "line 1\r\nline 2\r\n");
    // The second argument is an upper limit. 16 bytes fit in 100 but not in 4, and a file that is
    // too long throws instead of being cut off.
    EXPECT_THROW(ReadWholeFile("C:\\MADE.TXT", 4), EInOutError);
    try {
        ReadWholeFile("C:\\NONE.TXT");
        ADD_FAILURE() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("C:\\NONE.TXT"), std::string::npos) << e.what();
        // 2 is the DOS code for a file that was not found.
        EXPECT_EQ(e.errorCode, 2);
    }
    // A full disk throws and keeps the old file.
    drives.FailWritesAfter('C', 3);
    // The 11 bytes do not fit the budget of 3. DosFile would only report a short count; here that
    // has to become an exception before the old file is replaced.
    EXPECT_THROW(WriteWholeFileAtomic("C:\\MADE.TXT", "replacement"), EInOutError);
    EXPECT_EQ(ReadWholeFile("C:\\MADE.TXT"), "line 1\r\nline 2\r\n");
    // The temporary file of the failed write is gone too.
    EXPECT_EQ(Names(c), (std::vector<std::string> { "Made.Txt" }));
}

} // namespace
