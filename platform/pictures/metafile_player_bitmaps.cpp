// Bitmaps in metafiles: the old device-dependent ones and DIBs, copied by the blit records.
#include "platform/graphics/gdi_constants.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/metafile_player.h"

#include <algorithm>

namespace wmf {

// Reads the bitmap header and then its rows, top row first. The result is Indexed8 for a 1-bit
// pattern brush and RGB32 otherwise. Bitmaps other than 1 or 24 bits per pixel fail, which makes a
// blit record be skipped and a pattern brush turn solid.
QImage MetafilePlayer::ReadBitmap16(Reader& r, bool patternBrush) const
{
    r.S16("bitmap");
    const int w = r.S16("bitmap"), h = r.S16("bitmap");
    const int widthBytes = r.S16("bitmap");
    r.U8("bitmap");
    const int bits = r.U8("bitmap");
    // In a pattern brush record 22 more bytes lie between the header and the rows.
    if (patternBrush)
        r.Skip(4 + 18, "bitmap");
    if (w <= 0 || h <= 0 || widthBytes <= 0 || (bits != 1 && bits != 24))
        r.Fail("unsupported bitmap");
    CheckPictureSize(w, h, "metafile bitmap");
    // Keeps the pixel loops inside their row: 10 pixels at 24 bits need 240 bits, so a row must
    // have at least 30 bytes. Padding beyond that is allowed.
    if (std::int64_t(widthBytes) * 8 < std::int64_t(w) * bits)
        r.Fail("bitmap row width is too small");
    const auto data = r.Bytes(std::size_t(widthBytes) * std::size_t(h), "bitmap");
    // A monochrome pattern stays indices 0 and 1 and takes its colours when it fills.
    const bool mask = patternBrush && bits == 1;
    QImage img(w, h, mask ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (mask) {
        img.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = data.data() + std::size_t(widthBytes) * std::size_t(y);
            std::uint8_t* d = img.scanLine(y);
            // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 5.
            for (int x = 0; x < w; ++x)
                d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
        }
        return img;
    }
    // A monochrome bitmap takes the text and background colours of when it is read.
    const QRgb fg = dc_.Color(dc_.State().textColor).rgb();
    const QRgb bg = dc_.Color(dc_.State().bkColor).rgb();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = data.data() + std::size_t(widthBytes) * std::size_t(y);
        QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // A set bit is background and a clear bit is text colour, as in GDI's monochrome to
            // colour copies. The 24-bit pixels are stored blue, green, red.
            if (bits == 1)
                d[x] = ((s[x >> 3] >> (7 - (x & 7))) & 1) ? bg : fg;
            else
                d[x] = qRgb(s[x * 3 + 2], s[x * 3 + 1], s[x * 3]);
        }
    }
    return img;
}

QImage MetafilePlayer::ReadDib(Reader& r, std::uint16_t usage) const
{
    DibOptions options;
    static const std::vector<QRgb> none;
    // Without a selected palette an empty list is passed, so the pointer is set whenever the table
    // holds indices. The list is static because options keeps only its address.
    if (usage == gdi::DIB_PAL_COLORS)
        options.paletteIndices = dc_.PaletteColors() ? dc_.PaletteColors() : &none;
    return DecodeDib(r.Rest(), "metafile bitmap", options).image;
}

// Reads the fields of each record in stored order and draws through dc_. A BitBlt without a bitmap
// has 2 words of operation, 2 of source position, 1 unused and 4 of destination: 9 words or 18
// bytes, matching the high byte 9 of its function number.
void MetafilePlayer::BlitRecord(std::uint16_t fn, Reader& r)
{
    // The blit records without a bitmap are as long as their fields with one word fewer
    // than their function's high byte says.
    const bool noSource = r.Size() == std::size_t(fn >> 8) * 2;
    switch (fn) {
    case META_PATBLT: {
        const std::uint32_t rop = r.U32("PatBlt");
        const double h = r.S16("PatBlt"), w = r.S16("PatBlt"), y = r.S16("PatBlt"),
                     x = r.S16("PatBlt");
        // Built from two corners, so a negative width or height survives as a reversed rectangle.
        dc_.PatBlt(QRectF(QPointF(x, y), QPointF(x + w, y + h)), rop);
        break;
    }
    case META_STRETCHDIB: {
        const std::uint32_t rop = r.U32("StretchDIB");
        const std::uint16_t usage = r.U16("StretchDIB");
        const double sh = r.S16("StretchDIB"), sw = r.S16("StretchDIB"), sy = r.S16("StretchDIB"),
                     sx = r.S16("StretchDIB");
        const double dh = r.S16("StretchDIB"), dw = r.S16("StretchDIB"), dy = r.S16("StretchDIB"),
                     dx = r.S16("StretchDIB");
        // The DIB is whatever follows the fields, so it can be read only after all of them. With
        // an image 100 rows high, sy 10 and sh 20, the source rectangle starts at row 70 from the
        // top.
        const QImage img = ReadDib(r, usage);
        // StretchDIBits counts source rows from the bottom of the picture.
        dc_.StretchBlt(img, QRectF(sx, img.height() - sy - sh, sw, sh),
            QRectF(QPointF(dx, dy), QPointF(dx + dw, dy + dh)), rop);
        break;
    }
    case META_SETDIBTODEV: {
        const std::uint16_t usage = r.U16("SetDIBitsToDevice");
        // The number of scan lines and the first one are passed over; the DIB's own height is used
        // below.
        r.U16("SetDIBitsToDevice");
        r.U16("SetDIBitsToDevice");
        const double sy = r.S16("SetDIBitsToDevice"), sx = r.S16("SetDIBitsToDevice");
        const double h = r.S16("SetDIBitsToDevice"), w = r.S16("SetDIBitsToDevice");
        const double dy = r.S16("SetDIBitsToDevice"), dx = r.S16("SetDIBitsToDevice");
        const QImage img = ReadDib(r, usage);
        dc_.StretchBlt(img, QRectF(sx, img.height() - sy - h, w, h),
            QRectF(QPointF(dx, dy), QPointF(dx + w, dy + h)), gdi::SRCCOPY);
        break;
    }
    case META_DIBSTRETCHBLT:
    case META_STRETCHBLT:
    case META_DIBBITBLT:
    case META_BITBLT: {
        const bool stretch = fn == META_DIBSTRETCHBLT || fn == META_STRETCHBLT;
        const std::uint32_t rop = r.U32("blit");
        double sh = 0, sw = 0;
        if (stretch) {
            sh = r.S16("blit");
            sw = r.S16("blit");
        }
        const double sy = r.S16("blit"), sx = r.S16("blit");
        // The unused word sits between source and destination; left unread, it would be taken for
        // the height and shift the other fields.
        if (noSource)
            r.U16("blit");
        const double dh = r.S16("blit"), dw = r.S16("blit"), dy = r.S16("blit"), dx = r.S16("blit");
        // The plain copies store one size, which serves source and destination alike.
        if (!stretch) {
            sw = dw;
            sh = dh;
        }
        // Without a bitmap only the destination and the operation matter. Otherwise the bitmap
        // comes next in the record, and sy counts from the top here, unlike in the two DIB records
        // above.
        const QRectF dest(QPointF(dx, dy), QPointF(dx + dw, dy + dh));
        if (noSource)
            dc_.PatBlt(dest, rop);
        else if (fn == META_DIBSTRETCHBLT || fn == META_DIBBITBLT)
            dc_.StretchBlt(ReadDib(r, gdi::DIB_RGB_COLORS), QRectF(sx, sy, sw, sh), dest, rop);
        else
            dc_.StretchBlt(ReadBitmap16(r, false), QRectF(sx, sy, sw, sh), dest, rop);
        break;
    }
    default:
        break;
    }
}

} // namespace wmf
