/*
 * Builds small Windows metafiles record by record in memory, loads them with TMetafile and checks
 * the size it reports, the pixels it paints or the error it throws. Most tests fill a Wmf builder,
 * turn it into bytes with Build and play the result onto a bitmap through Play or Play100. Object
 * slots matter throughout: a create record takes the lowest free slot and later records name
 * objects by that number, so the builder's object count must keep step with what was written.
 * Other tests run the stored sample files, damaged copies of a good file and a save to a mapped
 * drive.
 */
#include "platform/pictures/bitmap.h"
#include "platform/pictures/metafile.h"
#include "tests/platform/pictures/picture_builders.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_data.h"

#include <QImage>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace testpic;

namespace {

// These are COLORREF values as the records store them, with red in the low byte. Expected pixels
// are written as 0xRRGGBB, so a brush of kRed is checked against 0xFF0000.
constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// The picture is scaled to w by h whatever its own size. The canvas is released before the image
// is read.
QImage Play(const TMetafile& mf, int w, int h)
{
    TBitmap bitmap;
    bitmap.SetSize(w, h);
    mf.Draw(bitmap.Canvas(), Rect(0, 0, w, h));
    bitmap.ReleaseCanvas();
    return bitmap.Image();
}

// Plays records on a 100 x 100 placeable metafile drawn one to one.
QImage Play100(const Wmf& wmf)
{
    // 100 units at 96 units per inch are 100 pixels at 96 pixels per inch, so a logical coordinate
    // in a test is also the pixel it probes.
    TMetafile mf;
    mf.LoadFromData(wmf.Build(96, 0, 0, 100, 100), "T.WMF");
    return Play(mf, 100, 100);
}

// The alpha byte is masked off, so expected values can be given with or without it. The digits
// read RRGGBB, unlike a COLORREF.
std::string Hex(QRgb c)
{
    return QString::asprintf("%06X", c & 0xFFFFFF).toStdString();
}

// Points in a record are stored x first, while the plain parameters passed to Rec put y first.
// Negative values are kept as 16-bit two's complement.
Bytes Points(std::initializer_list<std::pair<int, int>> pts)
{
    Bytes b;
    for (auto [x, y] : pts) {
        Put16(b, unsigned(x) & 0xFFFF);
        Put16(b, unsigned(y) & 0xFFFF);
    }
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Signed values are cut to 16 bits, so -100 is written as 0xFF9C.
Bytes Words(std::initializer_list<int> words)
{
    Bytes b;
    for (int w : words)
        Put16(b, unsigned(w) & 0xFFFF);
    return b;
}

// A solid brush of `color` and no pen, selected.
Wmf& Fill(Wmf& w, std::uint32_t color)
{
    // The pen takes slot n and the brush n + 1, which holds only while no earlier slot has been
    // freed and the count is right. Tests that create an object through RecBytes therefore raise
    // w.objects themselves.
    const int n = w.objects;
    w.Pen(5, 0, 0).Select(n).Brush(0, color).Select(n + 1);
    return w;
}

} // namespace

TEST(MetafileLoad, PlaceableRectangleAndEllipse)
{
    Wmf w;
    w.WindowOrg(0, 0).WindowExt(1440, 960);
    Fill(w, kRed).Rectangle(0, 0, 720, 960);
    // Fill took slots 0 and 1, so this brush is object 2.
    w.Brush(0, kBlue).Select(2).Ellipse(720, 0, 1440, 960);
    TMetafile mf;
    mf.LoadFromData(w.Build(1440, 0, 0, 1440, 960), "RE.WMF");
    EXPECT_TRUE(mf.Placeable());
    // 1440 units at 1440 per inch are one inch, and 960 are two thirds of one, which gives 64
    // pixels.
    EXPECT_EQ(mf.Width(), 96); // one inch at 96 pixels per inch
    EXPECT_EQ(mf.Height(), 64);
    const QImage img = Play(mf, 96, 64);
    EXPECT_EQ(img.pixel(0, 0), 0xFFFF0000u);
    // The rectangle covers x 0 to 720, which is pixels 0 to 47, so this is its last pixel in both
    // directions.
    EXPECT_EQ(img.pixel(47, 63), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(72, 32), 0xFF0000FFu);
    EXPECT_EQ(img.pixel(95, 0), 0xFFFFFFFFu); // outside the ellipse
    EXPECT_EQ(img.pixel(49, 2), 0xFFFFFFFFu);
    // Drawn into a rectangle twice the size, the picture scales with it.
    const QImage big = Play(mf, 192, 128);
    EXPECT_EQ(big.pixel(90, 120), 0xFFFF0000u);
    EXPECT_EQ(big.pixel(144, 64), 0xFF0000FFu);
}

TEST(MetafileLoad, WithoutPlaceableHeaderSizedByWindowExtent)
{
    Wmf w;
    // Mapping mode 8 is anisotropic. The origin is not zero, so the test also shows that the size
    // comes from the extent and that drawing starts at the origin.
    w.Rec(0x0103, { 8 }).WindowOrg(10, 20).WindowExt(2880, 720);
    // Less the origin, the box is 1440 by 720 units, or 96 by 48 pixels: the left half of the
    // picture at full height.
    Fill(w, kGreen).Rectangle(10, 20, 1450, 740);
    TMetafile mf;
    mf.LoadFromData(w.Build(), "NP.WMF");
    EXPECT_FALSE(mf.Placeable());
    // Two inches by half an inch at 1440 units per inch.
    EXPECT_EQ(mf.Width(), 192);
    EXPECT_EQ(mf.Height(), 48);
    const QImage img = Play(mf, 192, 48);
    EXPECT_EQ(img.pixel(50, 25), 0xFF00FF00u);
    EXPECT_EQ(img.pixel(150, 25), 0xFFFFFFFFu);
}

TEST(MetafileLoad, WithoutPlaceableHeaderTheUnitComesFromTheMappingRecords)
{
    struct Case {
        const char* what;
        std::function<void(Wmf&)> records;
        int width, height;
    };
    // Twips are 1440 to the inch and the result is at 96 pixels per inch: 4800 gives 320, and 1792
    // gives 119.5, cut to 119. The sign of an extent does not count, so -100 hundredths of an inch
    // is 96 pixels. An extent of 5 twips is a third of a pixel and is raised to 1.
    const std::vector<Case> cases = {
        { "no mapping mode: twips", [](Wmf& w) { w.WindowExt(4800, 1792); }, 320, 119 },
        { "anisotropic: twips", [](Wmf& w) { w.Rec(0x0103, { 8 }).WindowExt(1440, 720); }, 96, 48 },
        { "viewport extent is the size on the device",
            [](Wmf& w) {
                // Rec lists parameters as the file stores them, y before x, so 100, 400 is a
                // viewport 400 wide and 100 high. It decides the size over the window extent of
                // 200 by 50.
                w.Rec(0x0103, { 8 }).WindowExt(200, 50).Rec(0x020E, { 100, 400 });
            },
            400, 100 },
        { "low English: hundredths of an inch",
            [](Wmf& w) { w.Rec(0x0103, { 4 }).WindowExt(200, -100); }, 192, 96 },
        { "high metric: hundredths of a millimetre",
            [](Wmf& w) { w.Rec(0x0103, { 3 }).WindowExt(2540, 1270); }, 96, 48 },
        { "a tiny extent still has a pixel", [](Wmf& w) { w.WindowExt(5, 5); }, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wmf w;
        c.records(w);
        Fill(w, kGreen).Rectangle(0, 0, 10, 10);
        TMetafile mf;
        mf.LoadFromData(w.Build(), "NP.WMF");
        EXPECT_EQ(mf.Width(), c.width);
        EXPECT_EQ(mf.Height(), c.height);
    }
}

TEST(MetafilePlay, EachRecordSetsItsPixel)
{
    // A case plays its records on a fresh 100 by 100 picture and looks at one pixel. Several cases
    // share their records and probe another place, so that both the painted and the unpainted side
    // of an edge are held.
    struct Case {
        const char* what;
        std::function<void(Wmf&)> records;
        int x, y;
        QRgb expected;
    };
    // The lambdas below can read this without capturing it, since it is a constant initialised
    // from a constant.
    const std::uint32_t red = kRed;
    const std::vector<Case> cases = {
        { "SetPixel",
            [](Wmf& w) {
                // The parameters are the colour's low word, its high word, y and then x, so this
                // sets the pixel at x 7, y 5 to red.
                w.Rec(0x041F, { 0x00FF, 0, 5, 7 });
            },
            7, 5, 0xFF0000 },
        { "MoveTo LineTo",
            [](Wmf& w) {
                w.Pen(0, 1, kRed).Select(0).Rec(0x0214, { 50, 0 }).Rec(0x0213, { 50, 100 });
            },
            30, 50, 0xFF0000 },
        { "wide pen",
            [](Wmf& w) {
                // Nine pixels centred on y 50 cover 46 to 54, so y 53 is inked, which a thin line
                // would miss.
                w.Pen(0, 9, kBlue).Select(0).Rec(0x0214, { 50, 0 }).Rec(0x0213, { 50, 100 });
            },
            30, 53, 0x0000FF },
        { "Polyline",
            [](Wmf& w) {
                w.Pen(0, 1, kRed)
                    .Select(0)
                    .RecBytes(0x0325,
                        Concat({ Words({ 3 }), Points({ { 10, 10 }, { 90, 10 }, { 90, 90 } }) }));
            },
            90, 60, 0xFF0000 },
        { "Polygon",
            [](Wmf& w) {
                // The long side of the triangle runs where x + y is 100, so (20, 20) is inside and
                // (80, 80), in the next case, is outside.
                Fill(w, kGreen).RecBytes(
                    0x0324, Concat({ Words({ 3 }), Points({ { 0, 0 }, { 100, 0 }, { 0, 100 } }) }));
            },
            20, 20, 0x00FF00 },
        { "Polygon outside",
            [](Wmf& w) {
                Fill(w, kGreen).RecBytes(
                    0x0324, Concat({ Words({ 3 }), Points({ { 0, 0 }, { 100, 0 }, { 0, 100 } }) }));
            },
            80, 80, 0xFFFFFF },
        { "PolyPolygon",
            [](Wmf& w) {
                // The record holds the number of polygons, then the point count of each, then all
                // the points in one run. The probe is in the second square, so it is reached only
                // if the counts split the run correctly.
                Fill(w, kBlue).RecBytes(0x0538,
                    Concat({ Words({ 2, 4, 4 }),
                        Points({ { 0, 0 }, { 20, 0 }, { 20, 20 }, { 0, 20 }, { 50, 50 }, { 90, 50 },
                            { 90, 90 }, { 50, 90 } }) }));
            },
            70, 70, 0x0000FF },
        { "Rectangle outline and fill",
            [](Wmf& w) {
                w.Pen(0, 1, kRed).Select(0).Brush(0, kGreen).Select(1).Rectangle(10, 10, 50, 50);
            },
            10, 30, 0xFF0000 },
        { "Rectangle inside",
            [](Wmf& w) {
                w.Pen(0, 1, kRed).Select(0).Brush(0, kGreen).Select(1).Rectangle(10, 10, 50, 50);
            },
            30, 30, 0x00FF00 },
        { "Rectangle right edge exclusive",
            [](Wmf& w) { w.Pen(0, 1, kRed).Select(0).Rectangle(10, 10, 50, 50); }, 50, 30,
            0xFFFFFF },
        { "RoundRect",
            [](Wmf& w) {
                Fill(w, kRed).Rec(0x061C, { 20, 20, 90, 90, 10, 10 });
            },
            50, 50, 0xFF0000 },
        { "RoundRect corner",
            [](Wmf& w) {
                // The corner ellipse is 40 across, so its centre is at (30, 30) with a radius of
                // 20. The point (11, 11) is about 27 away and stays white.
                Fill(w, kRed).Rec(0x061C, { 40, 40, 90, 90, 10, 10 });
            },
            11, 11, 0xFFFFFF },
        { "Ellipse", [](Wmf& w) { Fill(w, kBlue).Ellipse(0, 0, 100, 100); }, 50, 50, 0x0000FF },
        { "Pie upper right",
            [](Wmf& w) {
                // Read backwards, the parameters are the box from (0, 0) to (100, 100), the start
                // point (100, 50) and the end point (50, 0). The sweep runs counterclockwise from
                // the right to the top, which is the upper right quarter.
                Fill(w, kRed).Rec(0x081A, { 0, 50, 50, 100, 100, 100, 0, 0 });
            },
            70, 30, 0xFF0000 },
        { "Pie not lower left",
            [](Wmf& w) {
                Fill(w, kRed).Rec(0x081A, { 0, 50, 50, 100, 100, 100, 0, 0 });
            },
            30, 70, 0xFFFFFF },
        { "wide pen straddles a shape's outline",
            [](Wmf& w) {
                w.Pen(0, 9, kRed).Select(0).Brush(1, 0).Select(1).Rectangle(20, 20, 80, 80);
            },
            17, 50, 0xFF0000 },
        { "inside-frame pen keeps within the box",
            [](Wmf& w) {
                // Style 6 keeps the pen inside the box: nine pixels from x 20 inward are 20 to 28.
                // So 17, inked by the ordinary pen above, is white here, and 27 is red in the next
                // case.
                w.Pen(6, 9, kRed).Select(0).Brush(1, 0).Select(1).Rectangle(20, 20, 80, 80);
            },
            17, 50, 0xFFFFFF },
        { "inside-frame pen covers the box edge",
            [](Wmf& w) {
                w.Pen(6, 9, kRed).Select(0).Brush(1, 0).Select(1).Rectangle(20, 20, 80, 80);
            },
            27, 50, 0xFF0000 },
        { "Pie on a wide ellipse follows the end radial",
            [](Wmf& w) {
                // The box is 100 by 26 and the sweep ends on the line from its centre (50, 13) to
                // the corner (100, 0), a slope of 13/50. The probe lies at 6/35, just below that
                // line. Taking the line's true angle, about 15 degrees, as the ellipse's own
                // parameter would end the sweep too low and miss it.
                Fill(w, kRed).Rec(0x081A, { 0, 100, 13, 100, 26, 100, 0, 0 });
            },
            85, 7, 0xFF0000 },
        { "Pie on a tall ellipse follows the end radial",
            [](Wmf& w) {
                // The same on a box 26 by 100: the sweep starts straight up from (13, 50) and ends
                // towards the corner (0, 0). The probe at (7, 18) lies between the two lines; in
                // the next case (16, 18) lies right of the start and stays white.
                Fill(w, kRed).Rec(0x081A, { 0, 0, 0, 13, 100, 26, 0, 0 });
            },
            7, 18, 0xFF0000 },
        { "Pie on a tall ellipse starts at its start radial",
            [](Wmf& w) {
                Fill(w, kRed).Rec(0x081A, { 0, 0, 0, 13, 100, 26, 0, 0 });
            },
            16, 18, 0xFFFFFF },
        { "Chord",
            [](Wmf& w) {
                // The chord joins (100, 50) and (50, 0), where x - y is 50. The point (80, 20)
                // gives 60 and is filled; (60, 40) gives 20 and is on the centre's side, which a
                // pie would fill and a chord leaves empty.
                Fill(w, kGreen).Rec(0x0830, { 0, 50, 50, 100, 100, 100, 0, 0 });
            },
            80, 20, 0x00FF00 },
        { "Chord cuts the corner",
            [](Wmf& w) {
                Fill(w, kGreen).Rec(0x0830, { 0, 50, 50, 100, 100, 100, 0, 0 });
            },
            60, 40, 0xFFFFFF },
        { "Arc",
            [](Wmf& w) {
                w.Pen(0, 1, kRed).Select(0).Rec(0x0817, { 50, 0, 50, 100, 100, 100, 0, 0 });
            },
            50, 0, 0xFF0000 },
        { "Arc leaves inside",
            [](Wmf& w) {
                w.Pen(0, 1, kRed).Select(0).Rec(0x0817, { 50, 0, 50, 100, 100, 100, 0, 0 });
            },
            50, 50, 0xFFFFFF },
        { "window scaling",
            [](Wmf& w) {
                // 50 units span 100 pixels, so the box from 10 to 20 covers pixels 20 to 40.
                w.WindowExt(50, 50);
                Fill(w, kRed).Rectangle(10, 10, 20, 20);
            },
            38, 38, 0xFF0000 },
        { "window origin",
            [](Wmf& w) {
                w.WindowOrg(50, 50);
                Fill(w, kRed).Rectangle(50, 50, 60, 60);
            },
            5, 5, 0xFF0000 },
        { "viewport origin",
            [](Wmf& w) {
                w.Rec(0x020D, { 20, 20 });
                Fill(w, kRed).Rectangle(0, 0, 10, 10);
            },
            25, 25, 0xFF0000 },
        { "isotropic keeps the aspect",
            [](Wmf& w) {
                // The extents allow a scale of 1 in x and 2 in y; isotropic takes 1 for both, so
                // the box stays at y 40 to 50. In the anisotropic case below, y is doubled and the
                // same box lands at 80 to 100.
                w.Rec(0x0103, { 7 }).WindowExt(100, 50);
                Fill(w, kRed).Rectangle(90, 40, 100, 50);
            },
            95, 45, 0xFF0000 },
        { "anisotropic stretches",
            [](Wmf& w) {
                w.Rec(0x0103, { 8 }).WindowExt(100, 50);
                Fill(w, kRed).Rectangle(90, 40, 100, 50);
            },
            95, 90, 0xFF0000 },
        { "ROP2 not",
            [](Wmf& w) {
                // Mode 6 inverts what is already there, whatever the brush: red turns into cyan.
                Fill(w, kRed)
                    .Rectangle(0, 0, 100, 100)
                    .Rec(0x0104, { 6 })
                    .Rectangle(20, 20, 60, 60);
            },
            40, 40, 0x00FFFF },
        { "ROP2 nop",
            [](Wmf& w) {
                w.Rec(0x0104, { 11 });
                Fill(w, kRed).Rectangle(0, 0, 100, 100);
            },
            40, 40, 0xFFFFFF },
        { "IntersectClipRect keeps",
            [](Wmf& w) {
                // The parameters run bottom, right, top, left, so the clip is the left half, x 0
                // to 50.
                w.Rec(0x0416, { 100, 50, 0, 0 });
                Fill(w, kRed).Rectangle(0, 0, 100, 100);
            },
            25, 50, 0xFF0000 },
        { "IntersectClipRect cuts",
            [](Wmf& w) {
                w.Rec(0x0416, { 100, 50, 0, 0 });
                Fill(w, kRed).Rectangle(0, 0, 100, 100);
            },
            75, 50, 0xFFFFFF },
        { "ExcludeClipRect",
            [](Wmf& w) {
                w.Rec(0x0415, { 100, 50, 0, 0 });
                Fill(w, kRed).Rectangle(0, 0, 100, 100);
            },
            25, 50, 0xFFFFFF },
        { "RestoreDC drops the clip",
            [](Wmf& w) {
                // Save, clip and restore come before the fill. If the restore kept the clip, just
                // the 10 by 10 corner would be red.
                w.Rec(0x001E, {}).Rec(0x0416, { 10, 10, 0, 0 }).Rec(0x0127, { -1 });
                Fill(w, kRed).Rectangle(0, 0, 100, 100);
            },
            75, 50, 0xFF0000 },
        { "SelectClipRgn",
            [](Wmf& w) {
                // A region of one scan: x 60..80 over y 60..80.
                w.objects++;
                w.RecBytes(
                    0x06FF, Words({ 0, 6, 0, 0, 0, 1, 0, 60, 60, 80, 80, 2, 60, 80, 60, 80, 2 }));
                w.Rec(0x012C, { 0 });
                Fill(w, kRed).Rectangle(0, 0, 100, 100);
            },
            70, 70, 0xFF0000 },
        { "SelectClipRgn outside",
            [](Wmf& w) {
                // The region takes slot 0. Without the raised count, Fill would select slots 0 and
                // 1 in place of its own pen and brush in 1 and 2.
                w.objects++;
                w.RecBytes(
                    0x06FF, Words({ 0, 6, 0, 0, 0, 1, 0, 60, 60, 80, 80, 2, 60, 80, 60, 80, 2 }));
                w.Rec(0x012C, { 0 });
                Fill(w, kRed).Rectangle(0, 0, 100, 100);
            },
            30, 30, 0xFFFFFF },
        { "winding fill",
            [](Wmf& w) {
                Fill(w, kBlue)
                    .Rec(0x0106, { 2 })
                    .RecBytes(0x0324,
                        Concat({ Words({ 5 }),
                            Points(
                                { { 50, 0 }, { 79, 90 }, { 2, 35 }, { 98, 35 }, { 21, 90 } }) }));
            },
            50, 50, 0x0000FF },
        { "alternate fill",
            [](Wmf& w) {
                Fill(w, kBlue)
                    .Rec(0x0106, { 1 })
                    .RecBytes(0x0324,
                        Concat({ Words({ 5 }),
                            Points(
                                { { 50, 0 }, { 79, 90 }, { 2, 35 }, { 98, 35 }, { 21, 90 } }) }));
            },
            50, 50, 0xFFFFFF },
        { "palette colour",
            [](Wmf& w) {
                // Palette entries are red, green, blue and a flag byte, so entry 1 is green 200,
                // or 0xC8. A colour whose top byte is 1 is an index into the selected palette, and
                // 0x01000001 means entry 1.
                w.objects++;
                w.RecBytes(
                    0x00F7, Concat({ Words({ 0x300, 2 }), Bytes { 0, 0, 0, 0, 0, 200, 0, 0 } }));
                w.Rec(0x0234, { 0 });
                Fill(w, 0x01000001).Rectangle(0, 0, 100, 100);
            },
            50, 50, 0x00C800 },
        { "the same brush under a palette selected later",
            [](Wmf& w) {
                w.objects++;
                w.RecBytes(
                    0x00F7, Concat({ Words({ 0x300, 2 }), Bytes { 0, 0, 0, 0, 0, 200, 0, 0 } }));
                w.Rec(0x0234, { 0 });
                Fill(w, 0x01000001).Rectangle(0, 0, 50, 100);
                w.objects++;
                w.RecBytes(
                    0x00F7, Concat({ Words({ 0x300, 2 }), Bytes { 0, 0, 0, 0, 0, 0, 200, 0 } }));
                // The first palette is object 0, the pen and brush are 1 and 2, and so the second
                // palette is 3. The brush is not selected again, so the blue proves that its index
                // is looked up when the shape is filled and not when the brush was made.
                w.Rec(0x0234, { 3 }).Rectangle(50, 0, 100, 100);
            },
            75, 50, 0x0000C8 },
        { "a shape after text keeps its place",
            [](Wmf& w) {
                // The text is two spaces and leaves no ink, but drawing it may change the
                // painter's state. The probe sits two pixels inside the rectangle's corner, so a
                // small shift would show.
                w.RecBytes(0x0521, Concat({ Words({ 2 }), Bytes { ' ', ' ' }, Words({ 10, 10 }) }));
                Fill(w, kRed).Rectangle(60, 60, 90, 90);
            },
            62, 62, 0xFF0000 },
        { "deleted slot is reused",
            [](Wmf& w) {
                // Slot 0 is freed and then taken by the red brush, which leaves slot 1 for the
                // pen. A table that only grew would put red in slot 1 and find nothing to select
                // in 0.
                w.Brush(0, kGreen)
                    .Delete(0)
                    .Brush(0, kRed)
                    .Select(0)
                    .Pen(5, 0, 0)
                    .Select(1)
                    .Rectangle(0, 0, 100, 100);
            },
            50, 50, 0xFF0000 },
        { "lowest freed slot is taken first",
            [](Wmf& w) {
                // Slots 0 and 1 are both free when the red brush is made. It must go to 0: had the
                // slot freed last been taken, red would be in 1 and Select(0) would not bring it.
                w.Brush(0, kGreen)
                    .Brush(0, kBlue)
                    .Pen(5, 0, 0)
                    .Delete(0)
                    .Delete(1)
                    .Brush(0, kRed)
                    .Select(0)
                    .Select(2)
                    .Rectangle(0, 0, 100, 100);
            },
            50, 50, 0xFF0000 },
        { "opaque text background",
            [](Wmf& w) {
                // The background mode starts out opaque, so the box behind two spaces is painted
                // in the background colour although the letters have no ink.
                w.Rec(0x0201, { int(red & 0xFFFF), 0 })
                    .RecBytes(
                        0x0521, Concat({ Words({ 2 }), Bytes { ' ', ' ' }, Words({ 10, 10 }) }));
            },
            11, 12, 0xFF0000 },
        { "transparent text background",
            [](Wmf& w) {
                w.Rec(0x0102, { 1 })
                    .Rec(0x0201, { int(red & 0xFFFF), 0 })
                    .RecBytes(
                        0x0521, Concat({ Words({ 2 }), Bytes { ' ', ' ' }, Words({ 10, 10 }) }));
            },
            11, 12, 0xFFFFFF },
        { "ExtTextOut opaque box",
            [](Wmf& w) {
                // Option 2 fills the given box, 40 to 60, with the background colour. The text
                // itself stands at (10, 10), well away from the probe, so the fill cannot come
                // from the text's own background.
                w.Rec(0x0201, { 0, 0xFF })
                    .RecBytes(0x0A32,
                        Concat({ Words({ 10, 10, 1, 2, 40, 40, 60, 60 }), Bytes { ' ', 0 } }));
            },
            55, 55, 0x0000FF },
        { "StretchDIB",
            [](Wmf& w) {
                // DIB rows run from the bottom up, with pixels as blue, green, red and rows padded
                // to four bytes. The first row here is thus the lower one, blue and white, and the
                // second is the upper one, red and green.
                const Bytes dib = Dib(2, 2, 24, {},
                    { 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0 });
                w.RecBytes(0x0F43,
                    Concat({ Words({ 0x0020, 0x00CC, 0, 2, 2, 0, 0, 100, 100, 0, 0 }), dib }));
            },
            25, 25, 0xFF0000 },
        { "StretchDIB lower right",
            [](Wmf& w) {
                const Bytes dib = Dib(2, 2, 24, {},
                    { 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0 });
                w.RecBytes(0x0F43,
                    Concat({ Words({ 0x0020, 0x00CC, 0, 2, 2, 0, 0, 100, 100, 0, 0 }), dib }));
            },
            75, 75, 0xFFFFFF },
        { "StretchDIB mirrored",
            [](Wmf& w) {
                const Bytes dib = Dib(2, 2, 24, {},
                    { 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0 });
                // The target starts at x 100 with a width of -100, so the picture runs leftwards
                // and the red upper left pixel appears at the upper right.
                w.RecBytes(0x0F43,
                    Concat({ Words({ 0x0020, 0x00CC, 0, 2, 2, 0, 0, 100, -100, 0, 100 }), dib }));
            },
            75, 25, 0xFF0000 },
        { "DIBBitBlt",
            [](Wmf& w) {
                const Bytes dib = Dib(1, 1, 24, {}, { 0, 0xFF, 0, 0 });
                w.RecBytes(0x0940, Concat({ Words({ 0x0020, 0x00CC, 0, 0, 1, 1, 30, 30 }), dib }));
            },
            30, 30, 0x00FF00 },
        { "DIBStretchBlt SRCAND",
            [](Wmf& w) {
                // SRCAND keeps the bits that source and target share: yellow and red leave red. A
                // plain copy would show yellow instead.
                Fill(w, kRed).Rectangle(0, 0, 100, 100);
                const Bytes dib = Dib(1, 1, 24, {}, { 0, 0xFF, 0xFF, 0 }); // yellow
                w.RecBytes(
                    0x0B41, Concat({ Words({ 0x00C6, 0x0088, 1, 1, 0, 0, 100, 100, 0, 0 }), dib }));
            },
            50, 50, 0xFF0000 },
        { "SetDIBitsToDevice",
            [](Wmf& w) {
                const Bytes dib = Dib(1, 1, 24, {}, { 0xFF, 0, 0, 0 });
                w.RecBytes(0x0D33, Concat({ Words({ 0, 1, 0, 0, 0, 1, 1, 40, 40 }), dib }));
            },
            40, 40, 0x0000FF },
        { "PatBlt",
            [](Wmf& w) {
                w.Brush(0, kGreen).Select(0).Rec(0x061D, { 0x0021, 0x00F0, 10, 10, 5, 5 });
            },
            10, 10, 0x00FF00 },
        { "DIBBitBlt without source is a PatBlt",
            [](Wmf& w) {
                // With no bitmap the record has one unused word between the source position and
                // the target size. The operation is BLACKNESS, so the result must be black
                // although a green brush is selected.
                w.Brush(0, kGreen).Select(0).Rec(0x0940, { 0x0042, 0x0000, 0, 0, 0, 10, 10, 5, 5 });
            },
            10, 10, 0x000000 },
        { "unknown record skipped",
            [](Wmf& w) {
                w.Rec(0x0999, { 1, 2, 3 }).Rec(0x041F, { 0xFF00, 0, 5, 7 });
            },
            7, 5, 0x00FF00 },
        { "short record skipped",
            [](Wmf& w) {
                // A rectangle needs four parameters and this record has one. It is passed over by
                // its stated size, so the record after it is still found and sets its pixel.
                w.Rec(0x041B, { 1 }).Rec(0x041F, { 0xFF00, 0, 5, 7 });
            },
            7, 5, 0x00FF00 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new builder for each case starts the object slots at 0 again, which the slot numbers
        // written in the table depend on.
        Wmf w;
        c.records(w);
        const QImage img = Play100(w);
        EXPECT_EQ(Hex(img.pixel(c.x, c.y)), Hex(c.expected)) << c.what;
    }
}

TEST(MetafilePlay, HatchedBrushOverItsBackground)
{
    Wmf w;
    w.Rec(0x0201, { 0, 0xFF });
    w.Pen(5, 0, 0).Select(0).Brush(2, kRed, 0).Select(1).Rectangle(0, 0, 100, 100);
    const QImage img = Play100(w);
    // Hatch 0 draws horizontal lines, so a run down one column crosses both lines and gaps. The
    // set must hold exactly the two colours, which also rules out blended shades at the edges of a
    // line.
    std::set<std::string> colours;
    for (int y = 40; y < 60; ++y)
        colours.insert(Hex(img.pixel(50, y)));
    EXPECT_EQ(colours, (std::set<std::string> { "0000FF", "FF0000" }));
}

TEST(MetafilePlay, DiagonalHatchesRunTheirOwnWay)
{
    // Hatch 2 runs down from left to right, hatch 3 up.
    for (const auto& [hatch, step] : { std::pair { 2, 1 }, std::pair { 3, -1 } }) {
        SCOPED_TRACE(hatch);
        Wmf w;
        w.Pen(5, 0, 0).Select(0).Brush(2, kRed, hatch).Select(1).Rectangle(0, 0, 100, 100);
        const QImage img = Play100(w);
        // Where the lines fall within the pattern is left open: a line pixel is looked for in row
        // 50 first, and the slope is judged from it. The search stops at 60 so that a missing
        // hatch fails the assertion.
        int x0 = 40;
        while (x0 < 60 && Hex(img.pixel(x0, 50)) != "FF0000")
            ++x0;
        ASSERT_LT(x0, 60) << "no hatch line in row 50";
        // One row down, the line must have moved one pixel to its own side and must not be on the
        // other, which tells the two diagonals apart.
        EXPECT_EQ(Hex(img.pixel(x0 + step, 51)), "FF0000");
        EXPECT_NE(Hex(img.pixel(x0 - step, 51)), "FF0000");
    }
}

TEST(MetafilePlay, MonochromePatternBrushTakesTheColoursOfEachFill)
{
    // An 8 by 8 pattern whose left four columns are 0 bits and right four 1 bits.
    const Bytes dibBits = Concat({ Bytes { 0x0F, 0, 0, 0 }, Bytes { 0x0F, 0, 0, 0 },
        Bytes { 0x0F, 0, 0, 0 }, Bytes { 0x0F, 0, 0, 0 }, Bytes { 0x0F, 0, 0, 0 },
        Bytes { 0x0F, 0, 0, 0 }, Bytes { 0x0F, 0, 0, 0 }, Bytes { 0x0F, 0, 0, 0 } });
    const Bytes blackWhite = Dib(8, 8, 1, { 0x000000, 0xFFFFFF }, dibBits);
    const Bytes greenYellow = Dib(8, 8, 1, { 0x00FF00, 0xFFFF00 }, dibBits);
    // The same pattern as a device bitmap: type, width, height, two bytes per row, then one plane
    // of one bit. The rows added below are padded to two bytes, where those of the DIB are padded
    // to four.
    Bytes bitmap16 = Concat({ Words({ 0, 8, 8, 2, 0x0101 }), Bytes(22, 0) });
    for (int row = 0; row < 8; ++row)
        bitmap16.insert(bitmap16.end(), { 0x0F, 0 });
    struct Case {
        const char* what;
        std::uint16_t function;
        Bytes params;
        // The colours of the 0 and 1 bits in the first fill and the second.
        const char *first0, *first1, *second0, *second1;
    };
    // A monochrome device pattern paints its 0 bits in the text colour and its 1 bits in the
    // background colour, so the black and white table of the first case must not show. Style 5
    // marks a true DIB pattern, whose own green and yellow stay the same in both fills.
    const std::vector<Case> cases = {
        { "device bitmap recorded as a DIB", 0x0142, Concat({ Words({ 3, 0 }), blackWhite }),
            "FF0000", "0000FF", "00FF00", "FFFFFF" },
        { "device bitmap", 0x01F9, bitmap16, "FF0000", "0000FF", "00FF00", "FFFFFF" },
        { "DIB keeps its own colours", 0x0142, Concat({ Words({ 5, 0 }), greenYellow }), "00FF00",
            "FFFF00", "00FF00", "FFFF00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Wmf w;
        // The null pen is object 0 and the pattern brush object 1. RecBytes writes the raw record,
        // so the count is raised by hand on the next line.
        w.Pen(5, 0, 0).Select(0).RecBytes(c.function, c.params).Select(1);
        ++w.objects;
        // The colours are set after the brush is selected, and changed between the fills.
        w.Rec(0x0209, { Wmf::Lo(kRed), Wmf::Hi(kRed) })
            .Rec(0x0201, { Wmf::Lo(kBlue), Wmf::Hi(kBlue) });
        w.Rectangle(0, 0, 50, 100);
        w.Rec(0x0209, { Wmf::Lo(kGreen), Wmf::Hi(kGreen) }).Rec(0x0201, { 0xFFFF, 0xFF });
        w.Rectangle(50, 0, 100, 100);
        const QImage img = Play100(w);
        // The pattern repeats every eight pixels: 9 and 57 fall on column 1, a 0 bit, while 13 and
        // 61 fall on column 5, a 1 bit.
        EXPECT_EQ(Hex(img.pixel(9, 50)), c.first0);
        EXPECT_EQ(Hex(img.pixel(13, 50)), c.first1);
        EXPECT_EQ(Hex(img.pixel(57, 50)), c.second0);
        EXPECT_EQ(Hex(img.pixel(61, 50)), c.second1);
    }
}

TEST(MetafilePlay, CreatesPastAFullObjectTableStayCheap)
{
    // The largest table the header allows, filled, then hundreds of thousands of creates that
    // find no slot: each must cost a look-up, not a scan of the whole table.
    Wmf w;
    // These creates go through the builder's count, which sets the size of the table, so all
    // 65,535 slots exist and are taken.
    for (int i = 0; i < 0xFFFF; ++i)
        w.Brush(0, kGreen);
    // Written with Rec, these do not enlarge the table. Scanning it for each of them would mean
    // some 26 billion slot checks.
    for (int i = 0; i < 400000; ++i)
        w.Rec(0x02FC, { 0, 0, 0, 0 });
    w.Select(0).Rectangle(0, 0, 100, 100);
    // The time covers building and loading the file as well as playing it, so the limit of five
    // seconds is generous compared with the look-ups alone.
    const auto start = std::chrono::steady_clock::now();
    const QImage img = Play100(w);
    const auto took = std::chrono::steady_clock::now() - start;
    // Green shows that slot 0 still holds its first brush and that none of the surplus black ones
    // replaced it.
    EXPECT_EQ(Hex(img.pixel(50, 50)), "00FF00");
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(MetafilePlay, TextLandsAtItsAlignedPlace)
{
    // A large black block character; text is drawn centred on x 50 with its baseline at y 60.
    Wmf w;
    w.objects++;
    // The words are height, width, escapement, orientation and weight. The eight bytes after them
    // are the style and matching fields, followed by the face name and its closing zero.
    Bytes font = Words({ -40, 0, 0, 0, 700 });
    font.insert(font.end(), { 0, 0, 0, 0, 0, 0, 0, 0 });
    for (char c : std::string("Liberation Sans"))
        font.push_back(std::uint8_t(c));
    font.push_back(0);
    // Alignment 6 centres the text on the given x, and 24 puts the given y on the baseline.
    w.RecBytes(0x02FB, font).Select(0).Rec(0x0102, { 1 }).Rec(0x012E, { 6 | 24 });
    w.RecBytes(0x0521, Concat({ Words({ 1 }), Bytes { 'I', 0 }, Words({ 60, 50 }) }));
    const QImage img = Play100(w);
    // The ink is measured as the smallest box around the pixels that are not white. maxX stays at
    // -1 when there are none, which the assertion below catches before the averages are used.
    int minX = 100, maxX = -1, maxY = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "no text drawn";
    // The tolerances leave room for the font's side bearings and smoothing. With the baseline at y
    // 60, the last inked row of a letter without a descender is 59.
    EXPECT_NEAR((minX + maxX) / 2.0, 50, 3);
    EXPECT_NEAR(maxY, 59, 2);
}

TEST(MetafilePlay, FontWidthNarrowsTheFace)
{
    // Tall Symbol brackets of a formula ask for a narrow face; drawn at their natural width
    // they ran into the superscripts beside them.
    auto inkRight = [](int width, int charset) {
        Wmf w;
        w.objects++;
        Bytes font = Words({ -90, width, 0, 0, 400 });
        // The charset is the fourth byte; the value 2 is the symbol set.
        font.insert(font.end(), { 0, 0, 0, std::uint8_t(charset), 0, 0, 0, 0 });
        for (char c : std::string(charset == 2 ? "Symbol" : "Liberation Serif"))
            font.push_back(std::uint8_t(c));
        font.push_back(0);
        w.RecBytes(0x02FB, font).Select(0).Rec(0x0102, { 1 });
        w.RecBytes(0x0521, Concat({ Words({ 2 }), Bytes { '(', 'M' }, Words({ 0, 0 }) }));
        const QImage img = Play100(w);
        int right = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    right = std::max(right, x);
        // The text starts at x 0, so the rightmost inked column stands for its width. A blank
        // picture gives -1.
        return right;
    };
    for (int charset : { 0, 2 }) {
        SCOPED_TRACE(charset);
        // A width of 0 asks for the face's natural proportions, and 15 for characters about 15
        // units wide.
        const int natural = inkRight(0, charset);
        const int narrow = inkRight(15, charset);
        ASSERT_GT(natural, 20) << "no text drawn";
        // The upper bound shows that the width took effect, the lower one that the text was not
        // squeezed to almost nothing.
        EXPECT_LT(narrow, natural * 0.7);
        EXPECT_GT(narrow, natural * 0.2);
    }
}

TEST(MetafilePlay, TextStretchedFarWiderThanHighIsDrawn)
{
    // Glyphs 64 pixels high stretched forty times overflowed FreeType's rasteriser in Qt's
    // glyph cache, and Qt crashed copying the glyph it failed to make.
    for (const int width : { 1200, 2000 }) {
        SCOPED_TRACE(width);
        Wmf w;
        w.objects++;
        // A height of 64 with an average width of 1200 or 2000 stretches the letters far sideways.
        // The picture shows just their first 100 columns, so any ink at all is enough to pass.
        Bytes font = Words({ -64, width, 0, 0, 400 });
        font.insert(font.end(), { 0, 0, 0, 0, 0, 0, 0, 0 });
        for (char c : std::string("Liberation Serif"))
            font.push_back(std::uint8_t(c));
        font.push_back(0);
        w.RecBytes(0x02FB, font).Select(0).Rec(0x0102, { 1 });
        w.RecBytes(0x0521, Concat({ Words({ 4 }), Bytes { 'I', ' ', 'a', 'm' }, Words({ 0, 0 }) }));
        const QImage img = Play100(w);
        int inked = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                inked += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(inked, 0) << "the stretched letters are drawn";
    }
}

TEST(MetafileLoad, DamageGivesAClearError)
{
    Wmf w;
    Fill(w, kRed).Rectangle(0, 0, 10, 10);
    // The damaged copies rely on this layout: a placeable header of 22 bytes, the metafile header
    // of 18, and the first record at offset 40.
    const Bytes good = w.Build(96, 0, 0, 10, 10);
    struct Damage {
        const char* what;
        Bytes file;
        const char* fault;
    };
    std::vector<Damage> cases;
    cases.push_back({ "truncated placeable header", Bytes(good.begin(), good.begin() + 10),
        "placeable metafile header runs past the end" });
    // 30 bytes hold the whole placeable header but only 8 of the 18 bytes after it, so the fault
    // must be reported for the second header.
    cases.push_back({ "truncated header", Bytes(good.begin(), good.begin() + 30),
        "metafile header runs past the end" });
    {
        Bytes b = good;
        // The first four bytes of a record are its size in words, counting itself. A size of 0
        // would never move on to the next record, so it has to be refused.
        Set32(b, 22 + 18, 0);
        cases.push_back({ "record size 0", b, "record 1 at offset 40 has size 0" });
    }
    {
        Bytes b = good;
        Set32(b, 22 + 18, 60000);
        cases.push_back(
            { "record past the end", b, "record 1 at offset 40 runs past the end of the file" });
    }
    {
        Bytes b = good;
        // Bytes 10 and 11 of the header are the object count. 65,535 objects could not have been
        // created by a file this small, so it is refused before a table of that size is relied on.
        b[22 + 10] = 0xFF;
        b[22 + 11] = 0xFF;
        cases.push_back({ "object count larger than the file", b,
            "object count 65535 is larger than the file" });
    }
    {
        Bytes b = good;
        // The units per inch are the divisor when the picture's size is worked out, so 0 cannot be
        // accepted.
        b[14] = b[15] = 0;
        cases.push_back({ "no units per inch", b, "0 units per inch" });
    }
    {
        Bytes b = good;
        // The second word of the header is its own size, normally 9 words; any other value marks
        // the data as something else.
        b[22 + 2] = 12;
        cases.push_back({ "not a metafile", b, "not a Windows metafile" });
    }
    // A single SetPixel gives nothing to size the picture by, unlike the rectangle in
    // WithoutAnySizeRecordSizedByWhatItDraws.
    cases.push_back({ "no size at all", Wmf().Rec(0x041F, { 0, 0, 5, 5 }).Build(),
        "no placeable header and no window extent" });
    // The text's box reaches past 32 bits: 65535 characters of a 32767-unit font.
    cases.push_back({ "text wider than any picture",
        Wmf()
            .Rec(0x02FB, { 32767, 0, 0, 0, 400, 0, 0, 0, 0 })
            .Rec(0x0A32, { 0, 0, 65535, 0 })
            .Build(),
        "is too large or not valid" });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            TMetafile mf;
            mf.LoadFromData(c.file, "BAD.WMF");
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            // rfind from position 0 matches only at the start, so the message must begin with the
            // file's name. The next check looks for the fault anywhere after it.
            EXPECT_EQ(std::string(e.what()).rfind("BAD.WMF: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
}

TEST(MetafileLoad, EveryMetafileOfTheTestDataLoadsAndDraws)
{
    const std::filesystem::path dir = TestDataDir() / "wmf";
    TempDrives drives;
    // LoadFromFile is given a DOS path, so the test data folder is mapped as drive D for as long
    // as drives lives.
    drives.Map('D', DRIVE_FIXED, dir, false);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().string());
        if (entry.path().filename() == "poi_61338.wmf")
            continue; // cut short, refused by every reader
        TMetafile mf;
        ASSERT_NO_THROW(mf.LoadFromFile("D:\\" + entry.path().filename().string()));
        EXPECT_GT(mf.Width(), 0);
        EXPECT_GT(mf.Height(), 0);
        // Width and height are capped separately, which keeps large pictures quick but may distort
        // them. That does not matter, as the test only asks whether anything is drawn.
        const QImage img = Play(mf, std::min(mf.Width(), 800), std::min(mf.Height(), 800));
        // Something was drawn (that one fills white polygons on white).
        const bool drawn = std::any_of(reinterpret_cast<const QRgb*>(img.constBits()),
            reinterpret_cast<const QRgb*>(img.constBits()) + img.width() * img.height(),
            [](QRgb c) { return (c & 0xFFFFFF) != 0xFFFFFF; });
        EXPECT_TRUE(drawn || entry.path().filename() == "poi_empty-polygon-close.wmf");
        ++files;
    }
    // The refused file is not counted. The number has to change together with the folder, and it
    // stops the loop from passing on an empty one.
    EXPECT_EQ(files, 25);
}

TEST(MetafilePlay, ChartKeepsTheFramesOfItsPlots)
{
    // Each plot of this chart is framed by four one-pixel lines under a clip rectangle.
    std::ifstream in(TestDataPath("wmf/cell.wmf"), std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    TMetafile mf;
    mf.LoadFromData(bytes, "CELL.WMF");
    // The chart is played at two reduced widths and at its own, because a line one pixel wide is
    // easily lost when it is scaled down or falls on the edge of its clip.
    for (int width : { 330, 660, mf.Width() }) {
        SCOPED_TRACE(width);
        const double f = double(width) / mf.Width();
        const QImage img = Play(mf, width, int(std::lround(mf.Height() * f)));
        // The top edge of each plot, at full size: its row and the columns it spans.
        struct Edge {
            int y, left, right;
        };
        for (const Edge& e :
            { Edge { 97, 70, 480 }, Edge { 334, 565, 755 }, Edge { 334, 815, 1005 } }) {
            double best = 0;
            // Rounding may move the edge by a row or more, so seven rows around the expected one
            // are tried and the best counts.
            for (int y = int(e.y * f) - 3; y <= int(e.y * f) + 3; ++y) {
                int dark = 0;
                const int left = int(e.left * f), right = int(e.right * f);
                for (int x = left; x < right; ++x)
                    dark += qGray(img.pixel(x, y)) < 128;
                // The share of dark pixels along the edge is kept, not their number, so that the
                // same limit of 95 percent fits every width.
                best = std::max(best, double(dark) / (right - left));
            }
            EXPECT_GT(best, 0.95) << "plot edge at " << e.left << "," << e.y;
        }
    }
}

TEST(MetafileLoad, WithoutAnySizeRecordSizedByWhatItDraws)
{
    Wmf w;
    Fill(w, kRed).Rectangle(10, 10, 120, 40);
    TMetafile mf;
    mf.LoadFromData(w.Build(), "NOEXT.WMF");
    // The size reaches from the origin to the far corner of the drawing: 120 by 40, and not the
    // 110 by 30 of the rectangle itself.
    EXPECT_EQ(mf.Width(), 120);
    EXPECT_EQ(mf.Height(), 40);
    EXPECT_EQ(Play(mf, 120, 40).pixel(100, 20), 0xFFFF0000u);
}

TEST(MetafileSave, WritesTheFileAsLoaded)
{
    TempDrives drives;
    // T is given no host folder of its own here; the test asks drives for the one behind it to
    // read the copy back.
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    Wmf w;
    Fill(w, kRed).Rectangle(0, 0, 10, 10);
    const Bytes file = w.Build(96, 0, 0, 10, 10);
    TMetafile mf;
    mf.LoadFromData(file, "A.WMF");
    mf.SaveToFile("T:\\COPY.WMF");
    // The comparison is byte for byte, so the placeable header has to be written back together
    // with the records.
    EXPECT_EQ(drives.Read(drives.Host('T') / "COPY.WMF"), AsString(file));
}
