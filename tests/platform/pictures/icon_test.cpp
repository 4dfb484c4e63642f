/*
 * Builds icon files and bare icon images in memory, loads them through TIcon and checks the chosen
 * image, its transparency and the error texts. Icon32x4 and Icon16x1 supply the images that Ico
 * wraps into files, and the damage tests patch single fields of such a file by offset and read the
 * message through Fault. Other tests draw icons on a bitmap, save them and read them back, also
 * through Qt, and call the directory helpers that work out an image's colour depth.
 */
#include "platform/pictures/bitmap.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/icon_directory.h"
#include "tests/platform/pictures/picture_builders.h"
#include "tests/support/temp_drives.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace testpic;

namespace {

// Entries are 0xRRGGBB. Icon32x4 relies on the positions of red (9) and blue (12), and the save
// test requires each visible saved pixel to be one of these sixteen colours.
const std::vector<std::uint32_t> kVga
    = { 0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
          0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF };

// A 32 x 32 4-bit icon image: top half red, bottom half blue, the left half masked out.
Bytes Icon32x4()
{
    Bytes bits;
    // A row of 32 pixels at 4 bits takes 16 bytes and needs no padding. The first sixteen rows
    // stored are the lower half, hence blue first.
    for (int row = 0; row < 32; ++row) { // bottom-up
        const std::uint8_t index = row < 16 ? 12 : 9;
        for (int i = 0; i < 16; ++i)
            bits.push_back(std::uint8_t(index << 4 | index));
    }
    // The mask has one bit per pixel, and a set bit means transparent: FF FF clears columns 0 to
    // 15 and 00 00 keeps columns 16 to 31.
    for (int row = 0; row < 32; ++row)
        bits.insert(bits.end(), { 0xFF, 0xFF, 0x00, 0x00 });
    // An icon's header gives the height of colours and mask together, so 32 rows are declared as
    // 64.
    return Dib(32, 64, 4, kVga, bits);
}

// A 16 x 16 monochrome image, all white and opaque.
Bytes Icon16x1()
{
    // Sixteen one-bit pixels fill 2 bytes and two more pad the row. Set bits pick entry 1, white,
    // and the zero mask that follows leaves all of them opaque.
    Bytes bits;
    for (int row = 0; row < 16; ++row)
        bits.insert(bits.end(), { 0xFF, 0xFF, 0, 0 });
    for (int row = 0; row < 16; ++row)
        bits.insert(bits.end(), { 0, 0, 0, 0 });
    return Dib(16, 32, 1, { 0x000000, 0xFFFFFF }, bits);
}

// Returns the message of the EInvalidGraphic that loading throws, or "no error" when it loads.
// Another type of exception passes through and fails the calling test.
std::string Fault(const Bytes& ico)
{
    try {
        TIcon icon;
        icon.LoadFromIcoData(ico, "BAD.ICO");
    } catch (const EInvalidGraphic& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(IconLoad, TakesTheSystemSizeImageWithItsMask)
{
    TIcon icon;
    // The 32 x 32 image stands second, so taking simply the first entry would fail the size
    // checks.
    icon.LoadFromIcoData(Ico({ { 16, 16, 1, Icon16x1() }, { 32, 32, 4, Icon32x4() } }), "TWO.ICO");
    ASSERT_EQ(icon.Image().width(), 32);
    ASSERT_EQ(icon.Image().height(), 32);
    const QImage& img = icon.Image();
    EXPECT_EQ(img.format(), QImage::Format_ARGB32);
    // Columns 3 and 10 lie in the masked left half, column 20 in the visible right half; rows 3
    // and 28 tell the red top from the blue bottom.
    EXPECT_EQ(qAlpha(img.pixel(3, 3)), 0);
    EXPECT_EQ(img.pixel(20, 3), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(20, 28), 0xFF0000FFu);
    EXPECT_EQ(qAlpha(img.pixel(10, 28)), 0);
}

TEST(IconLoad, PngCompressedEntry)
{
    QImage png(32, 32, QImage::Format_ARGB32);
    png.fill(qRgba(0, 128, 0, 255));
    // Column 0 is cleared in the PNG itself, so the transparency checked below has to come from
    // its alpha channel.
    for (int y = 0; y < 32; ++y)
        png.setPixel(0, y, qRgba(0, 0, 0, 0));
    TIcon icon;
    icon.LoadFromIcoData(Ico({ { 16, 16, 1, Icon16x1() }, { 32, 32, 32, Png(png) } }), "PNG.ICO");
    EXPECT_EQ(icon.Image().width(), 32);
    EXPECT_EQ(icon.Image().pixel(5, 5), 0xFF008000u);
    EXPECT_EQ(qAlpha(icon.Image().pixel(0, 7)), 0);
}

TEST(IconLoad, ResourceImageWithAlphaChannel)
{
    Bytes bits;
    // Pixel 0 of the bottom-up data is the lower left one, at (0, 1). It alone is half
    // transparent, so a flipped image would show.
    for (int i = 0; i < 4; ++i) // 2 x 2, bottom-up BGRA
        bits.insert(bits.end(), { 0xFF, 0, 0, std::uint8_t(i == 0 ? 0x80 : 0xFF) });
    bits.insert(bits.end(), { 0xC0, 0, 0, 0, 0xC0, 0, 0, 0 }); // a mask that says "clear"
    TIcon icon;
    // This entry point takes the image alone, with no icon directory before it. The declared
    // height of 4 again counts two colour rows and two mask rows.
    icon.LoadFromResourceImage(Dib(2, 4, 32, {}, bits));
    ASSERT_EQ(icon.Image().width(), 2);
    // The alpha channel rules over the mask when it is present.
    EXPECT_EQ(icon.Image().pixel(0, 1), qRgba(0, 0, 255, 0x80));
    EXPECT_EQ(icon.Image().pixel(1, 0), qRgba(0, 0, 255, 0xFF));
}

TEST(IconLoad, DamageGivesAClearError)
{
    // With one entry the image starts at 22: 6 bytes of header and 16 of entry. Within the file,
    // offset 2 is the type, 4 the image count, 14 the image's byte size and 18 its position.
    const Bytes good = Ico({ { 32, 32, 4, Icon32x4() } });
    struct Damage {
        const char* what;
        Bytes file;
        const char* fault;
    };
    std::vector<Damage> cases;
    cases.push_back({ "truncated header", Bytes(good.begin(), good.begin() + 4),
        "icon header runs past the end" });
    {
        Bytes b = good;
        b[4] = 0xFF;
        b[5] = 0xFF;
        cases.push_back(
            { "count larger than the file", b, "image count 65535 is larger than the file" });
    }
    {
        Bytes b = good;
        Set32(b, 18, 100000);
        cases.push_back({ "offset past the end", b, "icon image 1 lies past the end of the file" });
    }
    {
        Bytes b = good;
        // The height field lies 8 bytes into the image. Unlike in a bitmap file, a negative height
        // is refused here.
        Set32(b, 22 + 8, std::uint32_t(-64));
        cases.push_back({ "negative height", b, "icon height -64 is negative" });
    }
    {
        Bytes b = good;
        // The mask is the last 128 bytes of the image, so 28 of them remain. The size in the entry
        // is lowered to match, which leaves the short mask as the fault to report.
        b.resize(b.size() - 100);
        Set32(b, 14, std::uint32_t(b.size() - 22));
        cases.push_back({ "mask cut off", b, "icon mask runs past the end" });
    }
    {
        Bytes b = good;
        b[2] = 2; // a cursor file
        cases.push_back({ "not an icon", b, "not an icon file" });
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = Fault(c.file);
        EXPECT_EQ(message.rfind("BAD.ICO: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
}

TEST(IconDraw, TransparentPartsLeaveTheBackground)
{
    TIcon icon;
    icon.LoadFromIcoData(Ico({ { 32, 32, 4, Icon32x4() } }), "A.ICO");
    TBitmap bitmap;
    bitmap.SetSize(40, 40);
    icon.Draw(bitmap.Canvas(), Rect(4, 4, 10, 10)); // own size, whatever the rectangle
    bitmap.ReleaseCanvas();
    // The icon starts at (4, 4), so (6, 6) is its masked pixel (2, 2), (24, 7) its red (20, 3) and
    // (35, 35) its last pixel. (37, 37) lies beyond it and keeps the white background.
    EXPECT_EQ(bitmap.Image().pixel(6, 6), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap.Image().pixel(24, 7), 0xFFFF0000u);
    EXPECT_EQ(bitmap.Image().pixel(35, 35), 0xFF0000FFu);
    EXPECT_EQ(bitmap.Image().pixel(37, 37), 0xFFFFFFFFu);
}

TEST(IconDraw, EveryIconIsDrawnAndSavedAtTheSystemIconSize)
{
    // Left half red, right half blue, the top row of pixels transparent.
    auto source = [](int side) {
        QImage image(side, side, QImage::Format_ARGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, y == 0 ? 0u : x < side / 2 ? 0xFFFF0000u : 0xFF0000FFu);
        return image;
    };
    for (int side : { 16, 32, 48, 256 }) {
        SCOPED_TRACE(side);
        TIcon icon;
        icon.Assign(source(side));
        EXPECT_EQ(icon.Width(), 32);
        EXPECT_EQ(icon.Height(), 32);
        // Assigning keeps the source pixels at their own size; only the reported size, the drawing
        // and the saved file are 32 x 32.
        EXPECT_EQ(icon.Image().width(), side);
        TBitmap bitmap;
        bitmap.SetSize(40, 40);
        icon.Draw(bitmap.Canvas(), Rect(0, 0, 32, 32));
        bitmap.ReleaseCanvas();
        const QImage& drawn = bitmap.Image();
        EXPECT_EQ(drawn.pixel(8, 16), 0xFFFF0000u);
        EXPECT_EQ(drawn.pixel(24, 16), 0xFF0000FFu);
        EXPECT_EQ(drawn.pixel(31, 31), 0xFF0000FFu);
        // Column 32 and row 32 are the first outside the icon and must stay white, even for the
        // sources of 48 and 256 pixels.
        EXPECT_EQ(drawn.pixel(32, 20), 0xFFFFFFFFu);
        EXPECT_EQ(drawn.pixel(20, 32), 0xFFFFFFFFu);
        // Up to 32 pixels the clear source row covers at least one whole drawn row, which must
        // stay white. In larger sources it covers less than one, so no exact shade is asked for
        // there.
        EXPECT_EQ(drawn.pixel(20, 0) | 0xFF000000u, side <= 32 ? 0xFFFFFFFFu : drawn.pixel(20, 0));

        TIcon back;
        // Red and blue are both among the sixteen colours, so they must come back unchanged from
        // the saved icon.
        back.LoadFromIcoData(icon.SaveToIcoData(), "BACK.ICO");
        EXPECT_EQ(back.Image().size(), QSize(32, 32));
        EXPECT_EQ(back.Image().pixel(8, 16), 0xFFFF0000u);
        EXPECT_EQ(back.Image().pixel(24, 16), 0xFF0000FFu);
    }
}

TEST(IconSave, SixteenColourIconReadsBackThroughQt)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    QImage source(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            source.setPixel(
                x, y, x < 4 ? qRgba(0, 0, 0, 0) : qRgba(x * 8, y * 8, 250 - x * 4, 255));
    source.setPixel(10, 10, qRgb(250, 10, 10)); // nearest is red
    // Each channel is 28 away from 0x80 but 92 from 0xC0 and 100 from 0, so 0x808080 is the
    // closest grey.
    source.setPixel(11, 10, qRgb(100, 100, 100)); // nearest is dark grey
    TIcon icon;
    icon.Assign(source);
    icon.SaveToFile("T:\\SAVED.ICO");

    const QImage viaQt(QString::fromStdString((drives.Host('T') / "SAVED.ICO").string()), "ICO");
    ASSERT_EQ(viaQt.size(), QSize(32, 32));
    TIcon back;
    back.LoadFromFile("T:\\SAVED.ICO");
    const QImage ours = back.Image();
    const QImage theirs = viaQt.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
            ASSERT_EQ(qAlpha(a), qAlpha(b)) << x << "," << y;
            // Colours are compared only where the pixel is visible, since the colour under a
            // transparent pixel has no effect on the picture.
            if (qAlpha(a) != 0) {
                ASSERT_EQ(a, b) << x << "," << y;
            }
        }
    EXPECT_EQ(qAlpha(ours.pixel(1, 1)), 0);
    EXPECT_EQ(ours.pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(ours.pixel(11, 10), 0xFF808080u);
    // The first four columns are transparent and are left out. The alpha byte is removed before
    // the search because the table's entries have none.
    for (int y = 0; y < 32; ++y)
        for (int x = 4; x < 32; ++x)
            ASSERT_TRUE(
                std::find(kVga.begin(), kVga.end(), ours.pixel(x, y) & 0xFFFFFF) != kVga.end());
}

TEST(IconLoad, EveryIconOfTheTestData)
{
    const std::filesystem::path dir = TestDataDir() / "ico";
    TempDrives drives;
    drives.Map('D', DRIVE_FIXED, dir, false);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".ico")
            continue;
        SCOPED_TRACE(entry.path().string());
        TIcon icon;
        EXPECT_NO_THROW(icon.LoadFromFile("D:\\" + entry.path().filename().string()));
        EXPECT_EQ(icon.Image().width(), 32);
        ++files;
    }
    // Without this check an empty directory, or one with no name ending in lower-case .ico, would
    // let the test pass having loaded nothing.
    EXPECT_GT(files, 0);
}

TEST(IconDirectory, ColourCountGivesTheSmallestStandardDepthThatHoldsIt)
{
    // The depths in use are 1, 4 and 8: three colours would fit in 2 bits but go up to 4, and
    // seventeen no longer fit in 4 bits. A count of zero gives 0, for a depth that is not known.
    const std::pair<unsigned, int> cases[]
        = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 4 }, { 16, 4 }, { 17, 8 }, { 255, 8 } };
    for (const auto& [colours, bits] : cases)
        EXPECT_EQ(BitsForColourCount(colours), bits) << colours << " colours";
}

TEST(IconDirectory, EntryDepthComesFromTheEntryThenTheImageThenTheColourCount)
{
    const Bytes image = Icon32x4();
    binary::Source source(image);
    struct Case {
        const char* what;
        std::uint16_t bitCount;
        std::uint8_t colours;
        std::uint64_t imageSize;
        int bits;
    };
    // The first row gives 8 although the image header says 4, so the entry comes first. A size of
    // 10 ends before the header's bit count at byte 14, which leaves three colours to give 4, or
    // nothing at all to give 0.
    const Case cases[] = {
        { "entry's bit count", 8, 3, image.size(), 8 },
        { "image header over the colour count", 0, 3, image.size(), 4 },
        { "colour count when the image says nothing", 0, 3, 10, 4 },
        { "nothing tells", 0, 0, 10, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IconEntryBits(source, c.bitCount, c.colours, 0, c.imageSize), c.bits) << c.what;
}

TEST(IconDirectory, ImagesOutsideTheFileAreLeftOutWhileAnotherIsGood)
{
    Bytes ico = Ico({ { 16, 16, 1, Icon16x1() }, { 32, 32, 4, Icon32x4() } });
    // Each directory entry keeps its image's position 12 bytes in. Here the second entry is
    // spoiled, and the loader must fall back to the 16 x 16 image although it prefers 32 x 32.
    Set32(ico, 6 + 16 + 12, 0x7FFFFFF0); // the 32 x 32 image lies past the end
    TIcon icon;
    icon.LoadFromIcoData(ico, "CUT.ICO");
    EXPECT_EQ(icon.Image().width(), 16);
    // With the first entry spoiled as well no usable image is left, so loading must fail, and the
    // message names image 1, counting from one.
    Set32(ico, 6 + 12, 0x7FFFFFF0);
    EXPECT_EQ(Fault(ico), "BAD.ICO: icon image 1 lies past the end of the file");
}
