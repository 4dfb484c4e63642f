#include "platform/pictures/metafile_raster.h"

#include <algorithm>
#include <utility>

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

std::optional<ClippedBlit> ClipBlit(
    const QImage& image, QRectF source, QRectF target, bool flipX, bool flipY)
{
    if (image.isNull() || source.isEmpty() || target.isEmpty())
        return std::nullopt;
    // Only the part of the source box the bitmap has is copied: a box reaching outside it
    // would have the painter read past the image, and a box far larger than it would be
    // allocated whole. The target shrinks to where that part lands, counted from the other
    // side on a mirrored axis.
    const QRectF kept = source.intersected(QRectF(image.rect()));
    if (kept.isEmpty())
        return std::nullopt;
    const double kx = target.width() / source.width(), ky = target.height() / source.height();
    double left = (kept.left() - source.left()) * kx, right = (source.right() - kept.right()) * kx;
    double top = (kept.top() - source.top()) * ky, bottom = (source.bottom() - kept.bottom()) * ky;
    if (flipX)
        std::swap(left, right);
    if (flipY)
        std::swap(top, bottom);
    target.adjust(left, top, -right, -bottom);
    if (target.isEmpty())
        return std::nullopt;
    if (!flipX && !flipY)
        return ClippedBlit { image, kept, target };
    QImage mirrored = image.copy(kept.toAlignedRect()).mirrored(flipX, flipY);
    const QRectF all(0, 0, mirrored.width(), mirrored.height());
    return ClippedBlit { std::move(mirrored), all, target };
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
