/*
 * Translates GDI raster operation codes and hatch numbers into Qt composition modes and brush
 * patterns through fixed tables and switches, with a fallback for codes they do not list.
 * SetComposition then puts a mode on a painter, first replacing raster operations that the paint
 * engine lacks, and reports the result to NoteComposition. That marks the thread's innermost
 * CompositionWatch when the painter draws on the watched device.
 */
#include "platform/graphics/raster_ops.h"

#include "platform/graphics/gdi_constants.h"

#include <QPaintEngine>
#include <algorithm>

namespace gdi {

// The unused entry 0 lets the R2 code index the table directly, so 7 (R2_XORPEN) reads the
// exclusive-or entry; the order must follow the enum. The range check keeps other codes from
// reading outside the array.
QPainter::CompositionMode Rop2Composition(int rop2)
{
    // In Qt's names the source is the pen or brush.
    static constexpr QPainter::CompositionMode kRop2[] = {
        QPainter::CompositionMode_SourceOver, // (none)
        QPainter::RasterOp_ClearDestination, // R2_BLACK
        QPainter::RasterOp_NotSourceAndNotDestination, // R2_NOTMERGEPEN
        QPainter::RasterOp_NotSourceAndDestination, // R2_MASKNOTPEN
        QPainter::RasterOp_NotSource, // R2_NOTCOPYPEN
        QPainter::RasterOp_SourceAndNotDestination, // R2_MASKPENNOT
        QPainter::RasterOp_NotDestination, // R2_NOT
        QPainter::RasterOp_SourceXorDestination, // R2_XORPEN
        QPainter::RasterOp_NotSourceOrNotDestination, // R2_NOTMASKPEN
        QPainter::RasterOp_SourceAndDestination, // R2_MASKPEN
        QPainter::RasterOp_NotSourceXorDestination, // R2_NOTXORPEN
        QPainter::CompositionMode_Destination, // R2_NOP
        QPainter::RasterOp_NotSourceOrDestination, // R2_MERGENOTPEN
        QPainter::CompositionMode_SourceOver, // R2_COPYPEN
        QPainter::RasterOp_SourceOrNotDestination, // R2_MERGEPENNOT
        QPainter::RasterOp_SourceOrDestination, // R2_MERGEPEN
        QPainter::RasterOp_SetDestination, // R2_WHITE
    };
    return rop2 >= R2_BLACK && rop2 <= R2_WHITE ? kRop2[rop2]
                                                : QPainter::CompositionMode_SourceOver;
}

SourceBlit SourceBlitMode(std::uint32_t rop)
{
    switch (rop) {
    case SRCAND:
        return { QPainter::RasterOp_SourceAndDestination };
    case SRCPAINT:
        return { QPainter::RasterOp_SourceOrDestination };
    case SRCINVERT:
        return { QPainter::RasterOp_SourceXorDestination };
    case SRCERASE:
        return { QPainter::RasterOp_SourceAndNotDestination };
    case NOTSRCCOPY:
        return { QPainter::RasterOp_NotSource };
    case NOTSRCERASE:
        return { QPainter::RasterOp_NotSourceAndNotDestination };
    case MERGEPAINT:
        return { QPainter::RasterOp_NotSourceOrDestination };
    case DSTCOPY:
        return { QPainter::CompositionMode_SourceOver, true };
    default:
        // Operations that read no source, such as PATCOPY, also land here and come back as a plain
        // copy.
        return { QPainter::CompositionMode_Source }; // SRCCOPY and the rest
    }
}

PatternPaint PatternBlitMode(std::uint32_t rop)
{
    switch (rop) {
    case BLACKNESS:
        return { Qt::black, {}, false };
    case WHITENESS:
        return { Qt::white, {}, false };
    case DSTINVERT:
        // Inverting ignores the colour, but a solid one makes the whole box invert, where a
        // hatched brush would touch only its lines.
        return { Qt::white, QPainter::RasterOp_NotDestination, false };
    case PATINVERT:
        return { {}, QPainter::RasterOp_SourceXorDestination, false };
    case DSTCOPY:
        return { {}, {}, true };
    default:
        return {}; // PATCOPY
    }
}

bool UsesSource(std::uint32_t rop)
{
    // The operation's code is a truth table over pattern, source and destination; it reads
    // the source where the entries for source 0 and source 1 differ.
    const std::uint32_t code = (rop >> 16) & 0xFF;
    // Bit 1 of a table index is the source, so the shift lines up each source-1 entry with its
    // source-0 partner. SRCCOPY (0xCC) gives 0x33 against 0, so it reads the source; PATCOPY
    // (0xF0) gives 0x30 twice, so it does not.
    return ((code >> 2) & 0x33) != (code & 0x33);
}

void SetComposition(QPainter& p, QPainter::CompositionMode mode)
{
    // Relies on Qt numbering its raster operations after all blending modes. The painter must be
    // active, since an inactive one has no engine. Downgrading before the note means a replaced
    // operation is not reported.
    if (mode >= QPainter::RasterOp_SourceOrDestination
        && !p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        mode = QPainter::CompositionMode_SourceOver;
    if (mode != QPainter::CompositionMode_Source)
        NoteComposition(p, mode);
    p.setCompositionMode(mode);
}

namespace {
thread_local CompositionWatch* g_watch = nullptr;
}

CompositionWatch::CompositionWatch(const QPaintDevice& device)
    : device_(device)
    , outer_(g_watch)
{
    // Watches on a thread nest and must end in reverse order; while an inner one lives, the outer
    // is told nothing.
    g_watch = this;
}

CompositionWatch::~CompositionWatch()
{
    g_watch = outer_;
}

// Devices are compared by address. A Source mode passed here directly is noted, unlike one set
// through SetComposition.
void NoteComposition(const QPainter& p, QPainter::CompositionMode mode)
{
    // Nothing drawn (R2_NOP) is the same everywhere.
    if (g_watch == nullptr || mode == QPainter::CompositionMode_SourceOver
        || mode == QPainter::CompositionMode_Destination || p.device() != &g_watch->device_)
        return;
    g_watch->noted_ = true;
}

Qt::BrushStyle HatchStyle(std::int64_t hatch)
{
    // HS_FDIAGONAL runs down from left to right, as Qt's forward diagonal does.
    static constexpr Qt::BrushStyle hatches[] = { Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
        Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern };
    // Clamping in 64 bits keeps every number inside the table: -1 gives horizontal, 9 the diagonal
    // cross.
    return hatches[std::clamp<std::int64_t>(hatch, HS_HORIZONTAL, HS_DIAGCROSS)];
}

} // namespace gdi
