/*
 * Translates GDI's raster operation codes and hatch numbers into Qt's composition modes, colours
 * and brush styles. The player asks here before a blit and does the painting itself. The functions
 * keep no state, so they can be called in any order.
 */
#include "platform/pictures/metafile_raster.h"

#include <algorithm>

namespace wmf {

SourceBlit SourceBlitMode(std::uint32_t rop)
{
    switch (rop) {
    case 0x008800C6:
        return { QPainter::RasterOp_SourceAndDestination }; // SRCAND
    case 0x00EE0086:
        return { QPainter::RasterOp_SourceOrDestination }; // SRCPAINT
    case 0x00660046:
        return { QPainter::RasterOp_SourceXorDestination }; // SRCINVERT
    case 0x00440328:
        return { QPainter::RasterOp_SourceAndNotDestination }; // SRCERASE
    case 0x00330008:
        return { QPainter::RasterOp_NotSource }; // NOTSRCCOPY
    case 0x001100A6:
        return { QPainter::RasterOp_NotSourceAndNotDestination }; // NOTSRCERASE
    case 0x00BB0226:
        return { QPainter::RasterOp_NotSourceOrDestination }; // MERGEPAINT
    // This code leaves the target as it is; the flag tells the caller to return before drawing, so
    // the mode beside it has no effect.
    case 0x00AA0029:
        return { QPainter::CompositionMode_SourceOver, true }; // the destination
    // An unlisted code is drawn as a plain copy, not dropped.
    default:
        return { QPainter::CompositionMode_Source }; // SRCCOPY and the rest
    }
}

PatternPaint PatternBlitMode(std::uint32_t rop)
{
    switch (rop) {
    case 0x00000042:
        return { Qt::black, {}, false }; // BLACKNESS
    case 0x00FF0062:
        return { Qt::white, {}, false }; // WHITENESS
    case 0x00550009:
        return { Qt::white, QPainter::RasterOp_NotDestination, false }; // DSTINVERT
    // The colour stays empty, which makes PatternBlit use the selected brush.
    case 0x005A0049:
        return { {}, QPainter::RasterOp_SourceXorDestination, false }; // PATINVERT
    case 0x00AA0029:
        return { {}, {}, true }; // the destination
    default:
        return {}; // PATCOPY
    }
}

Qt::BrushStyle HatchStyle(std::int64_t hatch)
{
    // Hatch 2 runs down from left to right, as Qt's forward diagonal does.
    static constexpr Qt::BrushStyle hatches[] = { Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
        Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern };
    // Clamping keeps the index inside the six entries: -3 gives horizontal lines and 9 gives the
    // diagonal cross.
    return hatches[std::clamp<std::int64_t>(hatch, 0, 5)];
}

} // namespace wmf
