// Bitmaps in metafiles: the old device-dependent ones, DIBs and the raster operations.
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/metafile_player.h"
#include "platform/pictures/metafile_raster.h"

#include <utility>

namespace wmf {

QImage MetafilePlayer::ReadBitmap16(Reader& r, bool patternBrush)
{
    r.S16("bitmap");
    const int w = r.S16("bitmap"), h = r.S16("bitmap");
    const int widthBytes = r.S16("bitmap");
    r.U8("bitmap");
    const int bits = r.U8("bitmap");
    if (patternBrush)
        r.Skip(4 + 18, "bitmap");
    if (w <= 0 || h <= 0 || widthBytes <= 0 || (bits != 1 && bits != 24))
        r.Fail("unsupported bitmap");
    CheckPictureSize(w, h, "metafile bitmap");
    if (std::int64_t(widthBytes) * 8 < std::int64_t(w) * bits)
        r.Fail("bitmap row width is too small");
    const auto data = r.Bytes(std::size_t(widthBytes) * std::size_t(h), "bitmap");
    QImage img(w, h, QImage::Format_RGB32);
    const QRgb fg = Color(dc_.textColor).rgb(), bg = Color(dc_.bkColor).rgb();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = data.data() + std::size_t(widthBytes) * std::size_t(y);
        QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (bits == 1)
                d[x] = ((s[x >> 3] >> (7 - (x & 7))) & 1) ? bg : fg;
            else
                d[x] = qRgb(s[x * 3 + 2], s[x * 3 + 1], s[x * 3]);
        }
    }
    return img;
}

void MetafilePlayer::PatternBlit(const QRectF& box, std::uint32_t rop)
{
    const wmf::PatternPaint blit = PatternBlitMode(rop);
    if (blit.skip)
        return;
    Prepare(false, false);
    if (blit.mode)
        SetComposition(*blit.mode);
    const QBrush brush = blit.color ? QBrush(*blit.color) : MakeBrush(dc_.brush);
    if (brush.style() == Qt::NoBrush)
        return;
    p_.fillRect(box, brush);
}

void MetafilePlayer::Blit(Reader& r, std::uint16_t usage, bool bottomUpSource, double sx, double sy,
    double sw, double sh, double dx, double dy, double dw, double dh, std::uint32_t rop)
{
    DibOptions options;
    std::vector<QRgb> none;
    if (usage == 1)
        options.paletteIndices = dc_.palette ? &dc_.palette->colors : &none;
    const QImage img = DecodeDib(r.Rest(), "metafile bitmap", options).image;
    // StretchDIBits counts source rows from the bottom of the picture.
    if (bottomUpSource)
        sy = img.height() - sy - sh;
    BlitImage(img, sx, sy, sw, sh, dx, dy, dw, dh, rop);
}

void MetafilePlayer::BlitImage(const QImage& img, double sx, double sy, double sw, double sh,
    double dx, double dy, double dw, double dh, std::uint32_t rop)
{
    if (img.isNull())
        return;
    const SourceBlit mode = SourceBlitMode(rop);
    if (mode.skip)
        return;
    const QPointF a = Map(dx, dy), b = Map(dx + dw, dy + dh);
    const bool flipX = (b.x() < a.x()) != (sw < 0);
    const bool flipY = (b.y() < a.y()) != (sh < 0);
    const auto blit = ClipBlit(
        img, QRectF(sx, sy, sw, sh).normalized(), QRectF(a, b).normalized(), flipX, flipY);
    if (!blit)
        return;
    Prepare(false, false);
    SetComposition(mode.mode);
    p_.drawImage(blit->target, blit->image, blit->source);
}

} // namespace wmf
