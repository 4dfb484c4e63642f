#pragma once
// A paint device that hands every drawing on to another painter (Qt's SVG generator, its PDF
// writer) and draws what raster operations make there, which neither can keep. An operation
// with a plain equivalent (all black, all white, the pen's inverse) is drawn as that. For the
// rest the drawing is also kept on two bitmaps, on white and on black, as the PNG of such a
// drawing is made, and a shape drawn under such an operation goes on as the part of them it
// covers, an image of what the PNG shows there; everything else stays what it was.

#include <QImage>
#include <QPaintDevice>
#include <QRect>
#include <QSize>
#include <memory>

class QPainter;
class RasterOpEngine;

class RasterOpDevice : public QPaintDevice {
public:
    // Draws on `target`, active on a device of `size` pixels at 96 per inch. Without
    // `bitmaps` a drawing under an operation that needs them is handed on as it is (its
    // operation lost) and noted.
    RasterOpDevice(QPainter& target, QSize size, bool bitmaps);
    ~RasterOpDevice() override;

    QPaintEngine* paintEngine() const override;
    // Whether anything was drawn under an operation that needs the bitmaps.
    bool NeededBitmaps() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class RasterOpEngine;
    QSize size_;
    std::unique_ptr<RasterOpEngine> engine_;
};

// What the picture drawn on white and on black shows on transparency inside `box`: where
// both agree the pixel is opaque, where they differ by the whole range nothing was drawn,
// and between the two the difference is the pixel's transparency. Where a raster operation
// darkened white more than black (an inversion), the pixel is what the white one shows.
QImage MatteOf(const QImage& onWhite, const QImage& onBlack, QRect box);
