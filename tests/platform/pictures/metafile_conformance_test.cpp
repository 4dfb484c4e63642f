// One table of GDI cases, each written as a WMF and as an EMF and played through both players:
// the two pictures must be the same pixels, and the probes must show GDI's meaning.
#include "platform/graphics/gdi_constants.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/emf_metafile.h"
#include "platform/pictures/metafile.h"
#include "tests/fixtures/gdi_script.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>

using namespace testgdi;

namespace {

// COLORREF values hold red in the low byte and blue in the third, so kRed is 0x0000FF and kBlue is
// 0xFF0000. The probes use this order throughout, and At() converts image pixels into it.
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kBlue = 0xFF0000;
constexpr std::uint32_t kDest = 0x906030; // COLORREF: red 0x30, green 0x60, blue 0x90
// Between them kPen and kDest hold all four pairings of a source bit and a ground bit, so the
// sixteen raster operations give sixteen different colours. In the top byte, 0x35 and 0x90 share
// 0x10, differ by 0x25 and 0x80, and are both clear in 0x4A.
constexpr std::uint32_t kPen = 0x35C0A5;

// Both players go through the same steps on a bitmap of the same size, so a difference between two
// results comes from the file or its player. The canvas is released before the image is read, and
// RGB32 gives the pixels one opaque format to be compared in.
template <typename Picture> QImage Render(const Bytes& bytes, const char* name)
{
    Picture picture;
    picture.LoadFromData(bytes, name);
    TBitmap bitmap;
    bitmap.SetSize(GdiScript::kSize, GdiScript::kSize);
    picture.Draw(bitmap.Canvas(), Rect(0, 0, GdiScript::kSize, GdiScript::kSize));
    bitmap.ReleaseCanvas();
    return bitmap.Image().convertToFormat(QImage::Format_RGB32);
}

// A QRgb is 0xAARRGGBB, so red and blue change places and the alpha is dropped: the pixel
// 0xFF306090 comes back as 0x906030, which is kDest.
std::uint32_t At(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return std::uint32_t(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
}

// The digits come out in COLORREF order, so a failure message shows red as 0000FF.
std::string Hex(std::uint32_t c)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", c & 0xFFFFFF);
    return text;
}

struct Probe {
    // An x of -1 asks Holds() to search the row y, for marks whose exact column depends on a dash
    // pattern or a font.
    int x, y;
    std::uint32_t color; // COLORREF
};

// The script filled by one run of draw is written out in both formats, and the probes are checked
// on both pictures. What no probe covers is still held by the pixel comparison in the test.
struct Case {
    std::string name;
    std::function<void(GdiScript&)> draw;
    std::vector<Probe> probes;
};

// A background of kDest over the whole picture, no pen.
GdiScript& Ground(GdiScript& s)
{
    // The null pen and the kDest brush stay selected afterwards, so shapes that a case chains on
    // have no outline unless it selects a pen.
    return s.NullPen().Brush(0, kDest).Rectangle(0, 0, GdiScript::kSize, GdiScript::kSize);
}

// The expected colour is worked out here with plain bit operations, apart from either player.
// Inverting a 32-bit value also sets its top byte, which At() leaves clear, so those results are
// masked to 24 bits: R2_NOT on kDest gives 0x6F9FCF.
std::uint32_t Rop2(int rop, std::uint32_t p, std::uint32_t d)
{
    const std::uint32_t m = 0xFFFFFF;
    switch (rop) {
    case gdi::R2_BLACK:
        return 0;
    case gdi::R2_NOTMERGEPEN:
        return ~(p | d) & m;
    case gdi::R2_MASKNOTPEN:
        return ~p & d & m;
    case gdi::R2_NOTCOPYPEN:
        return ~p & m;
    case gdi::R2_MASKPENNOT:
        return p & ~d & m;
    case gdi::R2_NOT:
        return ~d & m;
    case gdi::R2_XORPEN:
        return (p ^ d) & m;
    case gdi::R2_NOTMASKPEN:
        return ~(p & d) & m;
    case gdi::R2_MASKPEN:
        return p & d;
    case gdi::R2_NOTXORPEN:
        return ~(p ^ d) & m;
    case gdi::R2_NOP:
        return d;
    case gdi::R2_MERGENOTPEN:
        return (~p | d) & m;
    case gdi::R2_COPYPEN:
        return p;
    case gdi::R2_MERGEPENNOT:
        return (p | ~d) & m;
    case gdi::R2_MERGEPEN:
        return p | d;
    default:
        return m; // R2_WHITE
    }
}

// The functions stored in the cases run after this one has returned, so they capture its local
// points, pixels and helper by value.
std::vector<Case> Cases()
{
    std::vector<Case> cases;
    // Every binary raster operation, on the fill of a pen-less rectangle over the ground.
    for (int rop = gdi::R2_BLACK; rop <= gdi::R2_WHITE; ++rop)
        cases.push_back({ "R2 " + std::to_string(rop),
            [rop](
                GdiScript& s) { Ground(s).SetROP2(rop).Brush(0, kPen).Rectangle(20, 20, 80, 80); },
            { { 50, 50, Rop2(rop, kPen, kDest) }, { 10, 10, kDest } } });

    // Pen styles on a thin line: dashes and dots leave gaps, a wide pen draws solid.
    for (int style : { 0, 1, 2, 3, 4 }) {
        const bool gaps = style != 0;
        cases.push_back({ "pen style " + std::to_string(style),
            [style](GdiScript& s) { s.Pen(style, 0, kBlack).MoveTo(5, 50).LineTo(95, 50); },
            { { 5, 50, kBlack } } });
        // cases.back() is the case pushed just above, so this has to stay directly after that
        // push_back.
        if (gaps)
            cases.back().probes.push_back({ -1, 50, kWhite }); // some gap along the line
    }
    // Style 1 is the dash that must leave gaps at width 0 in the loop above. At width 3 the four
    // probes, ten pixels apart, must all meet ink.
    cases.push_back({ "a dashed pen wider than one pixel draws solid",
        [](GdiScript& s) { s.Pen(1, 3, kBlack).MoveTo(5, 50).LineTo(95, 50); },
        { { 30, 50, kBlack }, { 40, 50, kBlack }, { 50, 50, kBlack }, { 60, 50, kBlack } } });
    // Style 5 is the null pen, and its width of 3 must not make it visible.
    cases.push_back({ "null pen draws nothing",
        [](GdiScript& s) { s.Pen(5, 3, kBlack).MoveTo(5, 50).LineTo(95, 50); },
        { { 50, 50, kWhite } } });
    cases.push_back({ "an inside-frame pen keeps its width within the box",
        [](GdiScript& s) {
            // Brush style 1 is hollow, so the white at x 31 shows where the pen ends. The ten
            // pixels lie wholly inside the left edge at 20, so 21 and 29 are inked and 17 is not.
            s.Pen(gdi::PS_INSIDEFRAME, 10, kBlack).Brush(1, 0).Rectangle(20, 20, 80, 80);
        },
        { { 21, 50, kBlack }, { 29, 50, kBlack }, { 17, 50, kWhite }, { 31, 50, kWhite },
            { 78, 50, kBlack }, { 82, 50, kWhite } } });
    // The same box with an ordinary pen: half of the ten pixels fall on either side of x 20, which
    // inks about 15 to 25. So 16 is black here, where the inside-frame pen leaves 17 white.
    cases.push_back({ "a wide pen straddles the outline",
        [](GdiScript& s) { s.Pen(0, 10, kBlack).Brush(1, 0).Rectangle(20, 20, 80, 80); },
        { { 16, 50, kBlack }, { 23, 50, kBlack }, { 13, 50, kWhite }, { 27, 50, kWhite } } });
    // A pen of 32,767 units under a window of one unit is capped at a few target widths: it
    // covers the picture and stops there.
    cases.push_back({ "a huge pen is capped and covers the picture",
        [](GdiScript& s) {
            // One unit is 100 pixels here, so the uncapped width would be over three million. The
            // line runs down the diagonal, and the probes at (2, 97) and (97, 2) lie about 67
            // pixels off it, so a cap that is too tight would leave them white.
            s.SetMapMode(gdi::MM_ANISOTROPIC)
                .SetWindowExt(1, 1)
                .SetViewportExt(100, 100)
                .Pen(0, 32767, kBlack)
                .MoveTo(0, 0)
                .LineTo(1, 1);
        },
        { { 2, 97, kBlack }, { 97, 2, kBlack }, { 50, 50, kBlack } } });

    // End caps and joins of a 20-wide pen, from the style bits.
    const Probe pastEnd { 75, 50, kWhite }, pastEndInked { 75, 50, kBlack };
    // Style bit 0x200 is the flat cap. The ink stops at x 70, so 68 is black and 75 is white.
    cases.push_back({ "flat cap ends at the end point",
        [](GdiScript& s) { s.Pen(0x200, 20, kBlack).MoveTo(30, 50).LineTo(70, 50); },
        { pastEnd, { 68, 50, kBlack }, { 32, 42, kBlack } } });
    // Style bit 0x100 is the square cap. Half of 20 is added to the end, so the ink reaches x 80
    // with its corners filled: (78, 42) is black and x 82 is white.
    cases.push_back({ "square cap reaches half the width past the end",
        [](GdiScript& s) { s.Pen(0x100, 20, kBlack).MoveTo(30, 50).LineTo(70, 50); },
        { pastEndInked, { 78, 42, kBlack }, { 82, 50, kWhite } } });
    // With no cap bits the end is a half circle of radius 10 around (70, 50). The point (78, 42)
    // is 11.3 away and stays white, while (78, 50) is 8 away and is inked.
    cases.push_back({ "round cap rounds past the end",
        [](GdiScript& s) { s.Pen(0, 20, kBlack).MoveTo(30, 50).LineTo(70, 50); },
        { pastEndInked, { 78, 42, kWhite }, { 78, 50, kBlack } } });
    // The path runs right and then up, turning at (60, 70). With a pen 20 wide the outer edges
    // meet at (70, 80), and the three join cases probe near that point.
    const Points corner = { { 20, 70 }, { 60, 70 }, { 60, 20 } };
    // 0x2200 is a miter join with flat caps. The ink runs right to (70, 80), so both probes close
    // to that point are black.
    cases.push_back({ "miter join keeps the outer corner",
        [corner](GdiScript& s) { s.Pen(0x2200, 20, kBlack).Polyline(corner); },
        { { 67, 77, kBlack }, { 69, 79, kBlack } } });
    // 0x1200 is a bevel join, which cuts the corner along the line from (60, 80) to (70, 70),
    // where x + y is 140. The point (67, 77) sums to 144 and is white; (64, 74) sums to 138 and is
    // black.
    cases.push_back({ "bevel join cuts the outer corner",
        [corner](GdiScript& s) { s.Pen(0x1200, 20, kBlack).Polyline(corner); },
        { { 67, 77, kWhite }, { 69, 79, kWhite }, { 64, 74, kBlack } } });
    // With no join bits the corner is an arc of radius 10 around (60, 70): (66, 76) is 8.5 away
    // and inked, (69, 79) is 12.7 away and white.
    cases.push_back({ "round join rounds the outer corner",
        [corner](GdiScript& s) { s.Pen(0x0200, 20, kBlack).Polyline(corner); },
        { { 66, 76, kBlack }, { 69, 79, kWhite } } });

    // Hatches over an opaque and a transparent background.
    for (int hatch = 0; hatch <= 5; ++hatch)
        for (int mode : { gdi::OPAQUE, gdi::TRANSPARENT })
            cases.push_back({ "hatch " + std::to_string(hatch) + " mode " + std::to_string(mode),
                [hatch, mode](GdiScript& s) {
                    // The one probe lies outside the hatched box. The hatch lines and the colour
                    // between them are held by the pixel comparison of the two formats.
                    Ground(s)
                        .SetBkMode(mode)
                        .SetBkColor(kRed)
                        .Brush(2, kBlue, hatch)
                        .Rectangle(10, 10, 90, 90);
                },
                { { 5, 5, kDest } } });

    // Mapping modes: the extents scale, the origins move, a turned window mirrors.
    cases.push_back({ "anisotropic page halves x",
        [](GdiScript& s) {
            // 200 window units fall on 100 pixels, so x 100 to 200 lands on 50 to 100 while y
            // keeps its scale.
            s.SetMapMode(gdi::MM_ANISOTROPIC).SetWindowExt(200, 100).SetViewportExt(100, 100);
            s.NullPen().Brush(0, kRed).Rectangle(100, 20, 200, 40);
        },
        { { 75, 30, kRed }, { 45, 30, kWhite } } });
    cases.push_back({ "isotropic page keeps the smaller scale",
        [](GdiScript& s) {
            // The extents ask for a scale of 0.5 in x and 1 in y. An isotropic page uses the
            // smaller for both, so 100 to 160 lands on 50 to 80 in either direction.
            s.SetMapMode(gdi::MM_ISOTROPIC).SetWindowExt(200, 100).SetViewportExt(100, 100);
            s.NullPen().Brush(0, kRed).Rectangle(100, 100, 160, 160);
        },
        { { 60, 60, kRed }, { 45, 45, kWhite }, { 85, 85, kWhite } } });
    cases.push_back({ "window and viewport origins",
        [](GdiScript& s) {
            // The window origin is subtracted and the viewport origin added: x 50 to 70 becomes 0
            // to 20, and y 0 to 20 becomes 30 to 50.
            s.SetMapMode(gdi::MM_ANISOTROPIC)
                .SetWindowExt(100, 100)
                .SetViewportExt(100, 100)
                .SetWindowOrg(50, 0)
                .SetViewportOrg(0, 30);
            s.NullPen().Brush(0, kRed).Rectangle(50, 0, 70, 20);
        },
        { { 10, 40, kRed }, { 10, 10, kWhite }, { 60, 40, kWhite } } });
    cases.push_back({ "a window turned upside down counts y upwards",
        [](GdiScript& s) {
            // With a height of -100 and an origin of 100, a logical y lands at 100 - y, so the box
            // from 0 to 20 fills the bottom rows 80 to 100.
            s.SetMapMode(gdi::MM_ANISOTROPIC)
                .SetWindowExt(100, -100)
                .SetViewportExt(100, 100)
                .SetWindowOrg(0, 100);
            s.NullPen().Brush(0, kRed).Rectangle(0, 0, 100, 20);
        },
        { { 50, 90, kRed }, { 50, 10, kWhite } } });

    // Clipping by rectangles, a region, and moved.
    const auto redAll = [](GdiScript& s) { s.NullPen().Brush(0, kRed).Rectangle(0, 0, 100, 100); };
    cases.push_back({ "intersect clip rectangle",
        [redAll](GdiScript& s) {
            // The clip goes first because it affects later drawing and not what is already on the
            // picture.
            s.IntersectClipRect(20, 20, 60, 60);
            redAll(s);
        },
        { { 30, 30, kRed }, { 70, 30, kWhite }, { 10, 10, kWhite } } });
    cases.push_back({ "exclude clip rectangle",
        [redAll](GdiScript& s) {
            s.ExcludeClipRect(20, 20, 60, 60);
            redAll(s);
        },
        { { 30, 30, kWhite }, { 70, 30, kRed } } });
    cases.push_back({ "clip region selected",
        [redAll](GdiScript& s) {
            s.SelectClipBox(10, 10, 40, 40);
            redAll(s);
        },
        { { 20, 20, kRed }, { 50, 20, kWhite } } });
    cases.push_back({ "clip region moved",
        [redAll](GdiScript& s) {
            // The clip of x 10 to 40 moves to 50 to 80 before anything is drawn, so x 60 is
            // painted and x 20 is not.
            s.IntersectClipRect(10, 10, 40, 40).OffsetClipRgn(40, 0);
            redAll(s);
        },
        { { 20, 20, kWhite }, { 60, 20, kRed } } });

    // Blits: a two-pixel bitmap copied, mirrored by a turned box, and from a source box that
    // lies half outside the bitmap.
    const std::vector<std::uint32_t> redBlue = { 0xFF0000, 0x0000FF }; // 0xRRGGBB
    // The arguments are the target box, the source box, the bitmap's size and its pixels. Each
    // source pixel becomes 40 wide: red from x 10 to 50 and blue from 50 to 90.
    cases.push_back({ "blit copies left to right",
        [redBlue](GdiScript& s) { s.StretchDib(10, 10, 80, 20, 0, 0, 2, 1, 2, 1, redBlue); },
        { { 20, 20, kRed }, { 80, 20, kBlue } } });
    // The box starts at x 90 and runs left to 10, so the first source pixel, red, lands on the
    // right.
    cases.push_back({ "blit into a box of negative width mirrors",
        [redBlue](GdiScript& s) { s.StretchDib(90, 10, -80, 20, 0, 0, 2, 1, 2, 1, redBlue); },
        { { 20, 20, kBlue }, { 80, 20, kRed } } });
    // Here the target box is plain and the source is read from column 2 leftwards, which puts blue
    // first.
    cases.push_back({ "blit from a mirrored source box mirrors",
        [redBlue](GdiScript& s) { s.StretchDib(10, 10, 80, 20, 2, 0, -2, 1, 2, 1, redBlue); },
        { { 20, 20, kBlue }, { 80, 20, kRed } } });
    // Source columns 1 and 2 are asked for, but the bitmap ends after column 1. Blue fills the
    // half from x 10 to 50, and the other half must stay untouched, not be filled by stretching
    // blue over it.
    cases.push_back({ "blit from a box half outside its bitmap copies the half inside",
        [redBlue](GdiScript& s) { s.StretchDib(10, 10, 80, 20, 1, 0, 2, 1, 2, 1, redBlue); },
        { { 20, 20, kBlue }, { 45, 20, kBlue }, { 80, 20, kWhite } } });
    // The missing column now belongs to the left half, so blue covers x 50 to 90 and x 20 stays
    // white.
    cases.push_back({ "mirrored blit from a box half outside its bitmap",
        [redBlue](GdiScript& s) { s.StretchDib(90, 10, -80, 20, 1, 0, 2, 1, 2, 1, redBlue); },
        { { 80, 20, kBlue }, { 55, 20, kBlue }, { 20, 20, kWhite } } });
    cases.push_back({ "pattern blits",
        [](GdiScript& s) {
            // The four squares stand side by side, 20 pixels wide, on the ground. PATCOPY and
            // PATINVERT use the red brush, the latter giving 0x9060CF, while BLACKNESS and
            // DSTINVERT do not depend on it.
            Ground(s).Brush(0, kRed).PatBlt(0, 0, 20, 20, gdi::PATCOPY);
            s.PatBlt(20, 0, 20, 20, gdi::BLACKNESS);
            s.PatBlt(40, 0, 20, 20, gdi::DSTINVERT);
            s.PatBlt(60, 0, 20, 20, gdi::PATINVERT);
        },
        { { 10, 10, kRed }, { 30, 10, kBlack }, { 50, 10, ~kDest & 0xFFFFFF },
            { 70, 10, kRed ^ kDest }, { 90, 10, kDest } } });

    // The drawing mode applies to lines and fills only: a pattern blit has its own raster
    // operation, and text is copied whatever the mode.
    cases.push_back({ "a pattern blit ignores the drawing mode",
        [](GdiScript& s) {
            // The ground has to be painted before the mode is set. If R2_NOP reached the blits,
            // both probes would still find kDest.
            Ground(s).SetROP2(gdi::R2_NOP).Brush(0, kRed).PatBlt(0, 0, 20, 20, gdi::PATCOPY);
            s.PatBlt(20, 0, 20, 20, gdi::BLACKNESS);
        },
        { { 10, 10, kRed }, { 30, 10, kBlack } } });
    cases.push_back({ "text ignores the drawing mode",
        [](GdiScript& s) {
            // Under XOR the black text would leave kDest unchanged and the white box would turn it
            // into 0x6F9FCF. Black and white in row 50 can therefore come only from copied text
            // over its opaque box.
            Ground(s).SetROP2(gdi::R2_XORPEN).SetTextColor(kBlack).SetBkMode(gdi::OPAQUE);
            s.SetBkColor(kWhite).Font(30, "Liberation Sans").TextOut(5, 35, "WWWW");
        },
        { { -1, 50, kBlack }, { -1, 50, kWhite } } });

    // Save and restore bring back the brush and the clip.
    cases.push_back({ "restore brings back the saved state",
        [](GdiScript& s) {
            // The rectangle lies outside the clip set after SaveDC. A clip that survived RestoreDC
            // would leave the probe white, and a brush that survived would make it blue.
            s.NullPen().Brush(0, kRed).SaveDC();
            s.Brush(0, kBlue).IntersectClipRect(0, 0, 10, 10).RestoreDC(-1);
            s.Rectangle(20, 20, 60, 60);
        },
        { { 40, 40, kRed } } });

    // Region records.
    cases.push_back({ "fill region", [](GdiScript& s) { s.RegionBox(0, 10, 10, 40, 40, kRed); },
        { { 20, 20, kRed }, { 50, 50, kWhite } } });
    // The first argument of RegionBox picks the operation. Fill and frame are given a colour of
    // their own, while paint takes the brush selected before it.
    cases.push_back({ "paint region with the selected brush",
        [](GdiScript& s) { s.Brush(0, kBlue).RegionBox(1, 10, 10, 40, 40); },
        { { 20, 20, kBlue }, { 50, 50, kWhite } } });
    cases.push_back({ "invert region", [](GdiScript& s) { Ground(s).RegionBox(2, 10, 10, 40, 40); },
        { { 20, 20, ~kDest & 0xFFFFFF }, { 50, 50, kDest } } });
    cases.push_back({ "frame region", [](GdiScript& s) { s.RegionBox(3, 10, 10, 40, 40, kRed); },
        { { 10, 20, kRed }, { 20, 20, kWhite } } });

    // Shapes of the same box.
    cases.push_back({ "ellipse, arc, pie and chord",
        [](GdiScript& s) {
            // The three arcs run counterclockwise from the right of their box to its top. An arc
            // is not filled, so (85, 15) stays white; the pie fills the upper right quarter; the
            // chord fills just the part beyond the line joining the two ends.
            s.Pen(0, 0, kBlack).Brush(0, kRed).Ellipse(5, 5, 45, 45);
            s.Arc(0, 55, 5, 95, 45, 95, 25, 75, 5);
            s.Arc(1, 5, 55, 45, 95, 45, 75, 25, 55);
            s.Arc(2, 55, 55, 95, 95, 95, 75, 75, 55);
        },
        { { 25, 25, kRed }, { 85, 15, kWhite }, { 35, 65, kRed }, { 15, 85, kWhite },
            { 88, 62, kRed }, { 60, 90, kWhite } } });
    cases.push_back({ "winding and alternate fill",
        [](GdiScript& s) {
            // The star is drawn before SetPolyFillMode, so it uses the default alternate fill: its
            // middle is wound twice and stays white, while a tip is wound once and is red.
            const Points star = { { 50, 5 }, { 80, 95 }, { 5, 35 }, { 95, 35 }, { 20, 95 } };
            s.NullPen().Brush(0, kRed).Polygon(star);
            // No probe looks at this triangle; the pixel comparison alone covers it.
            s.SetPolyFillMode(gdi::WINDING).Polygon({ { 0, 0 }, { 1, 0 }, { 1, 1 } });
        },
        { { 50, 50, kWhite }, { 50, 20, kRed } } });
    return cases;
}

// Where a probe's x is -1, some pixel of that row between 5 and 95 must have the colour.
bool Holds(const QImage& img, const Probe& p)
{
    if (p.x >= 0)
        return At(img, p.x, p.y) == p.color;
    // The search covers x 5 to 94 and passes on the first match, so it proves that the colour
    // occurs in the row, not where or how often.
    for (int x = 5; x < 95; ++x)
        if (At(img, x, p.y) == p.color)
            return true;
    return false;
}

} // namespace

TEST(MetafileConformance, BothFormatsDrawEachCaseTheSame)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        GdiScript script;
        c.draw(script);
        const QImage wmf = Render<TMetafile>(script.Wmf(), "CASE.WMF");
        const QImage emf = Render<TEnhMetafile>(script.Emf(), "CASE.EMF");
        for (const Probe& p : c.probes) {
            // A row probe has x -1, which is no pixel, so its message shows the colour at x 0
            // instead.
            EXPECT_TRUE(Holds(wmf, p))
                << "WMF at " << p.x << "," << p.y << ": " << Hex(At(wmf, std::max(0, p.x), p.y))
                << ", expected " << Hex(p.color);
            EXPECT_TRUE(Holds(emf, p))
                << "EMF at " << p.x << "," << p.y << ": " << Hex(At(emf, std::max(0, p.x), p.y))
                << ", expected " << Hex(p.color);
        }
        // The differences are counted and reported once with the first place, rather than as one
        // failure per pixel. Without a difference the point stays at (0, 0), so the message below
        // can still read a pixel.
        int differ = 0;
        QPoint first;
        for (int y = 0; y < wmf.height(); ++y)
            for (int x = 0; x < wmf.width(); ++x)
                if (wmf.pixel(x, y) != emf.pixel(x, y) && differ++ == 0)
                    first = QPoint(x, y);
        EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y() << ": WMF "
                             << Hex(At(wmf, first.x(), first.y())) << ", EMF "
                             << Hex(At(emf, first.x(), first.y()));
    }
}
