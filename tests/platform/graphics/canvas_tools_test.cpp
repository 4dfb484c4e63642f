/*
 * Draws two nested rectangles on a small image, changes one pen or brush field between them, and
 * checks a single pixel of the second. The first rectangle puts the old tools to use, so a tool
 * kept from it by mistake would show in the second.
 */
#include "platform/graphics/canvas.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

TColor PixelAt(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// Every field of the pen and the brush takes effect on the next shape, whatever was drawn
// before with the one it replaced.
TEST(TCanvasTools, EachChangeOfPenOrBrushReachesTheNextShape)
{
    struct Case {
        const char* what;
        std::function<void(TCanvas&)> change;
        int x, y;
        TColor expected;
    };
    // The second rectangle covers pixels 2 to 9. (2, 5) lies on its left outline, (5, 5) in its
    // fill, and (3, 5) is fill under a pen of width 1 but outline under width 3. Pen modes act on
    // the fill too: pmNot turns the red below into aqua.
    const std::vector<Case> cases = {
        { "pen colour", [](TCanvas& c) { c.Pen.Color = clRed; }, 2, 5, clRed },
        { "pen style", [](TCanvas& c) { c.Pen.Style = TPenStyle::psClear; }, 2, 5, clLime },
        { "pen width", [](TCanvas& c) { c.Pen.Width = 3; }, 3, 5, clBlack },
        { "pen mode", [](TCanvas& c) { c.Pen.Mode = TPenMode::pmWhite; }, 2, 5, clWhite },
        { "pen mode black", [](TCanvas& c) { c.Pen.Mode = TPenMode::pmBlack; }, 5, 5, clBlack },
        { "pen mode nop", [](TCanvas& c) { c.Pen.Mode = TPenMode::pmNop; }, 5, 5, clRed },
        { "pen mode not", [](TCanvas& c) { c.Pen.Mode = TPenMode::pmNot; }, 5, 5, clAqua },
        { "brush colour", [](TCanvas& c) { c.Brush.Color = clBlue; }, 5, 5, clBlue },
        { "brush style", [](TCanvas& c) { c.Brush.Style = TBrushStyle::bsClear; }, 5, 5, clRed },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QImage image(12, 12, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The canvas is gone before the image's pixels are read.
            TCanvas canvas(&image);
            canvas.Brush.Color = clRed;
            canvas.Rectangle(Rect(0, 0, 12, 12)); // black outline, red inside
            canvas.Brush.Color = clLime;
            k.change(canvas);
            canvas.Rectangle(Rect(2, 2, 10, 10));
        }
        EXPECT_EQ(PixelAt(image, k.x, k.y), k.expected);
    }
}

} // namespace
