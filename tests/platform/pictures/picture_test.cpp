/*
 * Tests that pictures load, copy and draw as they should and that the table of picture formats
 * agrees with its lookups. Sample metafiles, icons and bitmaps are built in memory, written to a
 * temporary drive T: and read back through TPicture by DOS path, so file lookup, format choice and
 * reader run together. After a load, the accessors for bitmap, icon and metafile tell which kind
 * the picture holds. The table tests call the format lookups directly, without loading a file.
 */
#include "platform/pictures/bitmap.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picture_formats.h"
#include "platform/text/text.h"
#include "tests/platform/pictures/picture_builders.h"
#include "tests/support/temp_drives.h"

#include <QImage>
#include <gtest/gtest.h>
#include <set>

using namespace testpic;

namespace {

// At 96 units to the inch, the box of 50 by 20 units comes to 50 by 20 pixels, the size the tests
// expect back.
Bytes SmallWmf()
{
    Wmf w;
    // Objects are numbered in the order they are created, so the pen is 0 and the brush 1; the two
    // Select calls rely on that.
    w.Pen(5, 0, 0).Select(0).Brush(0, 0x0000FF).Select(1).Rectangle(0, 0, 50, 20);
    return w.Build(96, 0, 0, 50, 20);
}

Bytes SmallIco()
{
    // Two pixels share a byte, so 16 x 16 pixels take 128 bytes, and 0x99 points both pixels at
    // palette entry 9.
    Bytes bits(16 * 16 / 2, 0x99); // 4-bit red
    // The mask follows the colours: 16 bits a row, padded to 4 bytes, make 64 bytes, and zeros
    // leave every pixel opaque.
    bits.resize(bits.size() + 16 * 4, 0);
    std::vector<std::uint32_t> pal(16, 0);
    pal[9] = 0xFF0000;
    // The DIB is 32 high because an icon's header counts the colour rows and the mask rows
    // together.
    return Ico({ { 16, 16, 4, Dib(16, 32, 4, pal, bits) } });
}

} // namespace

// Names are stored in one case and asked for in another, so finding the file and choosing by
// extension must both ignore case.
TEST(Picture, KindFollowsTheExtensionWhateverItsCase)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "A.WMF", AsString(SmallWmf()));
    drives.Write('T', "b.Ico", AsString(SmallIco()));
    TBitmap bmp;
    bmp.SetSize(3, 4);
    bmp.SaveToFile("T:\\C.bmp");

    TPicture picture;
    picture.LoadFromFile("T:\\a.wmf");
    EXPECT_NE(picture.Metafile(), nullptr);
    EXPECT_EQ(picture.Width(), 50);
    EXPECT_EQ(picture.Height(), 20);
    picture.LoadFromFile("T:\\B.ICO");
    ASSERT_NE(picture.Icon(), nullptr);
    EXPECT_EQ(picture.Width(), 32); // an icon is the system icon size, whatever its image
    EXPECT_EQ(picture.Icon()->Image().width(), 16);
    picture.LoadFromFile("T:\\C.BMP");
    ASSERT_NE(picture.Bitmap(), nullptr);
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Height(), 4);
}

// The metafile loaded first must outlive three failures: an unknown extension, a name without one,
// and content the reader rejects.
TEST(Picture, UnknownExtensionAndFailedLoadKeepThePicture)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "A.WMF", AsString(SmallWmf()));
    drives.Write('T', "BAD.WMF", "not a metafile at all");
    TPicture picture;
    picture.LoadFromFile("T:\\A.WMF");
    try {
        picture.LoadFromFile("T:\\A.XYZ");
        ADD_FAILURE();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Unknown picture file extension (.XYZ)");
    }
    EXPECT_THROW(picture.LoadFromFile("T:\\NOEXT"), EInvalidGraphic);
    try {
        picture.LoadFromFile("T:\\BAD.WMF");
        ADD_FAILURE();
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find("T:\\BAD.WMF"), std::string::npos) << e.what();
    }
    ASSERT_NE(picture.Metafile(), nullptr);
    EXPECT_EQ(picture.Width(), 50);
}

TEST(Picture, AssignCopiesDeeply)
{
    TIcon icon;
    icon.LoadFromIcoData(SmallIco(), "I.ICO");
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TPicture*) { ++changes; };
    picture.Assign(icon);
    EXPECT_EQ(changes, 1);
    // Differs from the icon in size and colour, so image data shared with the picture would show
    // in both checks below.
    QImage other(8, 8, QImage::Format_ARGB32);
    other.fill(Qt::blue);
    icon.Assign(other); // the picture keeps its own copy
    ASSERT_NE(picture.Icon(), nullptr);
    EXPECT_EQ(picture.Icon()->Image().width(), 16);
    EXPECT_EQ(picture.Icon()->Image().pixel(3, 3), 0xFFFF0000u);

    TPicture copy;
    copy.Assign(picture);
    // Emptying the source must not take the icon away from the copy.
    picture.Clear();
    ASSERT_NE(copy.Icon(), nullptr);
    TBitmap target;
    target.SetSize(20, 20);
    copy.Draw(target.Canvas(), Rect(2, 2, 20, 20));
    target.ReleaseCanvas();
    // Drawing starts at (2,2): (5,5) lies inside the icon and is red, while (1,1) lies outside and
    // stays white.
    EXPECT_EQ(target.Image().pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(target.Image().pixel(1, 1), 0xFFFFFFFFu);
}

namespace {

Bytes SmallBmp()
{
    QImage image(3, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    return EncodeBmp24(image);
}

} // namespace

// Every row is reachable by its name, its mask and its place, and lists itself in the filter:
// a new row needs nothing more than its line in the table.
TEST(PictureFormats, EveryRowIsWholeAndReachable)
{
    std::set<std::string> extensions;
    const std::string filter = PictureFilter();
    for (const PictureFormat& f : PictureFormats()) {
        SCOPED_TRACE(f.extension);
        EXPECT_TRUE(extensions.insert(f.extension).second) << "extension listed twice";
        EXPECT_FALSE(f.filterText.empty());
        // Stops the test here, because an empty signature function would be called further down.
        ASSERT_TRUE(f.signature && f.read && f.copy);
        // Comparing addresses shows that the lookups hand back the table's own row and not a copy.
        EXPECT_EQ(PictureFormatForName("C:\\CLIP\\x." + LowerAscii(f.extension)), &f);
        EXPECT_EQ(PictureFormatForName("X." + f.extension), &f);
        EXPECT_EQ(PictureFormatForMask(f.Mask()), &f);
        EXPECT_EQ(PictureFormats()[size_t(PictureFormatIndex(&f))].extension, f.extension);
        EXPECT_NE(filter.find(f.filterText + "|" + f.Mask()), std::string::npos) << filter;
        EXPECT_FALSE(f.signature({})) << "an empty file names no format";
    }
    // The only dot belongs to a folder, so README has no extension.
    EXPECT_EQ(PictureFormatForName("C:\\WMF.DIR\\README"), nullptr);
    EXPECT_EQ(PictureFormatForName("A.TXT"), nullptr);
    EXPECT_EQ(PictureFormatForMask("*.*"), nullptr);
    EXPECT_EQ(PictureFormatIndex(nullptr), -1);
}

TEST(PictureFormats, TheClassicThreeInTheFiltersOrder)
{
    const std::string classic
        = "Windows meta file wmf|*.wmf|Bitmap files bmp|*.bmp|Icon file ico|*.ico";
    // Only the start is compared, so rows added after these three do not break the test.
    EXPECT_EQ(PictureFilter().substr(0, classic.size()), classic);
}

// The content names the reader where the extension lies; a file no signature claims goes to the
// named reader, whose error names the file.
TEST(PictureFormats, ContentDecidesWhereTheExtensionLies)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* kind;
    };
    // The last row is the control, where name and content agree.
    const Case cases[] = {
        { "BMP.WMF", SmallBmp(), "bitmap" },
        { "ICO.BMP", SmallIco(), "icon" },
        { "WMF.ICO", SmallWmf(), "metafile" },
        { "WMF.BMP", SmallWmf(), "metafile" },
        { "TRUE.WMF", SmallWmf(), "metafile" },
    };
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drives.Write('T', c.name, AsString(c.bytes));
        TPicture picture;
        picture.LoadFromFile(std::string("T:\\") + c.name);
        const std::string kind = picture.Bitmap() ? "bitmap"
            : picture.Icon()                      ? "icon"
            : picture.Metafile()                  ? "metafile"
                                                  : "none";
        EXPECT_EQ(kind, c.kind);
        EXPECT_GT(picture.Width(), 0);
    }
    drives.Write('T', "JUNK.BMP", "not a bitmap");
    TPicture picture;
    try {
        picture.LoadFromFile("T:\\JUNK.BMP");
        ADD_FAILURE();
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find("T:\\JUNK.BMP"), std::string::npos) << e.what();
    }
}
