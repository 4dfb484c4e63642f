/*
 * Checks the segment display from its arithmetic up to its pixels. The first tests call free
 * functions directly for grid sizes, scaled segment points, character patterns and caption layout,
 * where `Shown` reduces the laid-out cells to a grid of final patterns. Later tests paint a label
 * through `Painted` and compare pixels with the lit, unlit and background colours. The last test
 * covers the off-screen painting helper and its second attempt on the real target.
 */
#include "controls/led_label.h"
#include "controls/offscreen_paint.h"
#include "tests/controls/input_events.h"

#include <QImage>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace {

using Grid = std::vector<std::vector<std::uint16_t>>;

std::uint16_t P(char ch)
{
    return CharPattern(char32_t(ch));
}

// What the display finally shows: the last pattern drawn at each cell origin, row by row.
Grid Shown(const std::vector<TLedCell>& cells)
{
    // Ordered maps sort by Y and then X, so the order of the cells matters only where two share an
    // origin and the later one wins. Cells that were not laid out leave no gap, so an expected 0
    // means that the layout really gave a blank cell.
    std::map<int, std::map<int, std::uint16_t>> byRow;
    for (const TLedCell& c : cells)
        byRow[c.Y][c.X] = c.Pattern;
    Grid grid;
    for (const auto& [y, row] : byRow) {
        grid.emplace_back();
        for (const auto& [x, pattern] : row)
            grid.back().push_back(pattern);
    }
    return grid;
}

// The display painted through PaintDisplay onto an image of its size.
QImage Painted(TLEDGadget& led)
{
    QImage image(led.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    led.PaintDisplay(canvas);
    return image;
}

}

TEST(LedSize, FollowsTheGrid)
{
    // The arguments are rows, columns and segment size. At size 2 a polygon cell takes 8 x 2 + 1 =
    // 17 by 30 pixels, so two columns give 34; at size 1 it takes 9 by 20, so 3 rows of 5 give 45
    // by 60.
    EXPECT_EQ(LedDisplaySize(1, 2, 2, TLEDDrawMode::dmPolygon), QSize(34, 30));
    EXPECT_EQ(LedDisplaySize(3, 5, 1, TLEDDrawMode::dmPolygon), QSize(45, 60));
    EXPECT_EQ(LedDisplaySize(3, 5, 1, TLEDDrawMode::dmLine), QSize(45, 60));
    // Lines of width S reach 8 x S x columns + S.
    EXPECT_EQ(LedDisplaySize(2, 2, 3, TLEDDrawMode::dmLine), QSize(51, 120));
    EXPECT_EQ(LedCellSize(TLEDDrawMode::dmPolygon, 1).w, 8);
    EXPECT_EQ(LedCellSize(TLEDDrawMode::dmPolygon, 1).h, 20);

    // The first cell starts one segment size in from the left, at x 2, and the next follows 17
    // pixels on, at 19.
    const auto cells = LayoutCaption("14", 2, 1, 2, TLEDDrawMode::dmPolygon);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], (TLedCell { 2, 0, P('1') }));
    EXPECT_EQ(cells[1], (TLedCell { 19, 0, P('4') }));
}

TEST(LedSize, ConstructorKeepsItsSizeUntilTheGridIsSet)
{
    TLEDLabel led;
    led.move(93, 113);
    EXPECT_EQ(led.size(), QSize(75, 31));
    // SetColumns sizes the label from its grid and leaves its position alone. SetDrawMode sizes it
    // again, because a row of lines at size 2 is 40 high instead of 30.
    led.SetColumns(2);
    EXPECT_EQ(led.geometry(), QRect(93, 113, 34, 30));
    led.SetDrawMode(TLEDDrawMode::dmLine);
    EXPECT_EQ(led.size(), QSize(34, 40));
}

TEST(LedSegments, ScaleWithTiesToEven)
{
    const TScaledSegments four = ScaleSegments(TLEDDrawMode::dmPolygon, 4);
    EXPECT_FALSE(four.lines);
    // Rounding halves upward would give 11 here and 17 for the next point, so these values tell
    // the two rules apart.
    EXPECT_EQ(four.polygons[2][0], (TPoint { 10, 8 })); // 3 x 3.5 = 10.5, 3 x 2.8f = 8.4
    EXPECT_EQ(four.polygons[2][1], (TPoint { 16, 23 })); // 16.5, 23.4
    EXPECT_EQ(four.pointCounts[15], 5);

    const TScaledSegments one = ScaleSegments(TLEDDrawMode::dmPolygon, 1);
    // Polygons asked for at size 1 come back as lines, with `lineFallback` marking that this was
    // not the requested mode. Lines asked for outright, as in `three`, leave it false.
    EXPECT_TRUE(one.lines);
    EXPECT_TRUE(one.lineFallback);
    EXPECT_EQ(one.penWidth, 1);
    EXPECT_EQ(one.ends[14][1], (TPoint { 8, 14 })); // 7.5 rounds to 8

    const TScaledSegments three = ScaleSegments(TLEDDrawMode::dmLine, 3);
    EXPECT_FALSE(three.lineFallback);
    EXPECT_EQ(three.ends[14][1], (TPoint { 22, 42 })); // 22.5 rounds to 22
}

TEST(LedCharacters, PatternsAndBlanks)
{
    EXPECT_EQ(P('0'), 0xCCCC);
    EXPECT_EQ(P('Q'), 0xC49E);
    EXPECT_EQ(P('q'), 0xC49E);
    EXPECT_EQ(P('\\'), 0x2010);
    EXPECT_EQ(P(':'), kColonPattern);
    EXPECT_EQ(P('?'), 0);
    EXPECT_EQ(P(' '), 0);
    EXPECT_EQ(CharPattern(U'\u00e9'), 0);
}

struct CaptionCase {
    const char* name;
    std::string caption;
    int columns, rows;
    Grid shown;
};

class LedCaption : public ::testing::TestWithParam<CaptionCase> { };

TEST_P(LedCaption, Layout)
{
    const CaptionCase& c = GetParam();
    const auto cells = LayoutCaption(c.caption, c.columns, c.rows, 2, TLEDDrawMode::dmPolygon);
    EXPECT_EQ(Shown(cells), c.shown);
    for (const TLedCell& cell : cells)
        EXPECT_LT(cell.Y, 30 * c.rows) << "a cell below the grid";
}

// A point adds 2 and a comma adds 1 to the pattern before it without taking a cell, so "1234."
// still fits a row of four. A point at the start or after another point gets its own cell with
// pattern 2, and one after a colon leaves no trace. A carriage return goes to the next row.
// Characters beyond the last cell are dropped, as 5 and 6 of "123456" are in a 2 x 2 grid.
INSTANTIATE_TEST_SUITE_P(Table, LedCaption,
    ::testing::Values(CaptionCase { "PointJoinsTheDigit", "12.5", 4, 1,
                          { { P('1'), std::uint16_t(P('2') | 2), P('5'), 0 } } },
        CaptionCase { "LeadingPoint", ".5", 2, 1, { { 0x0002, P('5') } } },
        CaptionCase { "PointOnAFullRow", "1234.", 4, 1,
            { { P('1'), P('2'), P('3'), std::uint16_t(P('4') | 2) } } },
        CaptionCase {
            "TwoPoints", "1..2", 4, 1, { { std::uint16_t(P('1') | 2), 0x0002, P('2'), 0 } } },
        CaptionCase { "CarriageReturn", "AB\rC", 2, 2, { { P('A'), P('B') }, { P('C'), 0 } } },
        CaptionCase { "LineFeedIgnored", "1\n,", 2, 1, { { std::uint16_t(P('1') | 1), 0 } } },
        CaptionCase { "LowerCase", "ab", 2, 1, { { P('A'), P('B') } } },
        CaptionCase { "QuestionMark", "?1", 2, 1, { { 0, P('1') } } },
        CaptionCase { "Colon", "1:2", 3, 1, { { P('1'), kColonPattern, P('2') } } },
        CaptionCase { "PointAfterColon", ":.", 2, 1, { { kColonPattern, 0 } } },
        CaptionCase { "ShortCaptionFillsEveryRow", "1", 2, 2, { { P('1'), 0 }, { 0, 0 } } },
        CaptionCase {
            "LongerThanTheGrid", "123456", 2, 2, { { P('1'), P('2') }, { P('3'), P('4') } } }),
    [](const ::testing::TestParamInfo<CaptionCase>& p) { return p.param.name; });

TEST(LedPaint, LitUnlitAndClearSegments)
{
    TLEDLabel led;
    led.SetColumns(2); // 34 x 30, cells at x 2 and 19
    led.SetCaption("8:");
    const QImage image = Painted(led);
    // Top bar of the 8 (segment 1 around (7, 2) of the cell) is lit; its clear point is not
    // drawn at all.
    EXPECT_EQ(image.pixel(2 + 7, 2), Rgb(clLime));
    EXPECT_EQ(image.pixel(2 + 15, 26), Rgb(clBlack));
    // The colon lights its two dots and draws nothing else, not even unlit bars.
    EXPECT_EQ(image.pixel(19 + 7, 11), Rgb(clLime));
    EXPECT_EQ(image.pixel(19 + 7, 17), Rgb(clLime));
    EXPECT_EQ(image.pixel(19 + 7, 2), Rgb(clBlack));

    // The 1 has no top bar, so the pixel that was lit for the 8 now shows the unlit colour, while
    // the point, left undrawn before, is lit.
    led.SetCaption("1.");
    const QImage one = Painted(led);
    EXPECT_EQ(one.pixel(2 + 7, 2), Rgb(RGB(0, 64, 0))); // unlit top bar
    EXPECT_EQ(one.pixel(2 + 15, 26), Rgb(clLime)); // the point

    led.SetUnlitColor(clBlack);
    EXPECT_EQ(Painted(led).pixel(2 + 7, 2), Rgb(clBlack));
}

TEST(LedPaint, SizeTwoBarsAreWholeHexagons)
{
    TLEDLabel led;
    led.SetColumns(1); // the cell at x 2
    led.SetCaption("8");
    const QImage image = Painted(led);
    // Row by row across the top bar, the middle bars and the upper left bar, from x 2 to 15.
    auto row = [&](int y) {
        std::string s;
        for (int x = 2; x < 16; ++x)
            s += image.pixel(x, y) == Rgb(clLime) ? '#' : '.';
        return s;
    };
    EXPECT_EQ(row(1), "...########...");
    EXPECT_EQ(row(2), "..##########..");
    EXPECT_EQ(row(3), "..............") << "no tips above the upright bars";
    EXPECT_EQ(row(4), ".##........##.");
    EXPECT_EQ(row(12), ".##........##.");
    EXPECT_EQ(row(13), "...###..###...");
    EXPECT_EQ(row(14), "..##########..") << "the middle bar is one";
    EXPECT_EQ(row(15), "..............");
}

TEST(LedPaint, SizeOneDrawsThinLines)
{
    TLEDLabel led;
    led.SetSegmentSize(1);
    led.SetColumns(1);
    led.SetCaption("-");
    const QImage image = Painted(led);
    EXPECT_TRUE(led.UsedLineFallback());
    // Segments 7 and 8 run along y 8 from x 2 to 6 of the cell at x 1.
    EXPECT_EQ(image.pixel(1 + 3, 8), Rgb(clLime));
    // The rows above and below y 8 stay unlit, so the line is one pixel thick.
    EXPECT_NE(image.pixel(1 + 3, 9), Rgb(clLime));
    EXPECT_NE(image.pixel(1 + 3, 7), Rgb(clLime));
}

TEST(OffscreenPaint, CopiesTheBitmapOrFallsBackToTheScreen)
{
    QImage screen(10, 10, QImage::Format_RGB32);
    screen.fill(Qt::white);
    // Records the device behind the canvas at each call of `red`. The addresses are only compared,
    // as the off-screen bitmap may be gone by then.
    std::vector<QPaintDevice*> targets;
    auto red = [&](TCanvas& canvas) {
        targets.push_back(canvas.Device());
        canvas.Brush.Color = clRed;
        canvas.FillRect(Rect(0, 0, 10, 10));
    };
    PaintOffscreen(&screen, 10, 10, red);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_NE(targets[0], &screen);
    EXPECT_EQ(screen.pixel(5, 5), qRgb(255, 0, 0));

    targets.clear();
    screen.fill(Qt::white);
    // The first call fails as if no bitmap could be had, and the painter must then be called again
    // with the screen itself. The empty list marks the first call, so the second goes on to `red`.
    PaintOffscreen(&screen, 10, 10, [&](TCanvas& canvas) {
        if (targets.empty()) {
            targets.push_back(canvas.Device());
            throw EOutOfResources("no bitmap");
        }
        red(canvas);
    });
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1], &screen);
    EXPECT_EQ(screen.pixel(5, 5), qRgb(255, 0, 0));

    EXPECT_THROW(PaintOffscreen(&screen, 10, 10,
                     [](TCanvas&) { throw std::runtime_error("not a resource problem"); }),
        std::runtime_error);
}
