/*
 * Checks that packed little-endian records are read and written alike, and that reads outside the
 * data are caught. A record lists its fields as member pointers, and Reader and Writer walk that
 * list, so one description serves both directions. The sample record and its ten bytes are shared
 * by most of the tests. Reader moves a cursor and throws on a bad read, while Source reads at
 * given offsets from a file or from memory and reports failure in its result.
 */
#include "platform/binary/reader.h"
#include "platform/binary/source.h"
#include "platform/binary/writer.h"
#include "platform/dos/dos_file.h"
#include "tests/support/temp_drives.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Sample {
    std::uint8_t tag;
    std::uint16_t count;
    std::int32_t delta;
    std::array<std::uint8_t, 3> code;
    // The order in this tuple is the order in the data. Padding between the members in memory
    // plays no part.
    static constexpr auto kFields
        = std::tuple { &Sample::tag, &Sample::count, &Sample::delta, &Sample::code };
};
// 1 + 2 + 4 + 3 bytes, packed; sizeof(Sample) is usually larger because of alignment.
static_assert(binary::kRecordSize<Sample> == 10);

// By field: 07 is the tag, 34 12 is 0x1234, FE FF FF FF is -2 in two's complement, and the last
// three are the code.
const std::vector<std::uint8_t> kSampleBytes
    = { 0x07, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 'A', 'B', 'C' };

} // namespace

TEST(BinaryRecord, ReadsFieldsInOrderLittleEndian)
{
    binary::Reader r(kSampleBytes, "sample");
    const auto s = r.Read<Sample>("sample record");
    EXPECT_EQ(s.tag, 7);
    EXPECT_EQ(s.count, 0x1234);
    EXPECT_EQ(s.delta, -2);
    EXPECT_EQ(s.code, (std::array<std::uint8_t, 3> { 'A', 'B', 'C' }));
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(BinaryRecord, WriterEncodesWhatTheReaderDecodes)
{
    binary::Writer w;
    w.Write(Sample { 7, 0x1234, -2, { 'A', 'B', 'C' } });
    EXPECT_EQ(w.Bytes(), kSampleBytes);
    // Offset 1 is the count, right after the one-byte tag. The low byte EF lands first.
    w.PatchAt<std::uint16_t>(1, 0xBEEF);
    EXPECT_EQ(w.Bytes()[1], 0xEF);
    EXPECT_EQ(w.Bytes()[2], 0xBE);
    // Four bytes from offset 8 would end at 12, past the 10 written; a patch may not make the data
    // grow.
    EXPECT_THROW(w.PatchAt<std::uint32_t>(8, 0), std::out_of_range);
}

TEST(BinaryReader, ReadsPastTheEndRaiseNamingTheDataAndLeaveTheCursor)
{
    struct Case {
        const char* name;
        std::function<void(binary::Reader&)> read;
    };
    // Each case starts at offset 8 with 2 bytes left. The huge values catch a bounds check that
    // adds before comparing: 8 + SIZE_MAX wraps round to 7, which looks like a valid end.
    const std::vector<Case> cases = {
        { "record", [](binary::Reader& r) { r.Read<Sample>("a record"); } },
        { "u32", [](binary::Reader& r) { r.U32("a value"); } },
        { "bytes", [](binary::Reader& r) { r.Bytes(SIZE_MAX, "some bytes"); } },
        { "skip", [](binary::Reader& r) { r.Skip(UINT64_MAX, "a gap"); } },
        { "seek", [](binary::Reader& r) { r.Seek(11, "a table"); } },
        { "record at", [](binary::Reader& r) { r.ReadAt<Sample>(UINT64_MAX - 2, "a record"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        binary::Reader r(kSampleBytes, "SAMPLE.BIN");
        r.Skip(8, "start");
        try {
            c.read(r);
            ADD_FAILURE() << "no error";
        } catch (const binary::FormatError& e) {
            // rfind with start 0 can match only at the front, so this asks whether the message
            // begins with the data's name.
            EXPECT_EQ(std::string(e.what()).rfind("SAMPLE.BIN: ", 0), 0u) << e.what();
        }
        // The cursor stays where it was, so a caller may catch the error and go on reading.
        EXPECT_EQ(r.Position(), 8u);
    }
}

TEST(BinaryReader, RaisesTheErrorItsUserNames)
{
    struct OwnError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    binary::BasicReader<OwnError> r(kSampleBytes, "x");
    EXPECT_THROW(r.Skip(11, "gap"), OwnError);
}

TEST(BinarySource, FileAndMemoryAgreeAndRefuseReadsOutsideTheData)
{
    TempDrives drives;
    drives.Map('C');
    // Several pages, so reads cross page edges and evict pages.
    std::vector<std::uint8_t> bytes(70 * 1024 + 5);
    // i * 7 alone repeats every 256 bytes, so a read from the wrong page would look right. Adding
    // i >> 8 makes neighbouring blocks differ.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 7 + (i >> 8));
    {
        DosFile f;
        ASSERT_TRUE(f.Open("C:\\DATA.BIN", DosFile::Mode::Create));
        f.Write(std::as_bytes(std::span(bytes)));
    }
    DosFile file;
    ASSERT_TRUE(file.Open("C:\\DATA.BIN", DosFile::Mode::Read));
    binary::Source fromFile(file);
    binary::Source fromMemory(bytes);
    ASSERT_EQ(fromFile.Size(), bytes.size());
    // 16 * 1024 - 3 puts three bytes before the 16 KiB mark and seven after it. Offset 5 goes back
    // to the start after a far read, and the last one ends exactly at the end of the data.
    const std::uint64_t offsets[] = { 0, 16 * 1024 - 3, 69 * 1024, 5, 40000, bytes.size() - 10 };
    for (std::uint64_t at : offsets) {
        SCOPED_TRACE(at);
        std::array<std::uint8_t, 10> a {}, b {};
        EXPECT_TRUE(fromFile.Read(at, a));
        EXPECT_TRUE(fromMemory.Read(at, b));
        EXPECT_EQ(a, b);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), bytes.begin() + std::ptrdiff_t(at)));
    }
    std::vector<std::uint8_t> large(20000);
    EXPECT_TRUE(fromFile.Read(100, large));
    EXPECT_TRUE(std::equal(large.begin(), large.end(), bytes.begin() + 100));
    for (binary::Source* s : { &fromFile, &fromMemory }) {
        std::array<std::uint8_t, 4> out {};
        // One byte too many at the end, then an offset where adding the length would wrap round to
        // 2.
        EXPECT_FALSE(s->Read(bytes.size() - 3, out));
        EXPECT_FALSE(s->Read(UINT64_MAX - 1, out));
        EXPECT_FALSE(s->Get<Sample>(bytes.size() - 9));
        EXPECT_TRUE(s->Get<Sample>(bytes.size() - 10));
    }
    // A file that can no longer be read is data that is not there, not an error.
    file.Close();
    std::array<std::uint8_t, 4> out {};
    // An offset away from the ranges read above, since bytes still held from an earlier read could
    // be served without the file.
    EXPECT_FALSE(fromFile.Read(50 * 1024, out));
}
