#pragma once
// A backdrop that fills its area with copies of one bitmap laid side by side from the top
// left, like floor tiles; the last row and column are cut. Also home of BlendColor, the
// colour shading the knob and the LED radio button share.

#include "platform/graphics/color.h"
#include "platform/graphics/types.h"
#include "platform/pictures/bitmap.h"

#include <QWidget>
#include <memory>
#include <vector>

// Moves each channel of `color` toward black (percent <= 0) or white (percent > 0) by
// |percent| per cent, truncating; the result is plain RGB. |percent| is taken at most 100.
TColor BlendColor(TColor color, int percent);

// One tile copy: the rectangle (0, 0, Width, Height) of the tile goes to `dest`.
struct TTileCopy {
    TRect dest;
    friend bool operator==(const TTileCopy&, const TTileCopy&) = default;
};

// The copies that tile an area of width x height with a tile of tileWidth x tileHeight, row
// by row, left to right. Sizes are the old 16-bit integers. A tile without area gives none.
std::vector<TTileCopy> TileCopies(
    std::int16_t width, std::int16_t height, std::int16_t tileWidth, std::int16_t tileHeight);

class TTiledBitmap : public QWidget {
public:
    explicit TTiledBitmap(QWidget* owner = nullptr);
    ~TTiledBitmap() override;

    // The tile; changing it through this object repaints the control too.
    TBitmap& Bitmap() { return *FBitmap; }
    // Copies `value` into the tile (the caller keeps its object).
    void SetBitmap(const TBitmap& value);
    void BitmapChange(TGraphic* sender);
    // Opaque (csOpaque) exactly while the tile holds a picture.
    void UpdateControlStyle();
    bool Opaque() const { return testAttribute(Qt::WA_OpaquePaintEvent); }

    QSize sizeHint() const override { return { 50, 50 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<TBitmap> FBitmap;
};
