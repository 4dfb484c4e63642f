// Damaged and hostile disk images and archives, made here from good ones the standard tools
// make: each is a clear error for what is damaged, quickly and without a large allocation,
// and the rest of a good image still reads.

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/images/disk_image.h"
#include "tests/support/image_tools.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/temp_drives.h"

#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// Limit on the processor time one damaged image may cost; a sanitized build runs slower and gets
// five times as much.
constexpr double kSeconds = kSanitized ? 5.0 : 1.0;
// Limit on how far the process's peak memory may grow during one case. It is checked in plain
// builds only.
constexpr long kMegabytes = 64;

// User plus system time of this whole process, so time spent waiting, or used by other programs on
// a busy machine, does not count. Only the difference between two calls means anything.
double CpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so the difference
// between two calls shows only growth beyond the earlier peak: a case that stays under what an
// earlier one reached measures 0.
long PeakMegabytes()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadHost(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteHost(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A FAT12 floppy opened for patching: its layout from the boot sector.
struct Fat12 {
    std::string bytes;
    // The starting values only hold until the constructor has read the boot sector. All the ...At
    // members are byte offsets into `bytes`.
    std::size_t sector = 512, fatAt = 0, rootAt = 0, dataAt = 0, clusterBytes = 512;
    explicit Fat12(std::string image)
        : bytes(std::move(image))
    {
        // Little-endian. Each byte goes through uint8_t first, because a plain char may be signed
        // and would spread its sign bit over the result.
        const auto u16 = [&](std::size_t at) {
            return std::size_t(std::uint8_t(bytes[at]))
                | std::size_t(std::uint8_t(bytes[at + 1])) << 8;
        };
        // The regions follow one another: reserved sectors, FATs, root folder, data. With 512-byte
        // sectors, 1 reserved sector, 2 FATs of 9 sectors and 224 root entries, fatAt is 512,
        // rootAt is 512 + 2 * 9 * 512 = 9728 and dataAt is 9728 + 224 * 32 = 16896.
        sector = u16(11);
        clusterBytes = sector * std::uint8_t(bytes[13]);
        fatAt = u16(14) * sector;
        rootAt = fatAt + std::uint8_t(bytes[16]) * u16(22) * sector;
        dataAt = rootAt + u16(17) * 32;
    }
    // The directory entry of an 8.3 name ("SETUP   LST") in the folder at `folderAt`.
    std::size_t Entry(const std::string& name83, std::size_t folderAt) const
    {
        // Looks at up to 224 entries of 32 bytes without stopping at an end mark. A folder shorter
        // than that is scanned on into whatever follows it, and the first match counts, so ask
        // only for names known to be there.
        for (std::size_t at = folderAt; at < folderAt + 16 * 32 * 14; at += 32)
            if (bytes.compare(at, 11, name83) == 0)
                return at;
        throw std::runtime_error(name83 + " not in the folder");
    }
    // `entry` is the byte offset that Entry() returned; the cluster number is the little-endian
    // word at 26 in it.
    unsigned FirstCluster(std::size_t entry) const
    {
        return unsigned(std::uint8_t(bytes[entry + 26]))
            | unsigned(std::uint8_t(bytes[entry + 27])) << 8;
    }
    void SetFirstCluster(std::size_t entry, unsigned cluster)
    {
        bytes[entry + 26] = char(cluster & 0xff);
        bytes[entry + 27] = char(cluster >> 8);
    }
    // Changes only the size field at 28 in the entry. The cluster chain stays as it was, so the
    // two can be made to disagree.
    void SetSize(std::size_t entry, std::uint32_t size)
    {
        for (int i = 0; i < 4; ++i)
            bytes[entry + 28 + std::size_t(i)] = char((size >> (8 * i)) & 0xff);
    }
    // Data clusters are numbered from 2, so cluster 2 lies at dataAt itself and, with 512-byte
    // clusters, cluster 5 at dataAt + 1536. A number below 2 would wrap round.
    std::size_t ClusterAt(unsigned cluster) const { return dataAt + (cluster - 2) * clusterBytes; }
    // Both FAT copies: cluster `n` is followed by `next`.
    void Link(unsigned n, unsigned next)
    {
        // Relies on the image having exactly two FATs. Both are patched alike, so it makes no
        // difference which copy a reader uses.
        const std::size_t fatBytes = (rootAt - fatAt) / 2;
        for (std::size_t fat = fatAt; fat < rootAt; fat += fatBytes) {
            // Two 12-bit entries share three bytes. Linking to 0x123, entry 4 starts at byte 6:
            // 0x23 goes there and 1 into the low half of byte 7. Entry 5 starts at byte 7: 3 goes
            // into its high half and 0x12 into byte 8. The masks keep the neighbour's half of the
            // shared byte.
            const std::size_t at = fat + n * 3 / 2;
            auto lo = std::uint8_t(bytes[at]), hi = std::uint8_t(bytes[at + 1]);
            if (n & 1) {
                lo = std::uint8_t((lo & 0x0f) | ((next & 0x0f) << 4));
                hi = std::uint8_t(next >> 4);
            } else {
                lo = std::uint8_t(next & 0xff);
                hi = std::uint8_t((hi & 0xf0) | ((next >> 8) & 0x0f));
            }
            bytes[at] = char(lo);
            bytes[at + 1] = char(hi);
        }
    }
};

// Everything a drive can be asked of the image in A:, with every name tried: listings down
// to a depth, every file read. Returns the names that could not be read.
std::vector<std::string> ReadEverything(const std::string& folder, int depth = 0)
{
    std::vector<std::string> failed;
    // Ends the descent when a folder leads back to itself. Such a cut is not reported as a
    // failure.
    if (depth > 12)
        return failed;
    auto& ns = DosNamespace::Instance();
    for (const DosDirEntry& e : ns.ListDirectory(folder)) {
        // The root "A:\" already ends in a backslash; deeper folders do not.
        const std::string name = folder + (folder.back() == '\\' ? "" : "\\") + e.name;
        if (e.isDirectory) {
            auto inner = ReadEverything(name, depth + 1);
            failed.insert(failed.end(), inner.begin(), inner.end());
            continue;
        }
        DosFile file;
        if (!file.Open(name, DosFile::Mode::Read)) {
            // Bare names are collected, without their folder, so the same file reached by two
            // paths appears twice.
            failed.push_back(e.name);
            continue;
        }
        try {
            std::vector<std::byte> buffer(65536);
            // A short read marks the end of the file. Damage in the middle is expected to surface
            // as EInOutError instead, which is caught per file so the remaining ones are still
            // tried.
            while (file.Read(buffer) == buffer.size()) { }
        } catch (const EInOutError&) {
            failed.push_back(e.name);
        }
    }
    return failed;
}

// Every test gets its own temporary drives with a fresh good floppy and CD image, and damages
// copies of them.
class HostileImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveImageTool("mformat") || !HaveImageTool("xorriso") || !HaveImageTool("zip"))
            GTEST_SKIP() << "mtools, xorriso or zip is not installed (scripts/install-deps.sh)";
        drives.Map('C');
        const fs::path src = drives.Base() / "src";
        WriteHost(src / "GOOD.TXT", "good");
        // BIG.DAT has to span several clusters so that its chain can be bent into a loop, and be
        // longer than OTHER.DAT so that its chain can serve for both.
        WriteHost(src / "BIG.DAT", std::string(5000, 'b'));
        WriteHost(src / "OTHER.DAT", std::string(3000, 'o'));
        // LOOP is an empty folder whose entry the floppy test later points back at SUB.
        fs::create_directories(src / "SUB" / "LOOP");
        WriteHost(src / "SUB" / "IN.TXT", "in");
        MakeFloppy(drives.Base() / "GOOD.IMG", src, "GOOD");
        MakeIso(drives.Base() / "GOOD.ISO", src, "GOOD", false);
    }

    // Runs `body` on the patched image in A: and checks it stays within the bounds.
    void Bounded(const std::string& what, const fs::path& image, const std::function<void()>& body)
    {
        SCOPED_TRACE(what);
        drives.MapImages('A', DRIVE_REMOVABLE, { image });
        // Measured after the image is mapped, so the bounds apply to `body`. An ASSERT that fails
        // inside `body` leaves only that lambda, and the bounds are still checked.
        const double cpu = CpuSeconds();
        const long peak = PeakMegabytes();
        body();
        EXPECT_LT(CpuSeconds() - cpu, kSeconds);
        if (!kSanitized) {
            EXPECT_LT(PeakMegabytes() - peak, kMegabytes);
        }
    }

    fs::path Patched(const std::string& name, const std::function<void(Fat12&)>& patch)
    {
        // Reads the good image anew each time, so patches never add up from one case to the next.
        Fat12 fat(ReadHost(drives.Base() / "GOOD.IMG"));
        patch(fat);
        const fs::path out = drives.Base() / name;
        WriteHost(out, fat.bytes);
        return out;
    }

    TempDrives drives;
};

TEST_F(HostileImages, DamagedFloppiesFailTheDamagedFileOnly)
{
    struct Row {
        const char* name;
        std::function<void(Fat12&)> patch;
        std::vector<std::string> failing; // files listed that cannot be read; the rest can
        bool bigListed = true; // libtsk drops an entry whose cluster or size cannot be
    };
    const Row rows[] = {
        { "FAT chain that loops",
            [](Fat12& f) {
                const unsigned big = f.FirstCluster(f.Entry("BIG     DAT", f.rootAt));
                // Counts on the clusters of BIG.DAT lying in a row, as on a freshly filled disk.
                // The chain then runs big, big + 1, big + 2, big and so on without an end mark.
                f.Link(big + 2, big);
            },
            { "BIG.DAT" } },
        { "cross-linked clusters",
            [](Fat12& f) {
                // Both files now start at the same cluster. OTHER.DAT needs 3000 bytes and the
                // chain holds 5000, so both still read without an error; what OTHER.DAT then
                // contains is not checked.
                f.SetFirstCluster(f.Entry("OTHER   DAT", f.rootAt),
                    f.FirstCluster(f.Entry("BIG     DAT", f.rootAt)));
            },
            {} },
        { "cluster past the end",
            [](Fat12& f) { f.SetFirstCluster(f.Entry("BIG     DAT", f.rootAt), 0xFE0); }, {},
            false },
        { "huge claimed size",
            [](Fat12& f) { f.SetSize(f.Entry("BIG     DAT", f.rootAt), 0xFFFFFF00u); }, {}, false },
        { "folder that contains itself",
            [](Fat12& f) {
                const std::size_t sub = f.Entry("SUB        ", f.rootAt);
                const std::size_t inSub = f.ClusterAt(f.FirstCluster(sub));
                // LOOP gets SUB's own first cluster, so opening SUB\LOOP shows the contents of SUB
                // again, LOOP included.
                f.SetFirstCluster(f.Entry("LOOP       ", inSub), f.FirstCluster(sub));
            },
            {} },
    };
    for (const Row& row : rows) {
        // The first four characters name the image file, so they must differ between rows.
        const fs::path image = Patched(std::string(row.name).substr(0, 4) + ".IMG", row.patch);
        Bounded(row.name, image, [&] {
            auto failed = ReadEverything("A:\\");
            // A name can fail once for every path that leads to it, while the row lists it once.
            std::sort(failed.begin(), failed.end());
            failed.erase(std::unique(failed.begin(), failed.end()), failed.end());
            EXPECT_EQ(failed, row.failing);
            EXPECT_EQ(DosNamespace::Instance().FileExists("A:\\BIG.DAT"), row.bigListed);
            // GOOD.TXT is touched by none of the patches, so it must read in full whatever
            // happened to its neighbours.
            DosFile good;
            ASSERT_TRUE(good.Open("A:\\GOOD.TXT", DosFile::Mode::Read));
            std::string text(4, '\0');
            EXPECT_EQ(good.Read(std::as_writable_bytes(std::span(text))), 4u);
            EXPECT_EQ(text, "good");
        });
    }
    // A folder that lists itself is entered once; in it, the entry that leads back is cut.
    EXPECT_TRUE(DosNamespace::Instance().DirectoryExists("A:\\SUB\\LOOP"));
    // A: still holds the image of the last row, so the folder that contains itself has to stay
    // last in the table. IN.TXT is found here because LOOP shares SUB's cluster.
    EXPECT_TRUE(DosNamespace::Instance().FileExists("A:\\SUB\\LOOP\\IN.TXT"));
    EXPECT_FALSE(DosNamespace::Instance().DirectoryExists("A:\\SUB\\LOOP\\LOOP"));
}

TEST_F(HostileImages, CdRecordRunningPastItsSectorIsAClearError)
{
    std::string iso = ReadHost(drives.Base() / "GOOD.ISO");
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(iso[at])) | std::uint32_t(std::uint8_t(iso[at + 1])) << 8
            | std::uint32_t(std::uint8_t(iso[at + 2])) << 16
            | std::uint32_t(std::uint8_t(iso[at + 3])) << 24;
    };
    // The root record of the primary volume descriptor names the root folder's sector.
    const std::size_t root = std::size_t(u32(16 * 2048 + 156 + 2)) * 2048;
    std::size_t last = 0;
    // A directory record begins with its own length, and a zero there ends the records. `last`
    // stops on the final one.
    for (std::size_t at = root; std::uint8_t(iso[at]) != 0; at += std::uint8_t(iso[at]))
        last = at;
    iso[last] = char(std::min<std::size_t>(255, root + 2048 - last + 64));
    WriteHost(drives.Base() / "PAST.ISO", iso);
    // No particular listing is expected. The case passes if no exception escapes and the bounds
    // hold.
    Bounded("record past its sector", drives.Base() / "PAST.ISO", [&] {
        (void)ReadEverything("A:\\");
        (void)DosNamespace::Instance().FileExists("A:\\GOOD.TXT");
    });
    // Every directory record claiming the most: still a clean answer.
    for (std::size_t at = root; at < root + 2048; at += 34)
        iso[at] = char(0xff);
    // Built on the bytes already changed for PAST.ISO, not on a fresh copy of the good image.
    WriteHost(drives.Base() / "FULL.ISO", iso);
    Bounded("every record at its longest", drives.Base() / "FULL.ISO",
        [&] { (void)ReadEverything("A:\\"); });
}

TEST_F(HostileImages, ArchiveBombsAndFalseSizesAreRefused)
{
    // An image of 100 MB of zeros packed into a few hundred kilobytes.
    const fs::path bomb = drives.Base() / "bomb";
    fs::create_directories(bomb);
    {
        std::ofstream out(bomb / "DISK1.IMG", std::ios::binary);
        const std::string mb(1 << 20, '\0');
        for (int i = 0; i < 100; ++i)
            out << mb;
    }
    MakeArchive(drives.Base() / "BOMB.ZIP", bomb, { "DISK1.IMG" });
    fs::remove(bomb / "DISK1.IMG");
    // Taken once the image is written and packed, so that work counts against neither bound.
    const double cpu = CpuSeconds();
    const long peak = PeakMegabytes();
    // Looking for disks in the archive still names the oversized image; the refusal comes only
    // when it is opened.
    EXPECT_EQ(DisksInside(drives.Base() / "BOMB.ZIP", "SETUP.LST"),
        (std::vector<fs::path> { drives.Base() / "BOMB.ZIP" / "DISK1.IMG" }));
    try {
        (void)OpenImageDisk(drives.Base() / "BOMB.ZIP" / "DISK1.IMG");
        ADD_FAILURE() << "the bomb opened";
    } catch (const ImageError& e) {
        // Only ImageError is caught, so an exception of another type fails the test too.
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    EXPECT_LT(CpuSeconds() - cpu, kSeconds);
    if (!kSanitized) {
        EXPECT_LT(PeakMegabytes() - peak, kMegabytes);
    }

    // A member that claims 2 GB in both its headers but holds 5000 bytes.
    WriteHost(bomb / "CLAIM.DAT", std::string(5000, 'c'));
    MakeArchive(drives.Base() / "CLAIM.ZIP", bomb, { "CLAIM.DAT" });
    std::string zip = ReadHost(drives.Base() / "CLAIM.ZIP");
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            zip[at + std::size_t(i)] = char((v >> (8 * i)) & 0xff);
    };
    // CLAIM.DAT is the only member, so its local header starts at byte 0 of the archive.
    put32(22, 0x7fffffffu); // local header: uncompressed size
    const std::size_t central = zip.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // The same field lies at 24 in the central directory's header. Both get the same value, so
    // comparing the two headers does not reveal the false size.
    put32(central + 24, 0x7fffffffu);
    WriteHost(drives.Base() / "CLAIM.ZIP", zip);
    Bounded("false size in an archive", drives.Base() / "CLAIM.ZIP", [&] {
        // The size is reported as claimed. Only reading finds that the data ends after 5000 bytes,
        // and the file then counts as failed; the memory bound also rules out setting aside 2 GB
        // on the strength of the claim.
        EXPECT_EQ(DosNamespace::Instance().FileSize("A:\\CLAIM.DAT"), 0x7fffffffu);
        EXPECT_EQ(ReadEverything("A:\\"), (std::vector<std::string> { "CLAIM.DAT" }));
    });
}

} // namespace
