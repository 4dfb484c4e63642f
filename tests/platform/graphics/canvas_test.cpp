/*
 * Pins down which pixels TCanvas sets, by drawing on small white images and comparing them as text
 * maps or at single points. A test makes a Sheet, draws through a canvas bound to its image, and
 * usually lets the canvas go before it reads the result. Two tests check the angle and rectangle
 * arithmetic in gdi directly, without a canvas. Together they fix the edge rules: which borders
 * are left out, which way arcs run, and what a missing pen changes.
 */
#include "platform/graphics/canvas.h"
#include "platform/graphics/gdi_geometry.h"

#include <QImage>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// A white sheet; Map() draws it as text: '.' white, '#' black, 'o' any other colour.
struct Sheet {
    QImage image;
    Sheet(int w, int h)
        : image(w, h, QImage::Format_RGB32)
    {
        // A new QImage holds arbitrary pixels, so it is filled before use.
        image.fill(Qt::white);
    }
    std::string Map() const
    {
        std::string s;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Drops the alpha byte, which is 0xFF in this format and would spoil both
                // comparisons.
                const QRgb c = image.pixel(x, y) & 0xFFFFFF;
                s += c == 0xFFFFFF ? '.' : c == 0 ? '#' : 'o';
            }
            s += '\n';
        }
        return s;
    }
    // Rebuilds the pixel with RGB, so that it compares with clBlack, clRed and the other TColor
    // constants.
    TColor At(int x, int y) const
    {
        const QRgb c = image.pixel(x, y);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    }
};
}

// Rect(1, 1, 4, 3) covers columns 1 to 3 and rows 1 and 2, six pixels.
TEST(TCanvas, FillRectLeavesRightAndBottomEdgeOut)
{
    Sheet sheet(6, 4);
    {
        TCanvas canvas(&sheet.image);
        canvas.Brush.Color = clBlack;
        canvas.FillRect(Rect(1, 1, 4, 3));
    }
    EXPECT_EQ(sheet.Map(),
        "......\n"
        ".###..\n"
        ".###..\n"
        "......\n");
}

// The pen is left at its default, which draws a thin black line. Rect(1, 1, 6, 5) puts the outline
// on columns 1 and 5 and rows 1 and 4, and leaves 3 x 2 red pixels within.
TEST(TCanvas, RectangleOutlineOnTheInsideEdgesAndBrushWithin)
{
    Sheet sheet(7, 5);
    {
        TCanvas canvas(&sheet.image);
        canvas.Brush.Color = clRed;
        canvas.Rectangle(Rect(1, 1, 6, 5));
    }
    EXPECT_EQ(sheet.Map(),
        ".......\n"
        ".#####.\n"
        ".#ooo#.\n"
        ".#ooo#.\n"
        ".#####.\n");
}

// Without a pen the rectangle loses a further column and row: Rect(1, 1, 5, 4) fills columns 1 to
// 3 and rows 1 and 2, where FillRect would reach column 4 and row 3.
TEST(TCanvas, RectangleWithoutPenFillsOnePixelLess)
{
    Sheet sheet(6, 5);
    {
        TCanvas canvas(&sheet.image);
        canvas.Brush.Color = clBlack;
        canvas.Pen.Style = TPenStyle::psClear;
        canvas.Rectangle(Rect(1, 1, 5, 4));
    }
    EXPECT_EQ(sheet.Map(),
        "......\n"
        ".###..\n"
        ".###..\n"
        "......\n"
        "......\n");
}

TEST(TCanvas, LineToLeavesItsEndPointAndMovesThePen)
{
    Sheet sheet(7, 7);
    {
        TCanvas canvas(&sheet.image);
        canvas.MoveTo(1, 1);
        // Sets columns 1 to 4. The pen position still becomes the end point, where a following
        // LineTo would start.
        canvas.LineTo(5, 1);
        EXPECT_EQ(canvas.PenPos(), Point(5, 1));
        canvas.MoveTo(1, 2);
        // The diagonal sets (1, 2), (2, 3), (3, 4) and (4, 5), but not (5, 6).
        canvas.LineTo(5, 6);
    }
    EXPECT_EQ(sheet.Map(),
        ".......\n"
        ".####..\n"
        ".#.....\n"
        "..#....\n"
        "...#...\n"
        "....#..\n"
        ".......\n");
}

TEST(TCanvas, XorFrameOfLinesInvertsEveryPixelOnce)
{
    Sheet sheet(5, 5);
    {
        TCanvas canvas(&sheet.image);
        // White xor white is black, so one pass blackens a pixel and a second would whiten it
        // again. The corners stay black only because each line leaves out its end point, which the
        // next one starts with; the closing point (0, 0) was already drawn by the first line.
        canvas.Pen.Color = clWhite;
        canvas.Pen.Mode = TPenMode::pmXor;
        const std::array<TPoint, 5> frame
            = { Point(0, 0), Point(4, 0), Point(4, 4), Point(0, 4), Point(0, 0) };
        canvas.Polyline(frame);
    }
    EXPECT_EQ(sheet.Map(),
        "#####\n"
        "#...#\n"
        "#...#\n"
        "#...#\n"
        "#####\n");
}

TEST(TCanvas, PieRunsCounterClockwiseFromStartToEnd)
{
    Sheet sheet(21, 21);
    {
        TCanvas canvas(&sheet.image);
        canvas.Pen.Style = TPenStyle::psClear;
        canvas.Brush.Color = clBlack;
        // From 3 o'clock to 12 o'clock: the upper right quarter only.
        canvas.Pie(Rect(0, 0, 21, 21), Point(20, 10), Point(10, 0));
    }
    // The centre is (10, 10) and y grows downwards, so (14, 6) lies up and to the right. The other
    // three probes take one quarter each.
    EXPECT_EQ(sheet.At(14, 6), clBlack);
    EXPECT_EQ(sheet.At(6, 6), clWhite);
    EXPECT_EQ(sheet.At(6, 14), clWhite);
    EXPECT_EQ(sheet.At(14, 14), clWhite);
}

TEST(TCanvas, ArcFromLowerLeftToUpperRightIsTheLowerRightHalf)
{
    Sheet sheet(21, 21);
    {
        TCanvas canvas(&sheet.image);
        // Runs counter-clockwise from 225 degrees to 45, by way of 270 at the bottom and 0 at the
        // right.
        canvas.Arc(Rect(0, 0, 21, 21), Point(0, 20), Point(20, 0));
    }
    // Bottom and right of the circle drawn; top and left not.
    EXPECT_EQ(sheet.At(10, 20), clBlack);
    EXPECT_EQ(sheet.At(20, 10), clBlack);
    EXPECT_EQ(sheet.At(10, 0), clWhite);
    EXPECT_EQ(sheet.At(0, 10), clWhite);
}

TEST(TCanvas, PieOnWideAndTallEllipsesFollowsTheRadials)
{
    // The wedge runs from the radial through the start point to the radial through the end
    // point; on an ellipse that is not a circle these differ from the points' own angles.
    struct Case {
        const char* what;
        TRect box;
        TPoint start, end;
        std::vector<TPoint> inside, outside;
    };
    // In the wide box the centre is about (100, 25), and the radial to the corner (200, 0) rises
    // 25 in 100. (165, 12) rises 13 in 65, a slope of 0.2, and is inside; (150, 5) rises 20 in 50,
    // a slope of 0.4, and is outside the wedge though within the ellipse. Using the corner's own
    // angle of 14 degrees as the ellipse's parameter would lose (165, 12), whose parameter is
    // about 39.
    const std::vector<Case> cases = {
        { "wide", Rect(0, 0, 201, 51), Point(200, 25), Point(200, 0),
            { Point(185, 14), Point(165, 12), Point(120, 23) },
            { Point(150, 5), Point(185, 30), Point(60, 20) } },
        { "tall", Rect(0, 0, 51, 201), Point(25, 0), Point(0, 0),
            { Point(20, 15), Point(12, 35), Point(23, 90) },
            { Point(30, 15), Point(5, 50), Point(20, 150) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The boxes start at (0, 0), so Right and Bottom are also the size of the sheet needed.
        Sheet sheet(c.box.Right, c.box.Bottom);
        {
            TCanvas canvas(&sheet.image);
            canvas.Pen.Style = TPenStyle::psClear;
            canvas.Brush.Color = clBlack;
            canvas.Pie(c.box, c.start, c.end);
        }
        for (TPoint p : c.inside)
            EXPECT_EQ(sheet.At(p.X, p.Y), clBlack) << p.X << "," << p.Y;
        for (TPoint p : c.outside)
            EXPECT_EQ(sheet.At(p.X, p.Y), clWhite) << p.X << "," << p.Y;
    }
}

TEST(GdiGeometry, RadialAngleIsWhereTheRadialCrossesTheEllipse)
{
    struct Case {
        QRectF ellipse;
        QPointF p;
        double degrees;
    };
    // The angles are those of the offsets from the centre, each divided by its half axis, with y
    // counted upwards. For the 200 x 50 ellipse (200, 0) is 100/100 across and 25/25 up, thus 45
    // degrees; (150, 12.5) gives 0.5 and 0.5 and the same angle. The centre itself has no
    // direction and yields 0.
    const Case cases[] = {
        { QRectF(0, 0, 100, 100), QPointF(100, 50), 0 },
        { QRectF(0, 0, 100, 100), QPointF(100, 0), 45 },
        { QRectF(0, 0, 100, 100), QPointF(0, 100), -135 },
        // The corner of a box lies on the radial through the ellipse's parametric 45 degrees.
        { QRectF(0, 0, 200, 50), QPointF(200, 0), 45 },
        { QRectF(0, 0, 50, 200), QPointF(0, 0), 135 },
        // The angle does not depend on how far out the point lies.
        { QRectF(0, 0, 200, 50), QPointF(150, 12.5), 45 },
        { QRectF(0, 0, 200, 50), QPointF(100, 25), 0 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(gdi::RadialAngle(c.ellipse, c.p), c.degrees, 1e-9) << c.p.x() << "," << c.p.y();
}

TEST(GdiGeometry, OutlineRectAndSweepRules)
{
    struct Case {
        double pen;
        bool insideFrame;
        QRectF expected;
    };
    // The 10 x 10 box first shrinks to 9 x 9. An inside-frame pen of 5 moves each side in by (5 -
    // 1) / 2 = 2, leaving 9 - 4 = 5. A pen of 40 moves it by 19.5, and the size stops at 0.
    const Case cases[] = {
        { 1, false, QRectF(0, 0, 9, 9) }, // right and bottom edges exclusive
        { 0, false, QRectF(0, 0, 9, 9) }, // no pen: the fill ends one pixel short
        { 5, false, QRectF(0, 0, 9, 9) }, // a wide pen straddles the outline
        { 5, true, QRectF(2, 2, 5, 5) }, // an inside-frame pen stays within the box
        { 40, true, QRectF(19.5, 19.5, 0, 0) }, // never negative
    };
    for (const Case& c : cases)
        EXPECT_EQ(gdi::OutlineRect(QRectF(0, 0, 10, 10), c.pen, c.insideFrame), c.expected)
            << c.pen << (c.insideFrame ? " inside" : "");
    EXPECT_EQ(gdi::CounterClockwiseSweep(30, 30), 360); // equal radials: the whole ellipse
    // A difference that is not positive gains 360: 10 - 350 = -340 becomes 20.
    EXPECT_EQ(gdi::CounterClockwiseSweep(350, 10), 20);
    EXPECT_EQ(gdi::CounterClockwiseSweep(10, 350), 340);
    EXPECT_EQ(gdi::CounterClockwiseSweep(-170, 170), 340);
}

TEST(TCanvas, EllipseStaysInsideItsBox)
{
    Sheet sheet(13, 13);
    {
        TCanvas canvas(&sheet.image);
        canvas.Brush.Color = clRed;
        canvas.Ellipse(Rect(1, 1, 12, 12));
    }
    const std::string map = sheet.Map();
    // The box covers 1 to 11 both ways, so rows and columns 0 and 12 form a border that must stay
    // white.
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(sheet.At(i, 0), clWhite) << map;
        EXPECT_EQ(sheet.At(i, 12), clWhite) << map;
        EXPECT_EQ(sheet.At(0, i), clWhite) << map;
        EXPECT_EQ(sheet.At(12, i), clWhite) << map;
    }
    // Halfway along each side the outline touches the box, at 1 and at 11.
    EXPECT_EQ(sheet.At(6, 1), clBlack) << map;
    EXPECT_EQ(sheet.At(6, 11), clBlack) << map;
    EXPECT_EQ(sheet.At(1, 6), clBlack) << map;
    EXPECT_EQ(sheet.At(11, 6), clBlack) << map;
    EXPECT_EQ(sheet.At(6, 6), clRed) << map;
}

TEST(TCanvas, PolygonWithClearPenFillsWithTheBrush)
{
    Sheet sheet(8, 8);
    {
        TCanvas canvas(&sheet.image);
        canvas.Pen.Style = TPenStyle::psClear;
        canvas.Brush.Color = clBlack;
        const std::array<TPoint, 4> square = { Point(2, 2), Point(6, 2), Point(6, 6), Point(2, 6) };
        canvas.Polygon(square);
    }
    // The probes stay clear of the edges; exact edge pixels are compared in
    // SmallShapesLandOnTheOldPixels.
    EXPECT_EQ(sheet.At(4, 4), clBlack) << sheet.Map();
    EXPECT_EQ(sheet.At(1, 1), clWhite) << sheet.Map();
    EXPECT_EQ(sheet.At(7, 7), clWhite) << sheet.Map();
}

TEST(TCanvas, DrawFocusRectTwiceRestoresThePicture)
{
    Sheet sheet(8, 6);
    // A copy of its own, taken before the canvas draws into the sheet.
    const QImage before = sheet.image.copy();
    {
        TCanvas canvas(&sheet.image);
        // Sets (1, 1) but not its neighbour (2, 1), and nothing inside. Drawing inverts rather
        // than paints, so the very same rectangle must be given again to take it off.
        canvas.DrawFocusRect(Rect(1, 1, 7, 5));
        EXPECT_EQ(canvas.Pixel(1, 1), clBlack);
        EXPECT_EQ(canvas.Pixel(2, 1), clWhite);
        EXPECT_EQ(canvas.Pixel(3, 3), clWhite);
        canvas.DrawFocusRect(Rect(1, 1, 7, 5));
    }
    EXPECT_EQ(sheet.image, before);
}

TEST(TCanvas, CopyRectHonoursTheCopyMode)
{
    Sheet from(2, 2);
    Sheet to(4, 4);
    {
        TCanvas source(&from.image);
        source.SetPixel(0, 0, clBlack);
        source.SetPixel(1, 1, clRed);
        TCanvas canvas(&to.image);
        // Scaled without smoothing: each pixel becomes a 2 x 2 block.
        canvas.CopyRect(Rect(0, 0, 4, 4), source, Rect(0, 0, 2, 2));
    }
    EXPECT_EQ(to.Map(),
        "##..\n"
        "##..\n"
        "..oo\n"
        "..oo\n");
    {
        TCanvas source(&from.image);
        TCanvas canvas(&to.image);
        canvas.CopyMode = TCopyMode::cmSrcInvert;
        // Lands wholly in the black 2 x 2 block that the scaled copy left at the top left.
        canvas.CopyRect(Rect(0, 0, 2, 2), source, Rect(0, 0, 2, 2));
        canvas.CopyMode = TCopyMode::cmBlackness;
        canvas.CopyRect(Rect(3, 0, 4, 1), source, Rect(0, 0, 1, 1));
    }
    // The top left block was black: black ^ black = black, black ^ white = white, and
    // black ^ red = red.
    EXPECT_EQ(to.At(0, 0), clBlack);
    EXPECT_EQ(to.At(1, 0), clWhite);
    EXPECT_EQ(to.At(1, 1), clRed);
    // Lies between the two copies, so it keeps the white of the first step.
    EXPECT_EQ(to.At(2, 0), clWhite);
    EXPECT_EQ(to.At(3, 0), clBlack);
}

TEST(TCanvas, TextOutIsOpaqueUnlessTheBrushIsClear)
{
    Sheet sheet(60, 20);
    {
        TCanvas canvas(&sheet.image);
        canvas.Font.Name = "Arial";
        canvas.Brush.Color = clRed;
        canvas.TextOut(0, 0, "W");
        // Writing moves the pen to the right by the width of the text and keeps its y.
        EXPECT_EQ(canvas.PenPos(), Point(canvas.TextWidth("W"), 0));
        canvas.Brush.Style = TBrushStyle::bsClear;
        canvas.TextOut(30, 0, "W");
    }
    // The top row of the cell is internal leading: background only.
    EXPECT_EQ(sheet.At(0, 0), clRed);
    EXPECT_EQ(sheet.At(30, 0), clWhite);
    // Glyph shapes depend on the font found, so one fully black pixel in the area of the second W
    // is enough.
    bool ink = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 30; x < 50; ++x)
            ink = ink || sheet.At(x, y) == clBlack;
    EXPECT_TRUE(ink) << "transparent text was drawn";
}

TEST(TCanvas, DrawTextMeasuresAndWrapsAtWords)
{
    Sheet sheet(100, 100);
    TCanvas canvas(&sheet.image);
    canvas.Font.Name = "Arial";
    const int line = canvas.TextHeight("A");
    ASSERT_GT(line, 0);

    TRect one = Rect(5, 5, 5, 5);
    // DT_CALCRECT measures and changes the rectangle instead of drawing; the result is the height.
    EXPECT_EQ(canvas.DrawText("Hello", one, DT_CALCRECT | DT_SINGLELINE), line);
    EXPECT_EQ(one, Rect(5, 5, 5 + canvas.TextWidth("Hello"), 5 + line));

    // With DT_WORDBREAK the width of 60 is kept and the bottom grows. The top is 0, so the bottom
    // equals the height returned.
    TRect wrapped = Rect(0, 0, 60, 0);
    const int h = canvas.DrawText("one two three four five", wrapped, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(h, 2 * line);
    EXPECT_EQ(wrapped.Bottom, h);
    EXPECT_EQ(wrapped.Right, 60);

    // Empty text has no size: the rectangle shrinks to its top left corner.
    TRect none = Rect(3, 3, 50, 50);
    EXPECT_EQ(canvas.DrawText("", none, DT_CALCRECT), 0);
    EXPECT_EQ(none, Rect(3, 3, 3, 3));
}

TEST(TCanvas, CanvasWithoutDeviceIgnoresDrawing)
{
    // A null image offers nothing to paint on. The pen position still moves, while reading a pixel
    // gives -1.
    QImage empty;
    TCanvas canvas(&empty);
    canvas.Rectangle(Rect(0, 0, 5, 5));
    canvas.LineTo(3, 3);
    EXPECT_EQ(canvas.PenPos(), Point(3, 3));
    EXPECT_EQ(canvas.Pixel(0, 0), TColor(-1));
}

TEST(TCanvas, SmallShapesLandOnTheOldPixels)
{
    // '#' is the pen, 'o' the brush. Pixel centres sit on whole coordinates; a shape covers
    // the pixels whose centres it holds, a thin pen the outermost of them.
    struct Case {
        const char* what;
        int w, h;
        // Each row draws on a fresh sheet and canvas, so it sets only what differs from the
        // default pen and brush.
        std::function<void(TCanvas&)> draw;
        const char* map;
    };
    const Case cases[] = {
        { "a 4-pixel dot is round", 6, 6,
            [](TCanvas& c) {
                // Brush and pen are both black here, so the map shows the whole shape: 4 x 4
                // pixels less the four corners.
                c.Brush.Color = clBlack;
                c.Ellipse(Rect(1, 1, 5, 5));
            },
            "......\n"
            "..##..\n"
            ".####.\n"
            ".####.\n"
            "..##..\n"
            "......\n" },
        { "an ellipse without a pen fills its whole box", 13, 13,
            [](TCanvas& c) {
                // Unlike a rectangle without a pen, nothing is lost at the right and bottom: the
                // fill reaches row and column 11.
                c.Pen.Style = TPenStyle::psClear;
                c.Brush.Color = clRed;
                c.Ellipse(Rect(1, 1, 12, 12));
            },
            ".............\n"
            "....ooooo....\n"
            "...ooooooo...\n"
            "..ooooooooo..\n"
            ".ooooooooooo.\n"
            ".ooooooooooo.\n"
            ".ooooooooooo.\n"
            ".ooooooooooo.\n"
            ".ooooooooooo.\n"
            "..ooooooooo..\n"
            "...ooooooo...\n"
            "....ooooo....\n"
            ".............\n" },
        { "a wide ellipse with a thin outline", 11, 7,
            [](TCanvas& c) {
                c.Brush.Color = clRed;
                c.Ellipse(Rect(1, 1, 10, 6));
            },
            "...........\n"
            "...#####...\n"
            ".##ooooo##.\n"
            ".#ooooooo#.\n"
            ".##ooooo##.\n"
            "...#####...\n"
            "...........\n" },
        { "a pie keeps to its ellipse", 12, 8,
            [](TCanvas& c) {
                // The centre is (6, 6), and the radials to the right and to the top are outlined
                // along row 6 and column 6. The box reaches below the sheet, but the wedge ends at
                // row 6.
                c.Brush.Color = clRed;
                c.Pie(Rect(1, 1, 11, 11), Point(11, 6), Point(6, 0));
            },
            "............\n"
            "......##....\n"
            "......#o##..\n"
            "......#oo#..\n"
            "......#ooo#.\n"
            "......#ooo#.\n"
            "......####..\n"
            "............\n" },
        { "a chord on the side of its arc, here the lower right", 12, 12,
            [](TCanvas& c) {
                // Start and end are opposite corners of the box, so the chord is the diagonal
                // through the centre.
                c.Brush.Color = clRed;
                c.Chord(Rect(1, 1, 11, 11), Point(1, 11), Point(11, 1));
            },
            "............\n"
            "............\n"
            "............\n"
            ".........#..\n"
            "........#o#.\n"
            ".......#oo#.\n"
            "......#ooo#.\n"
            ".....#oooo#.\n"
            "....#oooo#..\n"
            "...#oooo##..\n"
            "....####....\n"
            "............\n" },
        { "a hexagonal bar two pixels high", 14, 5,
            [](TCanvas& c) {
                c.Pen.Style = TPenStyle::psClear;
                c.Brush.Color = clBlack;
                // Right and bottom corners are left out: of y 1 to 3 only rows 1 and 2 are filled,
                // and row 2 runs from column 2 to 11 although a point lies at 12.
                const std::array<TPoint, 6> bar = { Point(2, 2), Point(3, 1), Point(11, 1),
                    Point(12, 2), Point(11, 3), Point(3, 3) };
                c.Polygon(bar);
            },
            "..............\n"
            "...########...\n"
            "..##########..\n"
            "..............\n"
            "..............\n" },
        { "a polygon's outline on its corners, the brush within", 9, 9,
            [](TCanvas& c) {
                c.Brush.Color = clRed;
                // Three points are enough; the polygon closes itself from (1, 7) back to (1, 1).
                const std::array<TPoint, 3> triangle = { Point(1, 1), Point(7, 1), Point(1, 7) };
                c.Polygon(triangle);
            },
            ".........\n"
            ".#######.\n"
            ".#oooo#..\n"
            ".#ooo#...\n"
            ".#oo#....\n"
            ".#o#.....\n"
            ".##......\n"
            ".#.......\n"
            ".........\n" },
    };
    for (const Case& c : cases) {
        Sheet sheet(c.w, c.h);
        {
            TCanvas canvas(&sheet.image);
            c.draw(canvas);
        }
        EXPECT_EQ(sheet.Map(), c.map) << c.what;
    }
}

TEST(TCanvas, AShapeFarLargerThanTheSheetCostsOnlyTheSheet)
{
    // Two hundred thousand pixels across: only the sheet's pixels are visited.
    Sheet sheet(10, 10);
    {
        TCanvas canvas(&sheet.image);
        canvas.Pen.Style = TPenStyle::psClear;
        canvas.Brush.Color = clBlack;
        // The centre is (5, 5) and the radius about 100,000, so the whole sheet lies inside.
        canvas.Ellipse(Rect(-100000, -100000, 100010, 100010));
    }
    std::string filled;
    for (int y = 0; y < 10; ++y)
        filled += "##########\n";
    EXPECT_EQ(sheet.Map(), filled);
    Sheet other(10, 10);
    {
        TCanvas canvas(&other.image);
        canvas.Pen.Style = TPenStyle::psClear;
        canvas.Brush.Color = clBlack;
        // Each coordinate fits in 32 bits, but differences reach 4,000,000,000 and pass the signed
        // limit of 2,147,483,647.
        const std::array<TPoint, 3> huge
            = { Point(-2000000000, -2000000000), Point(2000000000, 5), Point(5, 2000000000) };
        canvas.Polygon(huge);
        canvas.Pie(Rect(-100000, -100000, 100010, 100010), Point(100010, 5), Point(5, -100000));
    }
    // (9, 0) lies inside the triangle and also in the pie's upper right quarter.
    EXPECT_EQ(other.At(9, 0), clBlack);
}
