// Bitmaps in metafiles: the old device-dependent ones, DIBs and the raster operations.
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/metafile_player.h"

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

QPainter::CompositionMode MetafilePlayer::BlitMode(std::uint32_t rop, bool& skip) const
{
    skip = false;
    switch (rop) {
    case 0x008800C6:
        return QPainter::RasterOp_SourceAndDestination; // SRCAND
    case 0x00EE0086:
        return QPainter::RasterOp_SourceOrDestination; // SRCPAINT
    case 0x00660046:
        return QPainter::RasterOp_SourceXorDestination; // SRCINVERT
    case 0x00440328:
        return QPainter::RasterOp_SourceAndNotDestination; // SRCERASE
    case 0x00330008:
        return QPainter::RasterOp_NotSource; // NOTSRCCOPY
    case 0x001100A6:
        return QPainter::RasterOp_NotSourceAndNotDestination; // NOTSRCERASE
    case 0x00BB0226:
        return QPainter::RasterOp_NotSourceOrDestination; // MERGEPAINT
    case 0x00AA0029:
        skip = true;
        return QPainter::CompositionMode_SourceOver; // destination
    default:
        return QPainter::CompositionMode_Source; // SRCCOPY and the rest
    }
}

void MetafilePlayer::PatternBlit(const QRectF& box, std::uint32_t rop)
{
    Prepare(false, false);
    QBrush brush = MakeBrush(dc_.brush);
    switch (rop) {
    case 0x00000042:
        brush = Qt::black;
        break; // BLACKNESS
    case 0x00FF0062:
        brush = Qt::white;
        break; // WHITENESS
    case 0x00550009: // DSTINVERT
        SetComposition(QPainter::RasterOp_NotDestination);
        brush = Qt::white;
        break;
    case 0x005A0049:
        SetComposition(QPainter::RasterOp_SourceXorDestination);
        break; // PATINVERT
    case 0x00AA0029:
        return;
    default:
        break; // PATCOPY
    }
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
    bool skip = false;
    const QPainter::CompositionMode mode = BlitMode(rop, skip);
    if (skip)
        return;
    const QPointF a = Map(dx, dy), b = Map(dx + dw, dy + dh);
    QImage source = img;
    const bool flipX = (b.x() < a.x()) != (sw < 0);
    const bool flipY = (b.y() < a.y()) != (sh < 0);
    QRectF src = QRectF(sx, sy, sw, sh).normalized();
    if (src.isEmpty())
        return;
    if (flipX || flipY) {
        source = img.copy(src.toAlignedRect()).mirrored(flipX, flipY);
        src = QRectF(0, 0, source.width(), source.height());
    }
    Prepare(false, false);
    SetComposition(mode);
    p_.drawImage(QRectF(a, b).normalized(), source, src);
}

} // namespace wmf
