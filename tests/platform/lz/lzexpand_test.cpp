/*
 * Checks that CopyLZFile expands SZDD data and copies other input unchanged, and that
 * GetExpandedName restores the last character of a packed file's name. Compress obtains packed
 * bytes from the external mscompress tool, CopyInToOut sends them from C:\IN to C:\OUT, and Out
 * reads the result on the host side. Variants are made by editing the 14-byte header: signature at
 * 0 to 7, method at 8, name character at 9, length at 10 to 13. Without mscompress, the tests that
 * pack data fail.
 */
#include "platform/dos/dos_file.h"
#include "platform/lz/lzexpand.h"
#include "tests/support/temp_drives.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so callers notice it through their own
// comparison. Binary mode keeps CR LF pairs intact.
std::string ReadHost(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteHost(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// SZDD bytes of `plain`, made by the mscompress tool (it writes NAME_ beside NAME).
std::string Compress(const fs::path& scratch, const std::string& plain)
{
    fs::path src = scratch / "plain.bin";
    WriteHost(src, plain);
    std::string cmd = "mscompress '" + src.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "mscompress is needed for these tests";
    fs::path packed = scratch / "plain.bin_";
    std::string bytes = ReadHost(packed);
    // Both files go, so a later call whose tool run fails cannot pick up this call's output; it
    // reads an empty string and misses the SZDD check below.
    fs::remove(src);
    fs::remove(packed);
    EXPECT_EQ(bytes.substr(0, 4), "SZDD");
    return bytes;
}

// The same seed gives the same bytes on every run. The alphabet bounds the values, 4 giving bytes
// 0 to 3, and a small one makes repeats frequent and the data easier to pack.
std::string Pseudorandom(std::size_t n, unsigned seed, int alphabet)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = char(gen() % unsigned(alphabet));
    return s;
}

class LzTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C', DRIVE_FIXED);
        scratch = drives.Base() / "scratch";
        fs::create_directories(scratch);
    }

    // Copies C:\IN through CopyLZFile into C:\OUT; returns the result.
    long CopyInToOut(const std::string& sourceBytes)
    {
        drives.Write('C', "IN", sourceBytes);
        DosFile in, out;
        EXPECT_TRUE(in.Open("C:\\IN", DosFile::Mode::Read));
        EXPECT_TRUE(out.Open("C:\\OUT", DosFile::Mode::Create));
        // A count of zero or more is the number of bytes written, a negative value an LZERROR
        // code. Both files are locals, destroyed before a caller reads C:\OUT.
        return CopyLZFile(in, out);
    }
    std::string Out() { return ReadHost(drives.Host('C') / "OUT"); }

    TempDrives drives;
    fs::path scratch;
};

TEST_F(LzTest, ExpandsWhatTheCompressToolMade)
{
    struct Case {
        const char* what;
        std::string plain;
    } cases[] = {
        // mscompress mangles files shorter than 16 bytes (msexpand reads them back wrong too),
        // so the tool-made cases start there; the empty file below is made by hand.
        { "sixteen bytes", "Hello, world!\r\n!" },
        { "repetitive", std::string(300000, 'x') + "end" },
        { "random bytes", Pseudorandom(60000, 1, 256) },
        { "small alphabet", Pseudorandom(80000, 2, 4) },
    };
    ASSERT_NE(LZStart(), 0);
    for (const auto& c : cases) {
        long n = CopyInToOut(Compress(scratch, c.plain));
        EXPECT_EQ(n, long(c.plain.size())) << c.what;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing as many as 300003 bytes.
        EXPECT_TRUE(Out() == c.plain) << c.what;
    }
    LZDone();
}

// The literal is split after \x33 because the A that follows is a hex digit and would join the
// escape. The explicit 14 is needed because the header contains NUL bytes.
TEST_F(LzTest, EmptyCompressedFile)
{
    // A bare header with length 0, as the old COMPRESS tool wrote for an empty file.
    std::string header("SZDD\x88\xF0\x27\x33"
                       "A\0\0\0\0\0",
        14);
    EXPECT_EQ(CopyInToOut(header), 0);
    EXPECT_EQ(Out(), "");
}

TEST_F(LzTest, WorksWithoutLZStart)
{
    std::string plain = Pseudorandom(5000, 3, 16);
    EXPECT_EQ(CopyInToOut(Compress(scratch, plain)), long(plain.size()));
    EXPECT_TRUE(Out() == plain);
}

TEST_F(LzTest, OtherFilesAreCopiedByteForByte)
{
    // Input counts as compressed only with all 8 signature bytes and a full 14-byte header.
    // Anything less is copied as it stands, and the result is the source size.
    std::string signature("SZDD\x88\xF0\x27\x33", 8);
    std::string cases[] = {
        "",
        "tiny",
        "SZDD but not the rest of the signature, so a plain file",
        signature, // shorter than a header
        Pseudorandom(100001, 4, 256),
    };
    for (const auto& plain : cases) {
        EXPECT_EQ(CopyInToOut(plain), long(plain.size()));
        EXPECT_TRUE(Out() == plain) << plain.size() << " bytes";
    }
}

TEST_F(LzTest, DamagedCompressedDataFails)
{
    std::string plain = Pseudorandom(60000, 5, 8);
    std::string good = Compress(scratch, plain);
    // Overwrites the little-endian expanded length at offsets 10 to 13. For example, 60001 is
    // 0xEA61 and is stored as 61 EA 00 00.
    auto withLength = [&](std::uint32_t length) {
        std::string s = good;
        for (int i = 0; i < 4; ++i)
            s[10 + i] = char((length >> (8 * i)) & 0xFF);
        return s;
    };
    // The declared length has to match the data exactly: one byte more runs out of input and one
    // byte less leaves data over, and both are read errors. The method byte has an error code of
    // its own.
    struct Case {
        const char* what;
        std::string bytes;
        long expected;
    } cases[] = {
        { "truncated", good.substr(0, good.size() / 2), LZERROR_READ },
        { "header only", good.substr(0, 14), LZERROR_READ },
        { "length too large", withLength(std::uint32_t(plain.size() + 1)), LZERROR_READ },
        { "length too small", withLength(std::uint32_t(plain.size() - 1)), LZERROR_READ },
        { "huge length", withLength(0xFFFFFFFFu), LZERROR_READ },
        { "unknown method", std::string(good).replace(8, 1, "B"), LZERROR_UNKNOWNALG },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CopyInToOut(c.bytes), c.expected) << c.what;
}

TEST_F(LzTest, BadHandles)
{
    drives.Write('C', "IN", "data");
    // The third file is never opened and stands in for a bad handle on either side.
    DosFile in, out, closed;
    ASSERT_TRUE(in.Open("C:\\IN", DosFile::Mode::Read));
    ASSERT_TRUE(out.Open("C:\\OUT", DosFile::Mode::Create));
    EXPECT_EQ(CopyLZFile(closed, out), LZERROR_BADINHANDLE);
    EXPECT_EQ(CopyLZFile(in, closed), LZERROR_BADOUTHANDLE);
}

TEST_F(LzTest, ShortWriteIsAWriteError)
{
    std::string plain = Pseudorandom(100000, 6, 8);
    std::string packed = Compress(scratch, plain);
    // The plain source exercises the straight copy and the packed one the expansion, and both have
    // to notice a failed write.
    for (const std::string* source : { &plain, &packed }) {
        drives.Write('C', "IN", *source);
        DosFile in, out;
        ASSERT_TRUE(in.Open("C:\\IN", DosFile::Mode::Read));
        ASSERT_TRUE(out.Open("C:\\OUT", DosFile::Mode::Create));
        // Set only after C:\IN is written, since the limit covers the whole drive. Both outputs
        // are 100000 bytes, far beyond the 1000 allowed.
        drives.FailWritesAfter('C', 1000);
        EXPECT_EQ(CopyLZFile(in, out), LZERROR_WRITE);
        // Lifted again so that the next round can write its own C:\IN.
        drives.FailWritesAfter('C', std::nullopt);
    }
}

TEST_F(LzTest, ExpandedNameFromTheHeader)
{
    // The text is under 16 bytes, which the tool packs wrongly, but only the header is used here.
    std::string packed = Compress(scratch, "some text");
    // Sets the character that replaces the trailing underscore: 'T' turns README.TX_ into
    // README.TXT.
    auto recording = [&](char c) {
        std::string s = packed;
        s[9] = c;
        return s;
    };
    // The character follows the letter case of the name. A NUL, a separator, a colon or a dot
    // leaves the name alone, as does a file that is not compressed or a name without a final
    // underscore.
    struct Case {
        const char* file;
        std::string bytes;
        const char* expected;
    } cases[] = {
        { "README.TX_", recording('T'), "README.TXT" },
        { "readme.tx_", recording('T'), "readme.txt" },
        { "NONAME.TX_", recording('\0'), "NONAME.TX_" },
        { "PLAIN.TX_", "not compressed at all", "PLAIN.TX_" },
        { "SLASH.TX_", recording('\\'), "SLASH.TX_" },
        { "COLON.TX_", recording(':'), "COLON.TX_" },
        { "DOT.TX_", recording('.'), "DOT.TX_" },
        { "NOTUNDER.TXT", recording('Q'), "NOTUNDER.TXT" },
    };
    for (const auto& c : cases) {
        drives.Write('C', c.file, c.bytes);
        EXPECT_EQ(GetExpandedName(std::string("C:\\") + c.file), std::string("C:\\") + c.expected)
            << c.file;
    }
    EXPECT_EQ(GetExpandedName("C:\\MISSING.TX_"), "C:\\MISSING.TX_");
    // A drive-relative name as the installer asks it.
    ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\"));
    // Finds the README.TX_ written by the loop above through the current directory, and keeps the
    // drive prefix without adding a backslash.
    EXPECT_EQ(GetExpandedName("C:README.TX_"), "C:README.TXT");
}

TEST_F(LzTest, StartAndDoneNest)
{
    ASSERT_NE(LZStart(), 0);
    ASSERT_NE(LZStart(), 0);
    // Balances only the second start, so the copy below runs with one start outstanding.
    LZDone();
    std::string plain = "still started";
    // Only the length is compared, because 13 bytes is below what the tool packs faithfully.
    EXPECT_EQ(CopyInToOut(Compress(scratch, plain)), long(plain.size()));
    LZDone();
    LZDone(); // an extra one does no harm
    EXPECT_EQ(CopyInToOut(Compress(scratch, plain)), long(plain.size()));
}

} // namespace
