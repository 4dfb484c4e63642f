#include "platform/graphics/canvas.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/emf_metafile.h"
#include "platform/pictures/picture.h"
#include "tests/fixtures/emf_fixtures.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_data.h"

#include <QImage>
#include <QRawFont>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

using namespace testemf;

namespace {

constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;

QImage Play(const Emf& emf, int w = 96, int h = 96)
{
    TEnhMetafile mf;
    mf.LoadFromData(emf.Build(), "T.EMF");
    TBitmap bitmap;
    bitmap.SetSize(w, h);
    mf.Draw(bitmap.Canvas(), Rect(0, 0, w, h));
    bitmap.ReleaseCanvas();
    return bitmap.Image();
}

// The pixel as a COLORREF (0x00BBGGRR), as the records give colours.
std::uint32_t At(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return std::uint32_t(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
}

// A red solid brush and no pen, selected.
Emf RedFill()
{
    Emf e;
    e.Brush(1, 0, kRed).Select(1).Stock(8);
    return e;
}

int DarkPixels(const QImage& img, const QRect& box)
{
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

} // namespace

TEST(EnhMetafile, SizeFromTheFrameElseTheBounds)
{
    Emf e;
    e.width = 200;
    e.height = 50;
    TEnhMetafile mf;
    mf.LoadFromData(e.Build(), "T.EMF");
    EXPECT_EQ(mf.Width(), 200);
    EXPECT_EQ(mf.Height(), 50);
    e.frame = false;
    e.width = 30;
    mf.LoadFromData(e.Build(), "T.EMF");
    EXPECT_EQ(mf.Width(), 30);
    EXPECT_EQ(mf.Height(), 50);
}

// Some writers store the reference device's micrometres many times too large; its
// millimetres then size a pixel, or the picture is drawn as a magnified corner.
TEST(EnhMetafile, MicrometresThatDisagreeWithTheMillimetresAreIgnored)
{
    struct Case {
        std::uint32_t micrometres;
        double pxPerMm;
    };
    for (const Case c : { Case { 254000, 960 / 254.0 }, Case { 254400, 960 / 254.4 },
             Case { 254000 * 49 / 2, 960 / 254.0 }, Case { 0, 960 / 254.0 } }) {
        SCOPED_TRACE(c.micrometres);
        Emf e = RedFill();
        e.micrometres = c.micrometres;
        e.Rectangle(0, 0, 48, 48);
        TEnhMetafile mf;
        mf.LoadFromData(e.Build(), "T.EMF");
        EXPECT_NEAR(mf.PixelsPerMillimetreX(), c.pxPerMm, 1e-9);
        const QImage img = Play(e);
        EXPECT_EQ(At(img, 40, 40), kRed);
        EXPECT_EQ(At(img, 70, 70), 0xFFFFFFu);
    }
}

TEST(EnhMetafile, DamagedFilesAreRefusedNamingTheFault)
{
    const Bytes good = RedFill().Rectangle(0, 0, 10, 10).Build();
    struct Case {
        const char* what;
        Bytes bytes;
        const char* fault;
    };
    Bytes badSignature = good;
    badSignature[41] = 'X';
    Bytes shortRecord = good;
    shortRecord[108 + 4] = 4; // the first record claims 4 bytes
    Bytes pastEnd = good;
    pastEnd[108 + 5] = 0x10; // the first record claims 4 KiB
    Emf huge;
    huge.width = 2000000;
    const Case cases[] = {
        { "empty", {}, "runs past the end" },
        { "a wmf", Bytes { 0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0 }, "not an enhanced metafile" },
        { "bad signature", badSignature, "not an enhanced metafile" },
        { "truncated header", Bytes(good.begin(), good.begin() + 60), "header runs past" },
        { "short record", shortRecord, "has size 4" },
        { "record past the end", pastEnd, "runs past the end of the file" },
        { "huge", huge.Build(), "too large" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEnhMetafile mf;
        try {
            mf.LoadFromData(c.bytes, "BAD.EMF");
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("BAD.EMF"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.fault), std::string::npos) << msg;
        }
        EXPECT_TRUE(mf.Empty());
    }
}

// Where a rectangle from 10,10 to 30,30 in each coordinate model lands on the 96 x 96 picture.
TEST(EnhMetafile, CoordinateModels)
{
    struct Case {
        const char* what;
        std::function<void(Emf&)> setup;
        QRect expected; // filled pixels
    };
    const Case cases[] = {
        { "text mode", [](Emf&) {}, QRect(10, 10, 20, 20) },
        { "window origin", [](Emf& e) { e.WindowOrg(5, 5); }, QRect(5, 5, 20, 20) },
        { "anisotropic", [](Emf& e) { e.MapMode(8).WindowExt(100, 100).ViewportExt(200, 100); },
            QRect(20, 10, 40, 20) },
        { "isotropic takes the smaller scale",
            [](Emf& e) { e.MapMode(7).WindowExt(100, 100).ViewportExt(200, 100); },
            QRect(10, 10, 20, 20) },
        { "world transform", [](Emf& e) { e.World(2, 0, 0, 1, 4, 0); }, QRect(24, 10, 40, 20) },
        { "viewport origin under the world transform",
            [](Emf& e) { e.ViewportOrg(0, 40).World(1, 0, 0, 1, 0, 0); }, QRect(10, 50, 20, 20) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Emf e = RedFill();
        c.setup(e);
        e.Rectangle(10, 10, 30, 30);
        const QImage img = Play(e);
        const QRect& x = c.expected;
        EXPECT_EQ(At(img, x.left(), x.top()), kRed);
        EXPECT_EQ(At(img, x.right(), x.bottom()), kRed);
        EXPECT_EQ(At(img, x.left() - 1, x.top()), 0xFFFFFFu);
        EXPECT_EQ(At(img, x.right() + 1, x.bottom() + 1), 0xFFFFFFu);
    }
}

// HIMETRIC counts hundredths of a millimetre upwards: 2.54 mm is 9.6 pixels at 96 per inch.
TEST(EnhMetafile, MetricModeCountsUpwards)
{
    Emf e = RedFill();
    e.MapMode(3).Rectangle(0, -254, 254, -508);
    const QImage img = Play(e);
    EXPECT_EQ(At(img, 5, 14), kRed);
    EXPECT_EQ(At(img, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(At(img, 5, 22), 0xFFFFFFu);
}

TEST(EnhMetafile, ObjectsStockAndDeleted)
{
    Emf e;
    e.Brush(1, 0, kBlue).Select(1).Stock(8).Rectangle(0, 0, 20, 20);
    e.Stock(4).Rectangle(20, 0, 40, 20); // BLACK_BRUSH
    e.Delete(1).Select(1).Rectangle(40, 0, 60, 20); // a deleted object changes nothing
    e.Stock(5).Stock(7).Rectangle(60, 0, 80, 20); // hollow brush, black pen
    const QImage img = Play(e);
    EXPECT_EQ(At(img, 10, 10), kBlue);
    EXPECT_EQ(At(img, 30, 10), 0u);
    EXPECT_EQ(At(img, 50, 10), 0u);
    EXPECT_EQ(At(img, 70, 10), 0xFFFFFFu);
    EXPECT_EQ(At(img, 60, 10), 0u);
}

// Colours given as palette indices take the selected palette's entries, as last set.
TEST(EnhMetafile, PaletteIndexColours)
{
    Emf e;
    e.handles = 3;
    e.Rec(49, { 2, 0x300 | (2 << 16), kRed, kRed }); // CreatePalette: two red entries
    e.Rec(50, { 2, 1, 1, kBlue }); // SetPaletteEntries: the second is blue
    e.Rec(48, { 2 }); // SelectPalette
    e.Brush(1, 0, 0x01000001).Select(1).Stock(8).Rectangle(0, 0, 40, 40);
    EXPECT_EQ(At(Play(e), 20, 20), kBlue);
}

TEST(EnhMetafile, ClippingByRectangleRegionAndPath)
{
    Emf e = RedFill();
    e.Rec(30, { 0, 0, 48, 96 }); // IntersectClipRect
    e.Rec(29, { 0, 0, 10, 10 }); // ExcludeClipRect
    e.Rectangle(0, 0, 96, 48);
    e.ClipRegion(5, { { 0, 60, 20, 96 } });
    e.Rectangle(0, 48, 96, 96);
    const QImage img = Play(e);
    EXPECT_EQ(At(img, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(At(img, 20, 20), kRed);
    EXPECT_EQ(At(img, 60, 20), 0xFFFFFFu);
    EXPECT_EQ(At(img, 10, 70), kRed);
    EXPECT_EQ(At(img, 30, 70), 0xFFFFFFu);
    EXPECT_EQ(At(img, 10, 50), 0xFFFFFFu);

    Emf p = RedFill();
    p.Rec(59, {}).Poly(3, { { 0, 0 }, { 40, 0 }, { 40, 40 }, { 0, 40 } }).Rec(60, {});
    p.Rec(67, { 5 }); // SelectClipPath, copy
    p.Rectangle(0, 0, 96, 96);
    const QImage clipped = Play(p);
    EXPECT_EQ(At(clipped, 20, 20), kRed);
    EXPECT_EQ(At(clipped, 60, 60), 0xFFFFFFu);
}

TEST(EnhMetafile, PathsAndPolygonsFill)
{
    Emf e = RedFill();
    e.Rec(59, {}).MoveTo(10, 10).LineTo(50, 10).LineTo(50, 50).LineTo(10, 50).Rec(61, {});
    e.Rec(60, {}).Rec(62, { 0, 0, 0, 0 }); // FillPath
    e.Poly16(86, { { 60, 60 }, { 90, 60 }, { 90, 90 } });
    // A rounded box as other programs write one: lines and curves continued from the current
    // position make one figure.
    e.Rec(59, {}).MoveTo(60, 5).LineTo(85, 5).Poly(5, { { 90, 5 }, { 95, 10 }, { 95, 15 } });
    e.LineTo(95, 35).Poly(5, { { 95, 40 }, { 90, 45 }, { 85, 45 } }).LineTo(60, 45);
    e.Rec(61, {}).Rec(60, {}).Rec(62, { 0, 0, 0, 0 });
    const QImage img = Play(e);
    EXPECT_EQ(At(img, 75, 25), kRed);
    EXPECT_EQ(At(img, 93, 25), kRed);
    EXPECT_EQ(At(img, 94, 6), 0xFFFFFFu);
    EXPECT_EQ(At(img, 30, 30), kRed);
    EXPECT_EQ(At(img, 5, 30), 0xFFFFFFu);
    EXPECT_EQ(At(img, 85, 65), kRed);
    EXPECT_EQ(At(img, 65, 85), 0xFFFFFFu);
}

TEST(EnhMetafile, DibStretchedIntoItsBox)
{
    Emf e;
    e.StretchDib(10, 10, 40, 20, 2, 1, { 0xFF0000, 0x0000FF });
    const QImage img = Play(e);
    EXPECT_EQ(At(img, 15, 15), kRed); // 0xRRGGBB red
    EXPECT_EQ(At(img, 45, 25), kBlue);
    EXPECT_EQ(At(img, 55, 15), 0xFFFFFFu);

    // A negative destination width mirrors it.
    Emf mirrored;
    mirrored.StretchDib(50, 10, -40, 20, 2, 1, { 0xFF0000, 0x0000FF });
    const QImage m = Play(mirrored);
    EXPECT_EQ(At(m, 15, 15), kBlue);
    EXPECT_EQ(At(m, 45, 25), kRed);
}

TEST(EnhMetafile, TextDrawsAtItsReferencePoint)
{
    Emf e;
    e.Font(1, -20, u"Liberation Sans").Select(1).Rec(18, { 1 }); // transparent
    e.TextW(10, 10, u"HHHH");
    e.Font(2, -20, u"Symbol", 2).Select(2).TextW(10, 60, u"\uF061\uF062", { 20, 20 });
    const QImage img = Play(e);
    EXPECT_GT(DarkPixels(img, QRect(10, 10, 50, 20)), 40);
    EXPECT_EQ(DarkPixels(img, QRect(0, 35, 96, 20)), 0);
    EXPECT_GT(DarkPixels(img, QRect(10, 60, 50, 20)), 20);
}

// Text given as glyph numbers (ETO_GLYPH_INDEX) is drawn by number in the named face when it
// is installed, as its letters would be; in a face that is not, the numbers would be other
// letters, and nothing is drawn.
TEST(EnhMetafile, GlyphNumbersDrawInTheNamedFace)
{
    QFont face("Liberation Sans");
    face.setPixelSize(20);
    const QRawFont raw = QRawFont::fromFont(face);
    const QList<quint32> numbers = raw.glyphIndexesForString("HxH");
    ASSERT_EQ(numbers.size(), 3);
    const std::u16string glyphs(numbers.begin(), numbers.end());
    const auto text
        = [](const char16_t* faceName, const std::u16string& codes, std::uint32_t options) {
              Emf e;
              e.Font(1, -20, faceName).Select(1).Rec(18, { 1 });
              e.TextW(10, 10, codes, { 14, 14, 14 }, options);
              return Play(e);
          };
    const QImage letters = text(u"Liberation Sans", u"HxH", 0);
    const QImage numbered = text(u"Liberation Sans", glyphs, 0x10);
    EXPECT_GT(DarkPixels(numbered, QRect(0, 0, 96, 96)), 40);
    int differ = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            differ += std::abs(qGray(letters.pixel(x, y)) - qGray(numbered.pixel(x, y))) > 64;
    EXPECT_LT(differ, 6);
    EXPECT_EQ(DarkPixels(text(u"No Such Face Here", glyphs, 0x10), QRect(0, 0, 96, 96)), 0);
}

// A text record without characters fills its box with the background colour when it is
// opaque: programs fill rectangles so.
TEST(EnhMetafile, OpaqueTextWithoutCharactersFillsItsBox)
{
    Emf e;
    e.Rec(25, { kRed }); // SetBkColor
    e.TextW(0, 0, u"", {}, 0x2, { 10, 10, 50, 50 });
    const QImage img = Play(e);
    EXPECT_EQ(At(img, 30, 30), kRed);
    EXPECT_EQ(At(img, 60, 60), 0xFFFFFFu);
}

// A page turned by the world transform turns its bitmaps with its shapes.
TEST(EnhMetafile, BitmapsGoThroughTheWorldTransform)
{
    Emf e;
    e.World(0, 1, -1, 0, 96, 0); // a quarter turn: x, y to 96 - y, x
    e.StretchDib(0, 0, 48, 24, 2, 1, { 0xFF0000, 0x0000FF }); // red, then blue
    const QImage img = Play(e);
    EXPECT_EQ(At(img, 90, 12), kRed);
    EXPECT_EQ(At(img, 78, 36), kBlue);
    EXPECT_EQ(At(img, 40, 40), 0xFFFFFFu);
}

// Dual files carry EMF+ records in comments and the same picture as plain records: when their
// EMF+ records draw nothing (a header alone), the plain ones are drawn.
TEST(EnhMetafile, EmfPlusCommentsAreSkippedForTheirFallback)
{
    Emf e = RedFill();
    e.EmfPlusComment().Rectangle(0, 0, 50, 50);
    TEnhMetafile mf;
    mf.LoadFromData(e.Build(), "DUAL.EMF");
    EXPECT_TRUE(mf.HasEmfPlus());
    EXPECT_EQ(At(Play(e), 20, 20), kRed);

    // A file of EMF+ records alone has no fallback to draw: it loads, and shows white.
    Emf plusOnly;
    plusOnly.EmfPlusComment();
    mf.LoadFromData(plusOnly.Build(), "PLUS.EMF");
    EXPECT_FALSE(mf.Empty());
    EXPECT_TRUE(mf.HasEmfPlus());
    EXPECT_EQ(At(Play(plusOnly), 20, 20), 0xFFFFFFu);
}

// Damaged records are skipped: the picture before and after them still draws.
TEST(EnhMetafile, DamagedRecordsAreSkipped)
{
    Emf e = RedFill();
    e.Rectangle(0, 0, 20, 20);
    e.Rec(3, { 0, 0, 0, 0, 1000000, 1, 1 }); // a polygon claiming a million points
    e.Rec(81, { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 9999, 40, 9999, 9999, 0, 0x00CC0020, 10, 10 });
    e.Rec(84, { 0, 0, 0, 0, 1, 0, 0, 0, 0, 500, 9999, 0, 0, 0, 0, 0, 0 });
    e.Rec(37, {}); // SelectObject without its index
    e.Rectangle(40, 40, 60, 60);
    const QImage img = Play(e);
    EXPECT_EQ(At(img, 10, 10), kRed);
    EXPECT_EQ(At(img, 50, 50), kRed);
}

TEST(EnhMetafile, PictureLoadsConvertsAndCopiesIt)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    const Bytes bytes = RedFill().Rectangle(0, 0, 96, 96).Build();
    drives.Write('T', "CLIP.EMF", std::string(bytes.begin(), bytes.end()));
    TPicture picture;
    picture.LoadFromFile("T:\\CLIP.EMF");
    ASSERT_NE(dynamic_cast<TEnhMetafile*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 96);
    TPicture copy;
    copy.Assign(picture);
    ASSERT_NE(dynamic_cast<TEnhMetafile*>(copy.Graphic()), nullptr);
    TBitmap bitmap;
    bitmap.SetSize(96, 96);
    copy.Draw(bitmap.Canvas(), Rect(0, 0, 96, 96));
    bitmap.ReleaseCanvas();
    EXPECT_EQ(At(bitmap.Image(), 50, 50), kRed);
}

// Dual files another program wrote (on a whole page): their EMF records draw the picture, a
// house of filled polygons and a formula of Symbol and Times text.
TEST(EnhMetafile, DualFilesOfAnotherWriterDraw)
{
    for (const char* name : { "emf/lo-house.emf", "emf/lo-formula2.emf" }) {
        SCOPED_TRACE(name);
        TEnhMetafile mf;
        mf.LoadFromFile(TestDataPath(name).string());
        EXPECT_TRUE(mf.HasEmfPlus());
        TBitmap bitmap;
        bitmap.SetSize(mf.Width(), mf.Height());
        mf.Draw(bitmap.Canvas(), Rect(0, 0, mf.Width(), mf.Height()));
        bitmap.ReleaseCanvas();
        const QImage img = bitmap.Image();
        int drawn = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                drawn += At(img, x, y) != 0xFFFFFFu;
        EXPECT_GT(drawn, 2000);
    }
}

TEST(EnhMetafile, AMirroredBlitFromOutsideItsBitmapDrawsAtEveryScale)
{
    // One STRETCHBLT whose source box lies outside its bitmap, mirrored onto under two pixels
    // of a scaled page: the painter must never see the box.
    std::ifstream in(TestDataPath("emf/thumbnail-stretchblt.emf"), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    TEnhMetafile mf;
    mf.LoadFromData(bytes, "STRETCH.EMF");
    for (const QSize size : { QSize(mf.Width(), mf.Height()), QSize(256, 192), QSize(300, 200),
             QSize(64, 48), QSize(1, 1) }) {
        SCOPED_TRACE(size.width());
        for (const QImage::Format format :
            { QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied }) {
            QImage image(size, format);
            image.fill(format == QImage::Format_RGB32 ? Qt::white : Qt::transparent);
            TCanvas canvas(&image);
            mf.Draw(canvas, Rect(0, 0, size.width(), size.height()));
        }
    }
}

// A fuzzed file whose glyph numbers name a face that gives no glyphs: drawn without a fault
// (the painter crashed on the glyph run).
TEST(EnhMetafile, GlyphNumbersOfAFaceWithoutGlyphsDrawNothing)
{
    std::ifstream in(TestDataPath("emf/glyph-numbers-fuzzed.emf"), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    TEnhMetafile mf;
    mf.LoadFromData(bytes, "GLYPHS.EMF");
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    mf.Draw(canvas, Rect(0, 0, 64, 64));
}

TEST(EnhMetafile, MonochromeBrushTakesTheColoursOfEachFill)
{
    // An 8 by 8 one-bit DIB whose left four columns are 0 bits and right four 1 bits, with a
    // green and yellow table (palette indices 0 and 1 when the table holds indices, no table
    // at all for DIB_PAL_INDICES).
    const auto brush = [](std::uint32_t type, std::uint32_t usage) {
        Bytes b;
        const std::uint32_t table = usage == 2 ? 0 : usage == 1 ? 4 : 8;
        const std::uint32_t offBmi = 8 + 24, cbBmi = 40 + table;
        for (std::uint32_t v : { 1u, usage, offBmi, cbBmi, offBmi + cbBmi, 32u })
            Put32(b, v);
        for (std::int64_t v :
            std::vector<std::int64_t> { 40, 8, 8, 1 | (1 << 16), 0, 32, 0, 0, 2, 0 })
            Put32(b, std::uint32_t(v));
        if (usage == 1) {
            Put16(b, 0);
            Put16(b, 1);
        } else if (usage == 0) {
            Put32(b, 0x00FF00);
            Put32(b, 0xFFFF00);
        }
        for (int row = 0; row < 8; ++row)
            Put32(b, 0x0F);
        return std::pair { type, b };
    };
    struct Case {
        const char* what;
        std::pair<std::uint32_t, Bytes> brush;
        // The colours of the 0 and 1 bits in the first fill and the second.
        std::uint32_t first0, first1, second0, second1;
    };
    constexpr std::uint32_t kGreen = 0x00FF00, kYellow = 0x00FFFF, kWhite = 0xFFFFFF;
    const std::vector<Case> cases = {
        { "monochrome brush", brush(93, 0), kRed, kBlue, kGreen, kWhite },
        { "monochrome brush of palette indices", brush(93, 1), kRed, kBlue, kGreen, kWhite },
        { "monochrome brush without a table", brush(93, 2), kRed, kBlue, kGreen, kWhite },
        { "DIB pattern brush keeps its own colours", brush(94, 0), kGreen, kYellow, kGreen,
            kYellow },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Emf e;
        e.handles = 2;
        e.RecBytes(c.brush.first, c.brush.second).Select(1).Stock(8);
        // The colours are set after the brush is selected, and changed between the fills.
        e.Rec(24, { kRed }).Rec(25, { kBlue }).Rectangle(0, 0, 50, 96);
        e.Rec(24, { kGreen }).Rec(25, { kWhite }).Rectangle(50, 0, 96, 96);
        const QImage img = Play(e);
        for (int y = 48; y < 56; ++y) { // every row of the pattern
            EXPECT_EQ(At(img, 9, y), c.first0) << y;
            EXPECT_EQ(At(img, 13, y), c.first1) << y;
            EXPECT_EQ(At(img, 57, y), c.second0) << y;
            EXPECT_EQ(At(img, 61, y), c.second1) << y;
        }
    }
}

TEST(EnhMetafile, OutlinesOnTheFramesEdgesKeepTheirRows)
{
    // A frame a hundredth of a millimetre inside the drawing's top left puts its outlines a
    // hair above the first row and left of the first column; GDI rounds them onto it.
    struct Case {
        const char* what;
        std::function<void(Emf&)> draw;
    };
    const std::vector<Case> cases = {
        { "rectangle", [](Emf& e) { e.Rectangle(0, 0, 40, 40); } },
        { "polygon",
            [](Emf& e) {
                e.Poly(3, { { 0, 0 }, { 39, 0 }, { 39, 39 }, { 0, 39 } });
            } },
        { "lines", [](Emf& e) { e.MoveTo(0, 39).LineTo(0, 0).LineTo(39, 0); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Emf e;
        e.Pen(1, 0, 1, 0).Select(1).Stock(5);
        c.draw(e);
        Bytes file = e.Build();
        for (int at : { 24, 28 }) // the frame's left and top, 0.01 mm
            file[std::size_t(at)] = 1;
        TEnhMetafile mf;
        mf.LoadFromData(file, "T.EMF");
        TBitmap bitmap;
        bitmap.SetSize(96, 96);
        mf.Draw(bitmap.Canvas(), Rect(0, 0, 96, 96));
        bitmap.ReleaseCanvas();
        const QImage img = bitmap.Image();
        EXPECT_EQ(At(img, 20, 0), 0u);
        EXPECT_EQ(At(img, 0, 20), 0u);
        EXPECT_EQ(At(img, 20, 1), 0xFFFFFFu);
        EXPECT_EQ(At(img, 20, 39), c.what == std::string("lines") ? 0xFFFFFFu : 0u);
    }
}
