/*
 * Checks how an area is cut into copies of a tile, how colours are blended, and how the control
 * built on tiles paints. The tiling cases compare the list of destination rectangles with expected
 * column widths and row heights and then walk it to prove that the copies join without gaps. The
 * control's tests follow its opaque state as the picture comes and goes and read back painted
 * pixels.
 */
#include "controls/tiled_bitmap.h"

#include <QImage>
#include <gtest/gtest.h>
#include <set>

namespace {

// Takes the widths from the copies along the top edge, or the heights from those along the left
// edge. Equal sizes are kept, so 250 cut by 100 gives 100, 100, 50.
std::vector<int> Distinct(const std::vector<TTileCopy>& copies, bool widths)
{
    std::vector<int> sizes;
    for (const TTileCopy& c : copies) {
        const bool firstOfLine = widths ? c.dest.Top == 0 : c.dest.Left == 0;
        if (firstOfLine)
            sizes.push_back(widths ? c.dest.Width() : c.dest.Height());
    }
    return sizes;
}

struct TilingCase {
    int width, height, tileWidth, tileHeight;
    std::vector<int> columnWidths, rowHeights;
};

class Tiling : public ::testing::TestWithParam<TilingCase> { };

TEST_P(Tiling, CutsOnlyTheLastRowAndColumn)
{
    const TilingCase& c = GetParam();
    const auto copies = TileCopies(std::int16_t(c.width), std::int16_t(c.height),
        std::int16_t(c.tileWidth), std::int16_t(c.tileHeight));
    EXPECT_EQ(Distinct(copies, true), c.columnWidths);
    EXPECT_EQ(Distinct(copies, false), c.rowHeights);
    ASSERT_EQ(copies.size(), c.columnWidths.size() * c.rowHeights.size());
    // Row by row, left to right, edge to edge.
    int x = 0, y = 0;
    // (x, y) is where the next copy must start. With width 250 and tiles of 100 x 40 the lefts are
    // 0, 100 and 200; the right edge 250 then sends x back to 0 and y to 40.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const TRect& d = copies[i].dest;
        EXPECT_EQ(d.Left, x) << "copy " << i;
        EXPECT_EQ(d.Top, y) << "copy " << i;
        x = d.Right;
        if (x >= c.width) {
            x = 0;
            y = d.Bottom;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Tiling,
    ::testing::Values(TilingCase { 250, 90, 100, 40, { 100, 100, 50 }, { 40, 40, 10 } },
        TilingCase { 30, 20, 100, 40, { 30 }, { 20 } }, // tile larger than the area
        TilingCase { 200, 80, 100, 40, { 100, 100 }, { 40, 40 } }, // exact multiple
        TilingCase { 643, 457, 640, 480, { 640, 3 }, { 457 } }));

TEST(Tiling, TileWithoutAreaGivesNoCopies)
{
    // A step of zero would never reach the far edge, so such a tile must give an empty list.
    EXPECT_TRUE(TileCopies(100, 100, 0, 10).empty());
    EXPECT_TRUE(TileCopies(100, 100, 10, 0).empty());
}

TEST(Tiling, CutsCorrectlyNearTheSixteenBitLimit)
{
    // The second tile would end at 20000 + 20000 = 40000, which wraps to -25536 in 16 bits. Its
    // end has to be cut to 32767 before that can happen.
    const auto copies = TileCopies(32767, 10, 20000, 10);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[1].dest, Rect(20000, 0, 32767, 10));
}

TEST(BlendColor, MovesEachChannelTowardBlackOrWhite)
{
    // A positive percentage covers that share of the way to 255, a negative one that share of the
    // way to 0. At 250 percent the red channel would reach 200 + 137 = 337, so it has to be held
    // at 255.
    struct Case {
        TColor in;
        int percent;
        TColor out;
    } cases[] = {
        { RGB(200, 100, 0), -50, RGB(100, 50, 0) },
        { RGB(200, 100, 0), 50, RGB(227, 177, 127) }, // 200 + 55*50/100 = 227 (truncated)
        { RGB(128, 128, 128), -25, RGB(96, 96, 96) }, { RGB(10, 20, 30), 0, RGB(10, 20, 30) },
        { clBtnFace, -50, RGB(96, 96, 96) }, // resolved through the classic scheme first
        { RGB(200, 100, 0), 250, RGB(255, 255, 255) }, // never spills into other channels
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendColor(c.in, c.percent), c.out)
            << std::hex << "in " << c.in << " percent " << std::dec << c.percent;
}

TEST(TiledBitmap, IsOpaqueExactlyWhileItHoldsAPicture)
{
    TTiledBitmap tiled;
    EXPECT_EQ(tiled.size(), QSize(50, 50));
    EXPECT_FALSE(tiled.Opaque());

    TBitmap picture;
    picture.SetSize(8, 8);
    tiled.SetBitmap(picture);
    EXPECT_TRUE(tiled.Opaque());

    TBitmap empty;
    tiled.SetBitmap(empty);
    EXPECT_FALSE(tiled.Opaque());

    // A change through the control's own object counts as well.
    tiled.Bitmap().SetSize(4, 4);
    EXPECT_TRUE(tiled.Opaque());
}

TEST(TiledBitmap, PaintsTheTileRepeatedFromTheTopLeft)
{
    QImage tile(2, 2, QImage::Format_RGB32);
    tile.fill(Qt::blue);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    TTiledBitmap tiled;
    // Five by three pixels cut the 2 x 2 tile at the right and at the bottom. Red belongs wherever
    // x and y are both even.
    tiled.resize(5, 3);
    tiled.Bitmap().Assign(tile);
    const QImage shot = tiled.grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(4, 0), qRgb(255, 0, 0)); // the cut last column starts a tile
    EXPECT_EQ(shot.pixel(3, 1), qRgb(0, 0, 255));
}

}
