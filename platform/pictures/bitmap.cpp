/*
 * Keeps an off-screen picture as a QImage with a separate size, and hands out a canvas that paints
 * straight into it. The canvas is made on first use and has to be gone before the image is
 * replaced, so resizing and assigning end it first, and Image() ends it before giving the pixels
 * out. Size changes and assignments report a change themselves, while releasing the canvas reports
 * one only if something was drawn.
 */
#include "platform/pictures/bitmap.h"

#include "platform/pictures/bmp_format.h"

#include <string>

namespace {
void bitmap_CheckSize(long long w, long long h)
{
    if (w < 0 || h < 0)
        throw EInvalidGraphic(
            "Invalid bitmap size " + std::to_string(w) + " x " + std::to_string(h));
    // Both limits apply: 16384 x 4096 is exactly the largest pixel count, and 16384 x 4097 is
    // refused although its sides are allowed.
    if (w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels)
        throw EInvalidGraphic("Bitmap too large: " + std::to_string(w) + " x " + std::to_string(h));
}
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap()
{
    // Members are destroyed in reverse order, so scratch_ would go before a canvas that may still
    // paint on it.
    canvas_.reset();
}

bool TBitmap::Empty() const
{
    return width_ == 0 || height_ == 0;
}
int TBitmap::Width() const
{
    return width_;
}
int TBitmap::Height() const
{
    return height_;
}

void TBitmap::SetWidth(int w)
{
    SetSize(w, height_);
}
void TBitmap::SetHeight(int h)
{
    SetSize(width_, h);
}

void TBitmap::SetSize(int w, int h)
{
    if (w == width_ && h == height_)
        return;
    bitmap_CheckSize(w, h);
    EndCanvas();
    Resize(w, h);
    Changed();
}

void TBitmap::Resize(int w, int h)
{
    width_ = w;
    height_ = h;
    // With either side zero the pixels are dropped, and enlarging the bitmap again starts from
    // white.
    if (w == 0 || h == 0) {
        image_ = QImage();
        return;
    }
    QImage grown(w, h, QImage::Format_RGB32);
    grown.fill(Qt::white);
    if (!image_.isNull()) {
        QPainter p(&grown);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, image_);
    }
    image_ = std::move(grown);
}

bool TBitmap::EndCanvas() const
{
    if (!canvas_)
        return false;
    const bool drawn = canvas_->Drawn();
    canvas_.reset();
    return drawn;
}

void TBitmap::ReleaseCanvas()
{
    if (EndCanvas())
        Changed();
}

// The reference holds until the canvas is next ended, by a size change, Assign, ReleaseCanvas or
// Image().
TCanvas& TBitmap::Canvas()
{
    if (!canvas_) {
        if (image_.isNull()) {
            scratch_ = QImage(1, 1, QImage::Format_RGB32);
            canvas_ = std::make_unique<TCanvas>(&scratch_);
        } else {
            canvas_ = std::make_unique<TCanvas>(&image_);
        }
    }
    return *canvas_;
}

const QImage& TBitmap::Image() const
{
    // An image with a painter on it cannot be copied safely; finish the drawing first.
    if (canvas_)
        const_cast<TBitmap*>(this)->ReleaseCanvas();
    return image_;
}

void TBitmap::Assign(const TBitmap& other)
{
    if (&other == this)
        return;
    const QImage& source = other.Image();
    EndCanvas();
    image_ = source;
    width_ = other.width_;
    height_ = other.height_;
    Changed();
}

void TBitmap::Assign(const QImage& image)
{
    bitmap_CheckSize(image.width(), image.height());
    EndCanvas();
    if (image.isNull()) {
        image_ = QImage();
        width_ = height_ = 0;
    } else {
        image_ = image.format() == QImage::Format_RGB32
            ? image
            : image.convertToFormat(QImage::Format_RGB32);
        width_ = image_.width();
        height_ = image_.height();
    }
    Changed();
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const
{
    if (Empty())
        return;
    if (canvas_ && &canvas == canvas_.get()) {
        // Drawn onto its own canvas: copy first, the painter stays on the image.
        const QImage copy = image_.copy();
        canvas.CopyImage(rect, copy, Rect(0, 0, width_, height_));
        return;
    }
    canvas.CopyImage(rect, Image(), Rect(0, 0, width_, height_));
}

void TBitmap::LoadFromFile(const std::string& dosName)
{
    const auto bytes = ReadPictureFile(dosName);
    // Decoding finishes before Assign starts, so a refused file leaves the present picture as it
    // was.
    Assign(DecodeBmp(bytes, dosName));
}

void TBitmap::SaveToFile(const std::string& dosName) const
{
    const auto bytes = EncodeBmp24(Image());
    WritePictureFile(dosName, bytes);
}
