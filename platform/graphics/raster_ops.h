#pragma once
// GDI's raster operations as painter compositions, one table for the canvas and the metafile
// device context, and the hatches of brushes.

#include <QColor>
#include <QPainter>
#include <cstdint>
#include <optional>

namespace gdi {

// The composition a pen or brush draws with under a binary raster operation (R2_*); R2_NOP
// leaves the destination, unknown values copy.
QPainter::CompositionMode Rop2Composition(int rop2);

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

// Whether a ternary raster operation reads its source at all.
bool UsesSource(std::uint32_t rop);

// Raster operations exist only on raster devices; elsewhere (SVG, PDF) a shape is copied.
void SetComposition(QPainter& p, QPainter::CompositionMode mode);

// A hatched brush's pattern by its number (HS_HORIZONTAL ... HS_DIAGCROSS); past it, the last.
Qt::BrushStyle HatchStyle(std::int64_t hatch);

} // namespace gdi
