/*
 * Checks a bitmap's size, pixels and change events, often by counting white pixels because newly
 * gained area is white. Drawing through Canvas() stays pending until something such as Image()
 * finishes it, and only then is OnChange raised, so the tests read pixels through Image().
 */
#include "platform/pictures/bitmap.h"

#include <gtest/gtest.h>

namespace {
int WhitePixels(const QImage& image)
{
    int n = 0;
    // The mask drops the alpha byte, so only the colour decides.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    return n;
}
}

TEST(TBitmap, EmptyUntilBothSidesAreSet)
{
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    b.SetWidth(10);
    // A width alone is remembered but gives no picture yet.
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 10);
    b.SetHeight(4);
    EXPECT_FALSE(b.Empty());
    EXPECT_EQ(b.Image().format(), QImage::Format_RGB32);
    EXPECT_EQ(WhitePixels(b.Image()), 40);
}

TEST(TBitmap, EnlargingKeepsThePictureAndAddsWhite)
{
    TBitmap b;
    b.SetSize(2, 2);
    b.Canvas().SetPixel(1, 1, clRed);
    b.SetSize(4, 3);
    const QImage& image = b.Image();
    EXPECT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    // Of 4 x 3 = 12 pixels, all but the red one are white.
    EXPECT_EQ(WhitePixels(image), 11);
}

TEST(TBitmap, OnChangeOnResizeAssignAndDrawing)
{
    TBitmap b;
    int changes = 0;
    b.OnChange = [&](TGraphic*) { ++changes; };
    b.SetSize(3, 3);
    EXPECT_EQ(changes, 1);
    b.SetWidth(3); // no change, no event
    EXPECT_EQ(changes, 1);

    b.Canvas().FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(changes, 1); // raised when the drawing is finished
    (void)b.Image();
    EXPECT_EQ(changes, 2);

    (void)b.Canvas(); // a canvas that drew nothing changes nothing
    b.ReleaseCanvas();
    EXPECT_EQ(changes, 2);

    TBitmap other;
    other.SetSize(5, 1);
    b.Assign(other);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(b.Width(), 5);
}

TEST(TBitmap, RefusesHugeSizesAndKeepsItsPicture)
{
    TBitmap b;
    b.SetSize(8, 8);
    EXPECT_THROW(b.SetSize(kMaxPictureSide + 1, 1), EInvalidGraphic);
    // This is 268435456 pixels, 1 GiB at four bytes each.
    EXPECT_THROW(b.SetSize(16384, 16384), EInvalidGraphic);
    EXPECT_THROW(b.SetWidth(-1), EInvalidGraphic);
    // A refused size must leave the old one untouched.
    EXPECT_EQ(b.Width(), 8);
    EXPECT_EQ(b.Height(), 8);
}

TEST(TBitmap, DrawScalesInTheCanvasCopyMode)
{
    TBitmap tile;
    tile.SetSize(1, 1);
    tile.Canvas().SetPixel(0, 0, clBlack);

    TBitmap target;
    target.SetSize(4, 4);
    target.Canvas().StretchDraw(Rect(0, 0, 2, 2), tile);
    // The mode affects only later draws, so the stretched tile above stays black.
    target.Canvas().CopyMode = TCopyMode::cmNotSrcCopy;
    target.Canvas().Draw(3, 3, tile);
    const QImage& image = target.Image();
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(3, 3) & 0xFFFFFF, 0xFFFFFFu); // inverted black
    // The stretch blackens 4 of 16 pixels; a missing inversion at (3, 3) would leave 11.
    EXPECT_EQ(WhitePixels(image), 12);
}

TEST(TBitmap, DrawnOntoItsOwnCanvas)
{
    TBitmap b;
    b.SetSize(4, 2);
    b.Canvas().SetPixel(0, 0, clBlack);
    // Source and target are the same bitmap, so the pixel just drawn has to be visible to the copy
    // although its canvas is still in use.
    b.Canvas().StretchDraw(Rect(2, 0, 4, 2), b);
    EXPECT_EQ(b.Image().pixel(2, 0) & 0xFFFFFF, 0u);
}
