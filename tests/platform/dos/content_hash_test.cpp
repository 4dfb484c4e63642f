/*
 * Checks that a digest gathered while a file is written equals the one computed by reading the
 * file back, and that a recorded digest tells whether the file has changed since. A ContentHash is
 * attached to an open DosFile and follows its writes; it stays valid only while they run on from
 * the start without a gap or an overwrite. The record is plain text, which FileMatches compares
 * with the file as it is now.
 */
#include "platform/dos/content_hash.h"
#include "platform/dos/dos_file.h"
#include "tests/support/temp_drives.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// Returns a view, not a copy, so the characters must outlive the result. A literal's closing zero
// is not included.
std::span<const std::byte> Bytes(std::string_view s)
{
    return std::as_bytes(std::span(s.data(), s.size()));
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read at once.
void Put(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes that differ from one offset to the next, so a digest that skips a block shows.
std::string Pattern(std::size_t size)
{
    std::string s(size, '\0');
    // i * 131 alone would repeat every 256 bytes; i / 251 grows by 1 or 2 over that distance, so
    // neighbouring blocks differ.
    for (std::size_t i = 0; i < size; ++i)
        s[i] = char((i * 131 + i / 251) & 0xff);
    return s;
}

TEST(ContentHash, WritesHashedAsTheyGoGiveTheDigestOfTheFileRead)
{
    TempDrives drives;
    drives.Map('C');
    // Empty, one byte, and more than the reader's block, written in uneven pieces.
    for (const std::size_t size : { std::size_t(0), std::size_t(1), std::size_t(200'003) }) {
        const std::string bytes = Pattern(size);
        DosFile f;
        ASSERT_TRUE(f.Open("C:\\OUT.DAT", DosFile::Mode::Create));
        ContentHash hash;
        f.HashWrites(&hash);
        // 200003 bytes make 25 full pieces and a last one of 5578. For size 0 nothing is written,
        // yet the hash must still be valid.
        for (std::size_t at = 0; at < size; at += 7777)
            f.Write(Bytes(std::string_view(bytes).substr(at, 7777)));
        f.Close();
        EXPECT_TRUE(hash.Valid());
        EXPECT_EQ(hash.Length(), size);
        EXPECT_EQ(hash.Text(), ContentHash::OfFile(drives.Host('C') / "OUT.DAT")) << size;
        EXPECT_TRUE(ContentHash::FileMatches(drives.Host('C') / "OUT.DAT", hash.Text()));
    }
}

TEST(ContentHash, SeekingAwayFromTheEndInvalidates)
{
    TempDrives drives;
    drives.Map('C');
    DosFile f;
    ASSERT_TRUE(f.Open("C:\\OUT.DAT", DosFile::Mode::Create));
    ContentHash hash;
    f.HashWrites(&hash);
    f.Write(Bytes("abcdef"));
    f.Seek(6); // where the writes stand: still whole
    EXPECT_TRUE(hash.Valid());
    f.Seek(2);
    f.Write(Bytes("X"));
    EXPECT_FALSE(hash.Valid());
    EXPECT_EQ(hash.Text(), "");
}

TEST(ContentHash, AnyEditOfTheFileIsTold)
{
    TempFolder dir;
    const fs::path file = dir.Path() / "a.txt";
    const std::string original = Pattern(5000);
    Put(file, original);
    const std::string recorded = ContentHash::OfFile(file);
    // The number in the record is the file's length in bytes.
    ASSERT_TRUE(recorded.starts_with("xxh3:5000:"));
    EXPECT_TRUE(ContentHash::FileMatches(file, recorded));

    // The flipped bit and the swap keep the length at 5000, so only the digest can tell them. The
    // first two pattern bytes are 0 and 131, so swapping them is a real change.
    std::string oneByte = original;
    oneByte[4321] ^= 1;
    std::string swapped = original;
    std::swap(swapped[0], swapped[1]);
    for (const std::string& edited :
        { oneByte, swapped, original + "\n", original.substr(0, 4999), std::string() }) {
        Put(file, edited);
        EXPECT_FALSE(ContentHash::FileMatches(file, recorded)) << edited.size();
    }
    fs::remove(file);
    EXPECT_FALSE(ContentHash::FileMatches(file, recorded));
    // A file that is gone gives an empty text, not an exception.
    EXPECT_EQ(ContentHash::OfFile(file), "");
}

TEST(ContentHash, RecordsOfTheOlderSha256StillCompare)
{
    TempFolder dir;
    const fs::path file = dir.Path() / "abc";
    Put(file, "abc");
    // The well-known SHA-256 of "abc", bare hex without the tag and length that newer records
    // begin with.
    const std::string sha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_TRUE(ContentHash::FileMatches(file, sha));
    Put(file, "abd");
    EXPECT_FALSE(ContentHash::FileMatches(file, sha));
}

} // namespace
