#pragma once
// A device-dependent bitmap: an off-screen image of screen depth (24 bits), white when
// created or enlarged, with its own canvas, read from and written to BMP files.

#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"

#include <QImage>
#include <memory>

// Largest picture any reader or SetWidth accepts.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr long long kMaxPicturePixels = 64LL * 1024 * 1024;

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    void SetWidth(int w); // keeps the picture, new area white; raises OnChange
    void SetHeight(int h);
    void SetSize(int w, int h);
    void Draw(TCanvas& canvas, const TRect& rect) const override;

    // Every classic Windows BMP (core and info headers, 1-32 bits, RLE4/8, bit fields).
    void LoadFromFile(const std::string& dosName) override;
    // A BITMAPINFOHEADER file of 24 bits per pixel, written atomically.
    void SaveToFile(const std::string& dosName) const override;

    void Assign(const TBitmap& other); // copies the picture; raises OnChange
    void Assign(const QImage& image);
    // The canvas on the bitmap; drawing on it raises OnChange when the canvas is released
    // (ReleaseCanvas, or the next Assign/Set call).
    TCanvas& Canvas();
    void ReleaseCanvas();
    const QImage& Image() const; // Format_RGB32

private:
    // Ends painting; true when the canvas had drawn something.
    bool EndCanvas() const;
    void Resize(int w, int h);

    QImage image_; // null while empty
    int width_ = 0; // kept apart from image_: a bitmap may be 10 x 0
    int height_ = 0;
    mutable std::unique_ptr<TCanvas> canvas_;
    QImage scratch_; // what the canvas of an empty bitmap paints on (nothing is kept)
};
