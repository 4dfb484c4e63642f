#pragma once
// The ternary raster operations of both metafile players' blits, as painter compositions, and
// the hatches of their brushes.

#include <QColor>
#include <QPainter>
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

// A hatched brush's pattern by its number (0 horizontal ... 5 diagonal cross); past 5, the last.
Qt::BrushStyle HatchStyle(std::int64_t hatch);

} // namespace wmf
