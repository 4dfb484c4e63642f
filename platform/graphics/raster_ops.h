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
// A copy (Source) comes here only for bitmaps without transparency, which cover what is under
// them on any background; the blits compose the others.
void SetComposition(QPainter& p, QPainter::CompositionMode mode);

// A picture drawn on transparency shows what it shows on an opaque background only while
// everything composes over what is there. A watch over a device notes any drawing on it that
// reads or replaces what is under it (a raster operation, a copy of colours with their
// transparency), so its drawer can draw on opaque backgrounds instead. One watch at a time a
// thread, on the thread that draws.
class CompositionWatch {
public:
    explicit CompositionWatch(const QPaintDevice& device);
    ~CompositionWatch();
    CompositionWatch(const CompositionWatch&) = delete;
    CompositionWatch& operator=(const CompositionWatch&) = delete;

    bool Noted() const { return noted_; }

private:
    friend void NoteComposition(const QPainter& p, QPainter::CompositionMode mode);
    const QPaintDevice& device_;
    CompositionWatch* outer_;
    bool noted_ = false;
};

// Tells a watch over `p`'s device that it draws with `mode`; SetComposition does, and so must
// code that sets a mode on a picture's painter itself.
void NoteComposition(const QPainter& p, QPainter::CompositionMode mode);

// A hatched brush's pattern by its number (HS_HORIZONTAL ... HS_DIAGCROSS); past it, the last.
Qt::BrushStyle HatchStyle(std::int64_t hatch);

} // namespace gdi
