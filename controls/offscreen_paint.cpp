#include "controls/offscreen_paint.h"

#include "platform/pictures/bitmap.h"

#include <QPainter>
#include <cmath>

void PaintOffscreen(
    QPaintDevice* screen, int width, int height, const std::function<void(TCanvas&)>& draw)
{
    // On a scaled screen the face is drawn at the screen's own resolution, not drawn at one
    // pixel a unit and doubled on the way out.
    const qreal ratio = screen->devicePixelRatioF();
    try {
        TBitmap bitmap;
        bitmap.SetSize(int(std::ceil(width * ratio)), int(std::ceil(height * ratio)));
        // QImage reports a failed allocation as a null image, not as an exception.
        if (width > 0 && height > 0 && bitmap.Image().isNull())
            throw EOutOfResources("Out of system resources");
        if (ratio != 1.0)
            bitmap.Canvas().Painter().scale(ratio, ratio);
        draw(bitmap.Canvas());
        bitmap.ReleaseCanvas();
        if (ratio == 1.0) {
            TCanvas canvas(screen);
            canvas.CopyMode = TCopyMode::cmSrcCopy;
            canvas.Draw(0, 0, bitmap);
            return;
        }
        QImage image = bitmap.Image();
        image.setDevicePixelRatio(ratio);
        QPainter painter(screen);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), image);
        return;
    } catch (const EOutOfResources&) {
        // Drawn below, on the screen.
    }
    TCanvas canvas(screen);
    draw(canvas);
}
