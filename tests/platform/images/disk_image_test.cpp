// The image readers on images made by the standard tools: what a folder lists (long and 8.3
// names, no deleted entries, labels), what a file reads, and archives as folder trees.

#include "platform/images/disk_image.h"
#include "tests/support/image_tools.h"
#include "tests/support/temp_folder.h"

#include <QProcess>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Parent folders are made first because a file stream does not create them. Binary mode keeps
// "\r\n" as written on any host, and the temporary stream closes at the end of its statement, so
// the bytes are on disk before an image tool reads the file.
void WriteHost(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Keeps the listing's order and marks folders with a trailing slash, so a single vector compare
// checks name, kind and order together.
std::vector<std::string> NamesOf(const std::vector<ImageEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name + (e.isDirectory ? "/" : ""));
    return names;
}

// Matches the exact spelling and throws when the name is absent, so a missing entry ends the test
// with its name. The result refers into the list that List returned and is good only while the
// image keeps that list.
const ImageEntry& EntryNamed(DiskImage& image, std::uint64_t folder, const std::string& name)
{
    const auto& entries = image.List(folder);
    const auto it = std::find_if(
        entries.begin(), entries.end(), [&](const ImageEntry& e) { return e.name == name; });
    if (it == entries.end())
        throw std::runtime_error(name + " not listed");
    return *it;
}

// Trims the buffer to the count ReadAt returned, so a short read fails a compare by length instead
// of passing as trailing zeros.
std::string ReadAll(DiskImage& image, const ImageEntry& entry)
{
    auto file = image.Open(entry);
    std::string bytes(file->Size(), '\0');
    const std::size_t n = file->ReadAt(0, std::as_writable_bytes(std::span(bytes)));
    bytes.resize(n);
    return bytes;
}

// The i * 7 part alone would repeat every 256 bytes, and two swapped sectors would then look
// alike. Adding i / 251 shifts it: byte 0 is 0, byte 256 is 1 and byte 512 is 2.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

} // namespace

TEST(DiskImages, FloppyListsLongAndShortNamesAndHidesDeletedOnes)
{
    IMAGE_TOOL_OR_SKIP("mformat");
    TempFolder tmp("floppy");
    WriteHost(tmp / "src" / "SETUP.LST", "[Options]\r\n");
    // 70000 bytes is above 65535, so a size kept in 16 bits would show, and the file needs many
    // clusters.
    WriteHost(tmp / "src" / "A Long File Name.wmf", Pattern(70000));
    WriteHost(tmp / "src" / "SUB" / "inner.txt", "inner");
    const fs::path image = tmp / "DISK1.IMG";
    MakeFloppy(image, tmp / "src", "SETUPDISK1");
    // Copies a file onto the image and then deletes it. FAT deletion marks the directory entry and
    // leaves its slot in place, so the listing has a stale entry to skip.
    RunImageTool(
        { "mcopy", "-i", image.string(), (tmp / "src" / "SETUP.LST").string(), "::GONE.TXT" });
    RunImageTool({ "mdel", "-i", image.string(), "::GONE.TXT" });

    const ImageDisk disk = OpenImageDisk(image);
    DiskImage& fat = *disk.image;
    EXPECT_EQ(fat.GetKind(), DiskImage::Kind::Fat);
    EXPECT_EQ(fat.Label(), "SETUPDISK1");
    auto names = NamesOf(fat.List(disk.rootId));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "A Long File Name.wmf", "SETUP.LST", "SUB/" }));
    const ImageEntry& wmf = EntryNamed(fat, disk.rootId, "A Long File Name.wmf");
    // The short name drops the spaces, turns to capitals, keeps six letters and adds a number: "A
    // Long File Name" gives ALONGF, then ~1.
    EXPECT_EQ(wmf.shortName, "ALONGF~1.WMF");
    EXPECT_EQ(wmf.size, 70000u);
    EXPECT_GT(wmf.mtime, 0);
    EXPECT_EQ(ReadAll(fat, wmf), Pattern(70000));
    // Reads at any offset, across clusters.
    auto file = fat.Open(wmf);
    std::string middle(5000, '\0');
    // With 512-byte sectors, offset 33333 is 53 bytes into sector 65 and the read ends inside
    // sector 74, so neither end falls on a boundary.
    ASSERT_EQ(file->ReadAt(33333, std::as_writable_bytes(std::span(middle))), 5000u);
    EXPECT_EQ(middle, Pattern(70000).substr(33333, 5000));
    const ImageEntry& sub = EntryNamed(fat, disk.rootId, "SUB");
    // A folder's entry id serves as the folder argument for the next List, which is how the tests
    // walk down a tree.
    EXPECT_EQ(ReadAll(fat, EntryNamed(fat, sub.id, "inner.txt")), "inner");
    // 2880 sectors of 512 bytes.
    EXPECT_EQ(fat.Capacity(), 1474560u);
    // Bounds instead of an exact figure, since the FATs, the root folder and cluster rounding take
    // space too. The upper bound shows that the 70000-byte file is counted as used.
    EXPECT_GT(fat.FreeBytes(), 1300000u);
    EXPECT_LT(fat.FreeBytes(), 1474560u - 70000u);
}

TEST(DiskImages, DmfFloppyReads)
{
    IMAGE_TOOL_OR_SKIP("mformat");
    TempFolder tmp("dmf");
    WriteHost(tmp / "src" / "DATA.CAB", Pattern(300000));
    MakeFloppy(tmp / "DMF.IMG", tmp / "src", "DMFDISK", true);
    // 80 tracks, 2 sides and 21 sectors of 512 bytes make 1720320, against 18 sectors per track on
    // the 1474560-byte floppy. This confirms the image has the denser layout before its reading is
    // tested.
    ASSERT_EQ(fs::file_size(tmp / "DMF.IMG"), 1720320u);
    const ImageDisk disk = OpenImageDisk(tmp / "DMF.IMG");
    EXPECT_EQ(disk.image->Label(), "DMFDISK");
    EXPECT_EQ(
        ReadAll(*disk.image, EntryNamed(*disk.image, disk.rootId, "DATA.CAB")), Pattern(300000));
}

TEST(DiskImages, CdImageWithAndWithoutJolietNames)
{
    IMAGE_TOOL_OR_SKIP("xorriso");
    TempFolder tmp("iso");
    WriteHost(tmp / "src" / "CLIPART" / "Long Joliet Name.wmf", Pattern(5000));
    WriteHost(tmp / "src" / "README.TXT", "read me");
    struct Row {
        bool joliet;
        std::string longName;
    };
    // The same source tree gives both rows. Without Joliet the name is stored as 8.3: capitals,
    // underscores for spaces and eight letters kept, so "Long Joliet Name" becomes LONG_JOL.
    for (const Row& row : { Row { true, "Long Joliet Name.wmf" }, Row { false, "LONG_JOL.WMF" } }) {
        SCOPED_TRACE(row.joliet);
        const fs::path image = tmp / (row.joliet ? "J.ISO" : "P.ISO");
        MakeIso(image, tmp / "src", "CLIPCD", row.joliet);
        const ImageDisk disk = OpenImageDisk(image);
        DiskImage& iso = *disk.image;
        EXPECT_EQ(iso.GetKind(), DiskImage::Kind::Iso9660);
        EXPECT_EQ(iso.Label(), "CLIPCD");
        auto names = NamesOf(iso.List(disk.rootId));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string> { "CLIPART/", "README.TXT" }));
        const ImageEntry& readme = EntryNamed(iso, disk.rootId, "README.TXT");
        EXPECT_GT(readme.mtime, 0);
        EXPECT_EQ(ReadAll(iso, readme), "read me");
        const ImageEntry& clip = EntryNamed(iso, disk.rootId, "CLIPART");
        EXPECT_EQ(ReadAll(iso, EntryNamed(iso, clip.id, row.longName)), Pattern(5000));
        // A finished CD image has no room to write, so nothing is reported free.
        EXPECT_EQ(iso.FreeBytes(), 0u);
    }
}

TEST(DiskImages, ArchivesAreFolderTreesInTheirOwnOrder)
{
    IMAGE_TOOL_OR_SKIP("zip");
    IMAGE_TOOL_OR_SKIP("7zz");
    TempFolder tmp("archive");
    WriteHost(tmp / "src" / "DISK2" / "B.DAT", Pattern(100000));
    WriteHost(tmp / "src" / "DISK1" / "SETUP.LST", "[Options]\r\n");
    WriteHost(tmp / "src" / "DISK1" / "A.DAT", "a");
    for (const char* name : { "SET.zip", "SET.7z" }) {
        SCOPED_TRACE(name);
        // DISK2 is packed before DISK1 on purpose: a reader that sorted its folders would fail the
        // order check for the zip.
        MakeArchive(tmp / name, tmp / "src", { "DISK2/B.DAT", "DISK1/SETUP.LST", "DISK1/A.DAT" });
        const ImageDisk disk = OpenImageDisk(tmp / name);
        DiskImage& archive = *disk.image;
        EXPECT_EQ(archive.GetKind(), DiskImage::Kind::Archive);
        auto names = NamesOf(archive.List(disk.rootId));
        if (std::string(name).ends_with("7z"))
            std::sort(names.begin(), names.end()); // 7-Zip orders members itself
        else
            EXPECT_EQ(names, (std::vector<std::string> { "DISK2/", "DISK1/" }));
        // The path runs on through the archive file to a folder in it, and "disk2" must find DISK2
        // whatever the case. Its rootId is then used on the image opened first, so both openings
        // have to number folders alike.
        const ImageDisk two = OpenImageDisk(tmp / name / "disk2");
        EXPECT_EQ(ReadAll(archive, EntryNamed(archive, two.rootId, "B.DAT")), Pattern(100000));
        // A read further back starts the member again.
        auto file = archive.Open(EntryNamed(archive, two.rootId, "B.DAT"));
        std::string bytes(10, '\0');
        ASSERT_EQ(file->ReadAt(90000, std::as_writable_bytes(std::span(bytes))), 10u);
        ASSERT_EQ(file->ReadAt(5, std::as_writable_bytes(std::span(bytes))), 10u);
        EXPECT_EQ(bytes, Pattern(100000).substr(5, 10));
    }
    // DISK2 holds no SETUP.LST and is still expected, so the name does not filter folders one by
    // one. The order is that of the archive.
    EXPECT_EQ(DisksInside(tmp / "SET.zip", "SETUP.LST"),
        (std::vector<fs::path> { tmp / "SET.zip" / "DISK2", tmp / "SET.zip" / "DISK1" }));
}

TEST(DiskImages, ImagesInsideAnArchiveAreDisks)
{
    IMAGE_TOOL_OR_SKIP("mformat");
    IMAGE_TOOL_OR_SKIP("zip");
    TempFolder tmp("nested");
    WriteHost(tmp / "one" / "SETUP.LST", "[Options]\r\n");
    WriteHost(tmp / "two" / "B.DAT", "bee");
    // Both floppies must exist before MakeArchive packs them. Just the first one holds SETUP.LST,
    // yet both have to be found as disks.
    MakeFloppy(tmp / "src" / "DISK1.IMG", tmp / "one", "ONE");
    MakeFloppy(tmp / "src" / "DISK2.IMG", tmp / "two", "TWO");
    MakeArchive(tmp / "SET.ZIP", tmp / "src", { "DISK1.IMG", "DISK2.IMG" });
    const auto disks = DisksInside(tmp / "SET.ZIP", "SETUP.LST");
    ASSERT_EQ(disks,
        (std::vector<fs::path> { tmp / "SET.ZIP" / "DISK1.IMG", tmp / "SET.ZIP" / "DISK2.IMG" }));
    // The path found goes through the zip into the floppy image, so opening it unpacks two layers.
    // The label TWO proves that the second image was reached and not the first.
    const ImageDisk two = OpenImageDisk(disks[1]);
    EXPECT_EQ(two.image->Label(), "TWO");
    EXPECT_EQ(ReadAll(*two.image, EntryNamed(*two.image, two.rootId, "B.DAT")), "bee");
    // A CD image holding disk folders is a set too, in the disks' order.
    WriteHost(tmp / "cd" / "DISK10" / "X", "x");
    WriteHost(tmp / "cd" / "DISK2" / "X", "x");
    WriteHost(tmp / "cd" / "DISK1" / "SETUP.LST", "x");
    IMAGE_TOOL_OR_SKIP("xorriso");
    MakeIso(tmp / "SET.ISO", tmp / "cd", "SET");
    // Folder numbers count as numbers: text order would put DISK10 between DISK1 and DISK2.
    EXPECT_EQ(DisksInside(tmp / "SET.ISO", "SETUP.LST"),
        (std::vector<fs::path> {
            tmp / "SET.ISO" / "DISK1", tmp / "SET.ISO" / "DISK2", tmp / "SET.ISO" / "DISK10" }));
    // A folder that the image lacks is an error, not an empty disk.
    EXPECT_THROW(OpenImageDisk(tmp / "SET.ISO" / "DISK3"), ImageError);
}

TEST(DiskImages, WhatIsNoImageIsAClearError)
{
    TempFolder tmp("noimage");
    WriteHost(tmp / "TEXT.IMG", std::string(4096, 'x'));
    WriteHost(tmp / "EMPTY.ISO", "");
    // Begins with the signature of a zip member, so a look at the first four bytes is not enough
    // to refuse it. MISSING.IMG in the list below is never written.
    WriteHost(tmp / "BAD.ZIP", "PK\x03\x04 not really");
    for (const char* name : { "TEXT.IMG", "EMPTY.ISO", "BAD.ZIP", "MISSING.IMG" }) {
        try {
            (void)OpenImageDisk(tmp / name);
            ADD_FAILURE() << name << " opened";
        } catch (const ImageError& e) {
            // The message has to name the file. An exception of another type is not caught here
            // and fails the test.
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}
