#pragma once
// The ternary raster operations of both metafile players' blits, as painter compositions, and
// the hatches of their brushes.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <cstdint>
#include <optional>

namespace wmf {

// A blit with a source bitmap: the composition it draws with, or nothing (the destination).
struct SourceBlit {
    QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
    bool skip = false;
};
SourceBlit SourceBlitMode(std::uint32_t rop);

// A blit without a source paints its box: with the brush unless a colour replaces it, in the
// usual composition unless one is named, or not at all.
struct PatternPaint {
    std::optional<QColor> color;
    std::optional<QPainter::CompositionMode> mode;
    bool skip = false;
};
PatternPaint PatternBlitMode(std::uint32_t rop);

// A blit's source box cut to the bitmap it reads, and its target cut with it; the source, when
// mirrored, is a copy of the kept part turned over, so the painter only ever sees a box inside
// its image. Empty when nothing of the box lies on the bitmap.
struct ClippedBlit {
    QImage image;
    QRectF source; // inside image
    QRectF target; // device pixels
};
// `source` is in the bitmap's pixels and `target` in device pixels, both normalised; flipX and
// flipY say whether the copy is mirrored along each axis.
std::optional<ClippedBlit> ClipBlit(
    const QImage& image, QRectF source, QRectF target, bool flipX, bool flipY);

// A hatched brush's pattern by its number (0 horizontal ... 5 diagonal cross); past 5, the last.
Qt::BrushStyle HatchStyle(std::int64_t hatch);

} // namespace wmf
