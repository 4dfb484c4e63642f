#include "controls/offscreen_paint.h"

#include "platform/pictures/bitmap.h"

void PaintOffscreen(
    QPaintDevice* screen, int width, int height, const std::function<void(TCanvas&)>& draw)
{
    try {
        TBitmap bitmap;
        bitmap.SetSize(width, height);
        // QImage reports a failed allocation as a null image, not as an exception.
        if (width > 0 && height > 0 && bitmap.Image().isNull())
            throw EOutOfResources("Out of system resources");
        draw(bitmap.Canvas());
        bitmap.ReleaseCanvas();
        TCanvas canvas(screen);
        canvas.CopyMode = TCopyMode::cmSrcCopy;
        canvas.Draw(0, 0, bitmap);
        return;
    } catch (const EOutOfResources&) {
        // Drawn below, on the screen.
    }
    TCanvas canvas(screen);
    draw(canvas);
}
