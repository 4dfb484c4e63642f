// The device context's blits: pattern blits and the one stretch blit, mirrored one way.
#include "platform/graphics/raster_ops.h"
#include "platform/pictures/device_context.h"

#include <utility>

namespace gdi {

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

void DeviceContext::PatBlt(QRectF logical, std::uint32_t rop)
{
    const PatternPaint blit = PatternBlitMode(rop);
    if (blit.skip)
        return;
    Prepare(false, false);
    // The blit's own raster operation holds, not the drawing mode.
    SetComposition(p_, blit.mode.value_or(QPainter::CompositionMode_SourceOver));
    const QBrush brush = blit.color ? QBrush(*blit.color) : MakeBrush(dc_.brush);
    if (brush.style() == Qt::NoBrush)
        return;
    p_.fillRect(MapRect(logical), brush);
}

void DeviceContext::StretchBlt(
    const QImage& image, QRectF source, QRectF logical, std::uint32_t rop, double opacity)
{
    if (image.isNull())
        return;
    const SourceBlit blit = SourceBlitMode(rop);
    if (blit.skip)
        return;
    if (xf_.type() > QTransform::TxScale) {
        // A turned or sheared page turns the bitmap with the shapes: it is copied in logical
        // units through the same transform.
        const bool flipX = (logical.width() < 0) != (source.width() < 0);
        const bool flipY = (logical.height() < 0) != (source.height() < 0);
        const auto turned
            = ClipBlit(image, source.normalized(), logical.normalized(), flipX, flipY);
        if (!turned)
            return;
        Prepare(false, false);
        SetComposition(p_,
            opacity < 1 || image.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                   : blit.mode);
        p_.setOpacity(opacity);
        p_.setWorldTransform(xf_ * base_);
        p_.drawImage(turned->target, turned->image, turned->source);
        p_.setWorldTransform(base_);
        p_.setOpacity(1);
        return;
    }
    const QPointF a = Map(logical.topLeft()), b = Map(logical.bottomRight());
    // A box turned over on the page or in the source mirrors the copy; both turn it back.
    const bool flipX = (b.x() < a.x()) != (source.width() < 0);
    const bool flipY = (b.y() < a.y()) != (source.height() < 0);
    const auto clipped
        = ClipBlit(image, source.normalized(), QRectF(a, b).normalized(), flipX, flipY);
    if (!clipped)
        return;
    Prepare(false, false);
    // A bitmap with its own transparency, or a blend, composes over what is there.
    SetComposition(p_,
        opacity < 1 || image.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver : blit.mode);
    if (opacity < 1)
        p_.setOpacity(opacity);
    p_.drawImage(clipped->target, clipped->image, clipped->source);
    if (opacity < 1)
        p_.setOpacity(1);
}

} // namespace gdi
