#pragma once
// The ternary raster operations of both metafile players' blits, as painter compositions.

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

} // namespace wmf
