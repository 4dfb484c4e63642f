/*
 * Decodes small BMP and DIB byte arrays with known pixels, checks the bytes of the 24-bit encoder,
 * and saves and loads pictures through mapped test drives. FormatCases stores one 2 x 2 picture in
 * many layouts. The damage test starts from its entries 0 (24-bit) and 2 (8-bit palette), so their
 * places in that list matter. The file tests compare what the program sees under a DOS path with
 * what lies in the host folder behind the drive.
 */
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/icon.h"
#include "tests/platform/pictures/picture_builders.h"
#include "tests/support/temp_drives.h"

#include <QImage>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

using namespace testpic;

namespace {

// Forces the alpha to opaque, so compares with the constants below look at colour alone. Tests
// that care about alpha read the pixel directly.
QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
               kBlack = 0xFF000000;

struct FormatCase {
    const char* name;
    Bytes file;
    std::array<QRgb, 4> expected; // top left, top right, bottom left, bottom right
};

// The 2 x 2 picture red, green / blue, white stored in every way a BMP can hold it.
std::vector<FormatCase> FormatCases()
{
    std::vector<FormatCase> cases;
    const std::array<QRgb, 4> rgbw = { kRed, kGreen, kBlue, kWhite };
    // 24 bits, rows padded to 4 bytes.
    const Bytes bottomRow24 = { 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0 };
    // Pixels are stored blue, green, red: red is 0, 0, 0xFF and green 0, 0xFF, 0. Two pixels take
    // 6 bytes, so two zeros fill the row to 8.
    const Bytes topRow24 = { 0, 0, 0xFF, 0, 0xFF, 0, 0, 0 };
    // Takes its first row by value, so the same two rows can be joined again in the other order.
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A positive height means the bottom row is stored first. The next case has height -2 and the
    // rows swapped, and must give the same picture.
    cases.push_back(
        { "24-bit bottom-up", BmpFile(Dib(2, 2, 24, {}, join(bottomRow24, topRow24)), 0), rgbw });
    cases.push_back(
        { "24-bit top-down", BmpFile(Dib(2, -2, 24, {}, join(topRow24, bottomRow24)), 0), rgbw });
    const std::vector<std::uint32_t> pal4 = { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF };
    // Bottom row 2, 3 is blue, white and top row 0, 1 is red, green, each padded to 4 bytes. The
    // 16 passed to BmpFile is the palette's size, four entries of 4 bytes, which moves the pixel
    // offset past it.
    cases.push_back({ "8-bit palette",
        BmpFile(Dib(2, 2, 8, pal4, { 2, 3, 0, 0, 0, 1, 0, 0 }, 0, 4), 16), rgbw });
    // Two pixels share a byte with the left one in the high half: 0x23 is index 2, then 3.
    cases.push_back({ "4-bit palette",
        BmpFile(Dib(2, 2, 4, pal4, { 0x23, 0, 0, 0, 0x01, 0, 0, 0 }, 0, 4), 16), rgbw });
    // One bit cannot hold four colours, so this case has its own expected pixels. The highest bit
    // is the leftmost pixel: 0x80 gives white, black below and 0x40 gives black, white above.
    cases.push_back({ "1-bit",
        BmpFile(Dib(2, 2, 1, { 0x000000, 0xFFFFFF }, { 0x80, 0, 0, 0, 0x40, 0, 0, 0 }), 8),
        { kBlack, kWhite, kWhite, kBlack } });
    // Little-endian words: 0x001F blue, 0x7FFF white, 0x7C00 red, 0x03E0 green. Full 5-bit values
    // must widen to 255; a plain shift of 31 by three bits would give 248 and fail.
    cases.push_back({ "16-bit 5-5-5",
        BmpFile(Dib(2, 2, 16, {}, { 0x1F, 0, 0xFF, 0x7F, 0, 0x7C, 0xE0, 0x03 }), 0), rgbw });
    {
        // Compression 3 puts three 4-byte masks between header and pixels, hence the 12 given to
        // BmpFile. Green has six bits here, so its full value is 63 and not 31.
        Bytes dib = Dib(
            2, 2, 16, { 0xF800, 0x07E0, 0x001F }, { 0x1F, 0, 0xFF, 0xFF, 0, 0xF8, 0xE0, 0x07 }, 3);
        cases.push_back({ "16-bit 5-6-5 bit fields", BmpFile(dib, 12), rgbw });
    }
    cases.push_back({ "32-bit",
        BmpFile(
            Dib(2, 2, 32, {}, { 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0 }),
            0),
        rgbw });
    {
        // OS/2 1.x core header: 16-bit sizes, 3-byte colour entries.
        Bytes dib;
        Put32(dib, 12);
        Put16(dib, 2);
        Put16(dib, 2);
        Put16(dib, 1);
        Put16(dib, 8);
        // Low byte first turns 0xFF0000 into 0, 0, 0xFF, the blue, green, red order of the file.
        // There is no fourth byte, so four entries take 12 bytes.
        for (std::uint32_t c : pal4) {
            dib.push_back(std::uint8_t(c));
            dib.push_back(std::uint8_t(c >> 8));
            dib.push_back(std::uint8_t(c >> 16));
        }
        dib.insert(dib.end(), { 2, 3, 0, 0, 0, 1, 0, 0 });
        // Only four of the 256 entries are stored; the bits offset says so.
        cases.push_back({ "core header", BmpFile(dib, 12), rgbw });
    }
    {
        // V5 header with masks of an unusual order: blue in the high byte.
        Bytes dib;
        Put32(dib, 124);
        Put32(dib, 2);
        Put32(dib, 2);
        Put16(dib, 1);
        Put16(dib, 32);
        Put32(dib, 3);
        // The image size, the two resolutions and the two colour counts. They bring the header to
        // 40 bytes, where the masks have to start.
        for (int i = 0; i < 5; ++i)
            Put32(dib, 0);
        Put32(dib, 0x0000FF00); // red
        Put32(dib, 0x00FF0000); // green
        Put32(dib, 0xFF000000); // blue
        Put32(dib, 0);
        dib.resize(124, 0);
        // Blue 0xFF000000 is stored as 0, 0, 0, 0xFF. The low byte of each pixel belongs to no
        // mask and stays 0, even in white, 0xFFFFFF00.
        const Bytes bits = { 0, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0 };
        dib.insert(dib.end(), bits.begin(), bits.end());
        // The extra size is 0 because this header holds the masks itself; the pixels follow its
        // 124 bytes directly.
        cases.push_back({ "V5 bit fields", BmpFile(dib, 0), rgbw });
    }
    return cases;
}

} // namespace

TEST(BmpDecode, ReadsEveryClassicLayout)
{
    for (const auto& c : FormatCases()) {
        SCOPED_TRACE(c.name);
        const QImage image = DecodeBmp(c.file, "T.BMP");
        // Stops this case on a wrong size, as the pixel reads below need a 2 x 2 image.
        ASSERT_EQ(image.size(), QSize(2, 2));
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(At(image, 0, 0), c.expected[0]);
        EXPECT_EQ(At(image, 1, 0), c.expected[1]);
        EXPECT_EQ(At(image, 0, 1), c.expected[2]);
        EXPECT_EQ(At(image, 1, 1), c.expected[3]);
    }
}

TEST(BmpDecode, MaskWithGapsUsesItsLowestRun)
{
    // Red 0x00F0000F: its run is the low four bits; the stray high bits do not count.
    Bytes dib = Dib(1, 1, 32, { 0x00F0000F, 0x000000F0, 0x00000F00 }, { 0x0F, 0, 0, 0 }, 3);
    // The pixel is 0x0000000F: it fills the low run, 15 of 15, which scales to 255. Were the high
    // bits part of the field, the same pixel would be far from full red.
    const QImage image = DecodeBmp(BmpFile(dib, 12), "GAP.BMP");
    EXPECT_EQ(At(image, 0, 0), kRed);
}

// A 32-bit DIB whose bit fields name red, green and blue but no alpha keeps its alpha in the
// top byte when the caller wants it, as AlphaBlend reads such a bitmap (a real file's icon
// drew as a few stray pixels).
TEST(BmpDecode, FieldsWithoutAnAlphaMaskLeaveTheAlphaInTheTopByte)
{
    const Bytes dib
        = Dib(1, 1, 32, { 0x00FF0000, 0x0000FF00, 0x000000FF }, { 0, 0, 0xFF, 0x80 }, 3);
    DibOptions options;
    options.useAlpha = true;
    const QImage image = DecodeDib(dib, "BLEND", options).image;
    // The pixel is 0x80FF0000: alpha 0x80 comes from the byte that no mask names, and red stays
    // 0xFF instead of being scaled by it. With default options the same bytes come out opaque.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0x80);
    EXPECT_EQ(qRed(image.pixel(0, 0)), 0xFF);
    EXPECT_EQ(qAlpha(DecodeDib(dib, "BLEND", DibOptions {}).image.pixel(0, 0)), 0xFF);
}

TEST(BmpDecode, Rle4RunsAbsoluteRunsAndDelta)
{
    const std::vector<std::uint32_t> pal = { 0x000000, 0xFF0000, 0x00FF00, 0x0000FF };
    // Bottom row: a run of four alternating 1,2. Next row: absolute 3,3,1 then a run of one 2.
    // Top row: a delta of two pixels right, then a run of two 3s.
    const Bytes rle = { 0x04, 0x12, 0x00, 0x00, 0x00, 0x03, 0x33, 0x10, 0x01, 0x20, 0x00, 0x00,
        0x00, 0x02, 0x02, 0x00, 0x02, 0x33, 0x00, 0x01 };
    // The three absolute pixels 3, 3, 1 fill two bytes, 0x33 and 0x10, with the last half unused.
    // Two is an even count, so no pad byte follows and 0x01, 0x20 is read as the next run.
    const QImage image = DecodeBmp(BmpFile(Dib(4, 3, 4, pal, rle, 2, 4), 16), "RLE4.BMP");
    ASSERT_EQ(image.size(), QSize(4, 3));
    const QRgb row2[] = { kRed, kGreen, kRed, kGreen };
    const QRgb row1[] = { kBlue, kBlue, kRed, kGreen };
    // The two pixels that the delta jumps over come out black.
    const QRgb row0[] = { kBlack, kBlack, kBlue, kBlue };
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(At(image, x, 2), row2[x]) << x;
        EXPECT_EQ(At(image, x, 1), row1[x]) << x;
        EXPECT_EQ(At(image, x, 0), row0[x]) << x;
    }
}

TEST(BmpDecode, Rle8RunsClippedAtTheRowEnd)
{
    const std::vector<std::uint32_t> pal = { 0x000000, 0xFF0000, 0x00FF00 };
    // A run longer than the row is cut at its edge instead of spilling into the next row.
    const Bytes rle = { 0x09, 0x01, 0x00, 0x00, 0x00, 0x03, 0x02, 0x01, 0x02, 0x00, 0x00, 0x01 };
    // The run of nine draws three pixels and drops six. The absolute run 2, 1, 2 has an odd
    // length, so a zero pads it to four bytes; if that were not skipped, the end-of-line mark
    // after it would be read one byte out of step.
    const QImage image = DecodeBmp(BmpFile(Dib(3, 2, 8, pal, rle, 1, 3), 12), "RLE8.BMP");
    EXPECT_EQ(At(image, 0, 1), kRed);
    EXPECT_EQ(At(image, 2, 1), kRed);
    EXPECT_EQ(At(image, 0, 0), kGreen);
    EXPECT_EQ(At(image, 1, 0), kRed);
    EXPECT_EQ(At(image, 2, 0), kGreen);
}

TEST(BmpDecode, Rle8LineOfEndlessRunsStaysInsideThePicture)
{
    // Runs that never end their line push the column far past any int; the picture must
    // come out whole, without the column wrapping round to write before its row.
    const std::vector<std::uint32_t> pal = { 0x000000, 0xFF0000 };
    // Draws the one red pixel. The runs that follow use colour 0, so a write that wrapped back
    // onto it would turn it black.
    Bytes rle = { 0x01, 0x01 };
    // 2^31 / 255 is 8421504, and 1024 more make 8422528 pairs. They cover 2147744640 columns, just
    // past the 2147483647 a 32-bit int can hold, at a cost of about 17 MB of input.
    const std::size_t pairs = (std::size_t(1) << 31) / 255 + 1024;
    rle.reserve(rle.size() + pairs * 2 + 2);
    for (std::size_t i = 0; i < pairs; ++i) {
        rle.push_back(0xFF);
        rle.push_back(0x00);
    }
    rle.push_back(0x00);
    rle.push_back(0x01);
    const QImage image = DecodeBmp(BmpFile(Dib(1, 1, 8, pal, rle, 1, 2), 8), "LONG.BMP");
    ASSERT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(At(image, 0, 0), kRed);
}

TEST(BmpDecode, DamageGivesAClearError)
{
    // The damage is done at fixed offsets: pixel offset at 10, width at 18, height at 22, bit
    // count at 28, compression at 30 and colour count at 46. The 40-byte info header starts at 14,
    // after the file header.
    const Bytes good = FormatCases()[0].file;
    struct Damage {
        const char* what;
        Bytes file;
        const char* fault;
    };
    std::vector<Damage> cases;
    {
        // Leaves 16 of the header's 40 bytes. The pixel offset is zeroed because its value of 54
        // would now lie past the end as well, and the header is what the message must blame.
        Bytes b(good.begin(), good.begin() + 30);
        Set32(b, 10, 0);
        cases.push_back({ "truncated header", b, "bitmap header runs past the end" });
    }
    {
        Bytes b = good;
        Set32(b, 10, 5000);
        cases.push_back({ "offset past the end", b, "pixel data offset 5000 lies past the end" });
    }
    cases.push_back(
        { "truncated bits", Bytes(good.begin(), good.end() - 6), "pixel data runs past the end" });
    {
        Bytes b = good;
        // A negative height means top-down rows, but a negative width has no meaning and must be
        // refused.
        Set32(b, 18, std::uint32_t(-2));
        cases.push_back({ "negative width", b, "bitmap width -2 is not valid" });
    }
    {
        Bytes b = good;
        // -2147483648 has no positive counterpart in 32 bits, so it cannot be negated like the
        // height of a top-down picture.
        Set32(b, 22, 0x80000000u);
        cases.push_back({ "most negative height", b, "bitmap height" });
    }
    {
        Bytes b = good;
        // 400 million pixels. The file is far too short for them as well, so the size limit has to
        // be checked before the length of the pixel data.
        Set32(b, 18, 20000);
        Set32(b, 22, 20000);
        cases.push_back({ "too large", b, "picture size 20000 x 20000 is too large" });
    }
    {
        // 200 is a legal count for 8 bits, which allow 256, so the range alone does not refuse it.
        // The 800 bytes it needs are more than the whole file has.
        Bytes b = FormatCases()[2].file;
        Set32(b, 14 + 32, 200);
        cases.push_back(
            { "count larger than the file", b, "colour count 200 is larger than the data" });
    }
    {
        Bytes b = good;
        b[14 + 14] = 7;
        cases.push_back({ "bit count", b, "7 bits per pixel is not supported" });
    }
    {
        Bytes b = good;
        // Compression 1 is RLE8, set here on a 24-bit picture.
        Set32(b, 14 + 16, 1);
        cases.push_back({ "RLE8 of 24 bits", b, "RLE8 compression needs 8 bits per pixel" });
    }
    cases.push_back({ "not a bitmap", Bytes { 'G', 'I', 'F', '8' }, "not a bitmap file" });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            DecodeBmp(c.file, "BAD.BMP");
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            // The search is tied to position 0, so the message must begin with the name given to
            // DecodeBmp.
            EXPECT_EQ(std::string(e.what()).rfind("BAD.BMP: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
}

// Rows are bottom up, blue green red, padded with zeros to whole words; every width's last
// pixel, with or without padding after it, stays inside its row.
TEST(BmpEncode, RowsArePaddedWithZerosAtEveryWidth)
{
    // These widths need 1, 2, 3, 0, 1 and 0 bytes of padding, so each possible amount occurs.
    for (const int w : { 1, 2, 3, 4, 5, 8 }) {
        SCOPED_TRACE(w);
        QImage image(w, 2, QImage::Format_RGB32);
        // The three channels start at 10, 20 and 30 and grow with the position, so swapped
        // channels, rows or columns show.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgb(10 + x, 20 + y, 30 + x + y));
        const std::vector<std::uint8_t> bmp = EncodeBmp24(image);
        const std::size_t stride = (std::size_t(w) * 3 + 3) / 4 * 4;
        // 54 is the 14-byte file header plus the 40-byte info header; no palette follows.
        ASSERT_EQ(bmp.size(), 54 + 2 * stride);
        for (int row = 0; row < 2; ++row) {
            const std::uint8_t* d = bmp.data() + 54 + std::size_t(row) * stride;
            // The first stored row is the bottom one: row 0 holds y = 1.
            const int y = 1 - row;
            for (int x = 0; x < w; ++x) {
                EXPECT_EQ(d[3 * x], 30 + x + y);
                EXPECT_EQ(d[3 * x + 1], 20 + y);
                EXPECT_EQ(d[3 * x + 2], 10 + x);
            }
            for (std::size_t i = std::size_t(w) * 3; i < stride; ++i)
                EXPECT_EQ(d[i], 0) << "padding byte " << i;
        }
    }
}

TEST(BitmapFile, SavedBitmapReadsBackThroughQt)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    // 37 pixels take 111 bytes, so each row ends in one byte of padding.
    QImage source(37, 5, QImage::Format_RGB32); // an odd width needs row padding
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb(x * 7, y * 50, (x * y) & 0xFF));
    TBitmap bitmap;
    bitmap.Assign(source);
    bitmap.SaveToFile("T:\\OUT.BMP");

    // Qt reads the host file by itself, so an error that SaveToFile and LoadFromFile had in common
    // would still show.
    const QImage viaQt(QString::fromStdString((drives.Host('T') / "OUT.BMP").string()), "BMP");
    ASSERT_EQ(viaQt.size(), source.size());
    TBitmap back;
    // Loads under a lower-case spelling of the saved name, since DOS names ignore case.
    back.LoadFromFile("t:\\out.bmp");
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            ASSERT_EQ(viaQt.pixel(x, y) | 0xFF000000u, source.pixel(x, y)) << x << "," << y;
            // Compared without forcing the alpha, so the loaded image must be opaque by itself.
            ASSERT_EQ(back.Image().pixel(x, y), source.pixel(x, y)) << x << "," << y;
        }
}

TEST(BitmapFile, FailedWriteLeavesTheOldFile)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "OUT.BMP", "old");
    TBitmap bitmap;
    // 64 x 64 pixels at 24 bits are over 12000 bytes, so the 100-byte limit strikes partway
    // through the file.
    bitmap.SetSize(64, 64);
    drives.FailWritesAfter('T', 100);
    EXPECT_ANY_THROW(bitmap.SaveToFile("T:\\OUT.BMP"));
    drives.FailWritesAfter('T', std::nullopt);
    EXPECT_EQ(drives.Read(drives.Host('T') / "OUT.BMP"), "old");
    // One entry in the folder means the failed save left no partial or temporary file beside the
    // old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drives.Host('T')), {}), 1);
}

TEST(PictureFile, ReadOnlyTargetIsRefusedAndKept)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    TBitmap bitmap;
    bitmap.SetSize(8, 8);
    TIcon icon;
    icon.Assign(bitmap.Image());
    // Both writers go through the same steps, so bitmaps and icons must refuse a read-only target
    // in the same way.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> writers
        = { { "bitmap", [&](const std::string& n) { bitmap.SaveToFile(n); } },
              { "icon", [&](const std::string& n) { icon.SaveToFile(n); } } };
    for (const auto& [what, save] : writers) {
        SCOPED_TRACE(what);
        drives.Write('T', "LOCKED.PIC", "old");
        const auto host = drives.Host('T') / "LOCKED.PIC";
        std::filesystem::permissions(host,
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read
                | std::filesystem::perms::others_read);
        try {
            save("T:\\locked.pic");
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            // The message repeats the path as the caller spelled it, in lower case, though the
            // file on the host is LOCKED.PIC.
            EXPECT_EQ(std::string(e.what()).rfind("Cannot create T:\\locked.pic", 0), 0u)
                << e.what();
        }
        EXPECT_EQ(drives.Read(host), "old");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drives.Host('T')), {}), 1);
        // With write permission added, the same call must succeed, which shows that the permission
        // was the cause of the refusal.
        std::filesystem::permissions(
            host, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
        save("T:\\locked.pic");
        EXPECT_NE(drives.Read(host), "old");
        // The next round writes the same name again and counts the files in the folder, so it has
        // to start empty.
        std::filesystem::remove(host);
    }
}

TEST(BitmapFile, MissingFileNamesIt)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    TBitmap bitmap;
    try {
        bitmap.LoadFromFile("T:\\NONE.BMP");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        // The error must name the file by its DOS path, which is what the caller passed in.
        EXPECT_NE(std::string(e.what()).find("T:\\NONE.BMP"), std::string::npos) << e.what();
    }
}
