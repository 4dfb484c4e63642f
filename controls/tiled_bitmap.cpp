/*
 * Fills a widget with copies of one bitmap, and shades colours for other controls. TileCopies
 * works out the target rectangles without drawing, and paintEvent copies those that touch the area
 * to be repainted. The bitmap reports changes through OnChange to BitmapChange, which schedules a
 * repaint and updates the opaque attribute.
 */
#include "controls/tiled_bitmap.h"

#include "platform/graphics/canvas.h"

#include <QPaintEvent>
#include <algorithm>
#include <cstdlib>

TColor BlendColor(TColor color, int percent)
{
    // Beyond 100 per cent the old 16-bit product wrapped and spilled into the next channel.
    percent = std::clamp(percent, -100, 100);
    const TColor rgb = ColorToRGB(color);
    const std::int16_t target = percent > 0 ? 255 : 0;
    const std::int16_t amount = std::int16_t(std::abs(percent));
    auto blend = [&](int channel) {
        // The product is at most 100 * 255 = 25500, which fits 16 bits. Channel 128 at -25 per
        // cent gives -3200 / 100 = -32, so 96.
        const std::int16_t c = std::int16_t(channel);
        // C++ division truncates toward zero, as the old div did.
        return int(std::int16_t(c + std::int16_t(amount * (target - c)) / 100));
    };
    return RGB(blend(GetRValue(rgb)), blend(GetGValue(rgb)), blend(GetBValue(rgb)));
}

std::vector<TTileCopy> TileCopies(
    std::int16_t width, std::int16_t height, std::int16_t tileWidth, std::int16_t tileHeight)
{
    std::vector<TTileCopy> copies;
    if (tileWidth <= 0 || tileHeight <= 0 || width < 0 || height < 0)
        return copies;
    // Sums are taken in int so that a tile near the 16-bit limit still cuts correctly.
    int rows = height / tileHeight;
    // A remainder needs one more, cut row; a height of 0 still gets one, with an empty rectangle.
    // Columns work alike: width 100 with tiles of 30 gives four, the last 10 wide.
    if (height % tileHeight > 0 || rows == 0)
        ++rows;
    int columns = width / tileWidth;
    if (width % tileWidth > 0 || columns == 0)
        ++columns;
    copies.reserve(std::size_t(rows) * std::size_t(columns));
    for (int i = 1; i <= rows; ++i) {
        const int y = (i - 1) * tileHeight;
        const int h = y + tileHeight > height ? height - y : tileHeight;
        for (int j = 1; j <= columns; ++j) {
            const int x = (j - 1) * tileWidth;
            const int w = x + tileWidth > width ? width - x : tileWidth;
            copies.push_back({ Rect(x, y, x + w, y + h) });
        }
    }
    return copies;
}

TTiledBitmap::TTiledBitmap(QWidget* owner)
    : QWidget(owner)
    , FBitmap(std::make_unique<TBitmap>())
{
    resize(50, 50);
    FBitmap->OnChange = [this](TGraphic* sender) { BitmapChange(sender); };
    UpdateControlStyle();
}

TTiledBitmap::~TTiledBitmap()
{
    // The bitmap outlives this body, so it is unhooked first and cannot call back into a widget
    // being destroyed.
    FBitmap->OnChange = nullptr;
}

void TTiledBitmap::SetBitmap(const TBitmap& value)
{
    FBitmap->Assign(value);
    UpdateControlStyle();
}

void TTiledBitmap::BitmapChange(TGraphic*)
{
    update();
    UpdateControlStyle();
}

void TTiledBitmap::UpdateControlStyle()
{
    // Without a picture paintEvent draws nothing, so Qt must then clear the background itself.
    setAttribute(Qt::WA_OpaquePaintEvent, !FBitmap->Empty());
}

void TTiledBitmap::paintEvent(QPaintEvent* event)
{
    if (FBitmap->Empty())
        return;
    const QImage& tile = FBitmap->Image();
    const auto clip = std::int16_t(std::clamp(width(), 0, 32767));
    const auto cliph = std::int16_t(std::clamp(height(), 0, 32767));
    TCanvas canvas(this);
    for (const TTileCopy& copy :
        TileCopies(clip, cliph, std::int16_t(FBitmap->Width()), std::int16_t(FBitmap->Height()))) {
        if (!event->rect().intersects(copy.dest.ToQRect()))
            continue;
        // The source is as large as the target, so edge tiles are cut and not squeezed.
        canvas.CopyImage(copy.dest, tile, Rect(0, 0, copy.dest.Width(), copy.dest.Height()));
    }
}
