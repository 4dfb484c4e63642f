// Bitmaps in enhanced metafiles: DIBs with their raster operations, blends and pattern brushes.
#include "platform/graphics/gdi_constants.h"
#include "platform/graphics/raster_ops.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/emf_player.h"

#include <optional>

namespace emf {

namespace {

struct BlitFields {
    double dx = 0, dy = 0, dw = 0, dh = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    std::uint32_t rop = gdi::SRCCOPY, usage = 0, offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
};

// The fields of the blit records, which each lay out in their own order.
BlitFields ReadBlitFields(std::uint32_t type, Reader& r)
{
    r.Skip(16, "bounds");
    BlitFields f;
    const auto s32 = [&r] { return double(r.S32("blit")); };
    const auto u32 = [&r] { return r.U32("blit"); };
    switch (type) {
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS: {
        f.dx = s32();
        f.dy = s32();
        f.sx = s32();
        f.sy = s32();
        f.sw = s32();
        f.sh = s32();
        f.offBmi = u32();
        f.cbBmi = u32();
        f.offBits = u32();
        f.cbBits = u32();
        f.usage = u32();
        if (type == EMR_STRETCHDIBITS) {
            f.rop = u32();
            f.dw = s32();
            f.dh = s32();
        } else {
            f.dw = f.sw;
            f.dh = f.sh;
        }
        break;
    }
    case EMR_PLGBLT: {
        // Drawn into the box of its parallelogram's first three corners.
        const double x0 = s32(), y0 = s32(), x1 = s32(), y1 = s32(), x2 = s32(), y2 = s32();
        f.dx = x0;
        f.dy = y0;
        f.dw = x1 - x0;
        f.dh = y2 - y0;
        (void)x2;
        (void)y1;
        f.sx = s32();
        f.sy = s32();
        f.sw = s32();
        f.sh = s32();
        r.Skip(24 + 4, "PlgBlt"); // source transform and colour
        f.usage = u32();
        f.offBmi = u32();
        f.cbBmi = u32();
        f.offBits = u32();
        f.cbBits = u32();
        break;
    }
    default: { // BitBlt, StretchBlt, MaskBlt, AlphaBlend, TransparentBlt
        f.dx = s32();
        f.dy = s32();
        f.dw = s32();
        f.dh = s32();
        f.rop = u32();
        f.sx = s32();
        f.sy = s32();
        r.Skip(24 + 4, "blit"); // source transform and colour
        f.usage = u32();
        f.offBmi = u32();
        f.cbBmi = u32();
        f.offBits = u32();
        f.cbBits = u32();
        f.sw = f.dw;
        f.sh = f.dh;
        if (type != EMR_BITBLT && type != EMR_MASKBLT) {
            f.sw = s32();
            f.sh = s32();
        }
        break;
    }
    }
    return f;
}

// A record's bitmap header and bits joined as a packed DIB (they may lie anywhere in it);
// nothing when either runs outside the record.
std::optional<std::vector<std::uint8_t>> PackedDib(const Reader& r, std::uint32_t offBmi,
    std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits)
{
    if (cbBmi == 0 || !binary::FitsIn(r.Size(), offBmi, cbBmi)
        || !binary::FitsIn(r.Size(), offBits, cbBits))
        return std::nullopt;
    std::vector<std::uint8_t> dib(r.Data().begin() + offBmi, r.Data().begin() + offBmi + cbBmi);
    dib.insert(dib.end(), r.Data().begin() + offBits, r.Data().begin() + offBits + cbBits);
    return dib;
}

} // namespace

QImage EnhMetafilePlayer::ReadDib(Reader& r, std::uint32_t usage, std::uint32_t offBmi,
    std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits, bool alpha) const
{
    const auto dib = PackedDib(r, offBmi, cbBmi, offBits, cbBits);
    if (!dib)
        return {};
    DibOptions options;
    options.useAlpha = alpha;
    static const std::vector<QRgb> none;
    if (usage == gdi::DIB_PAL_COLORS)
        options.paletteIndices = dc_.PaletteColors() ? dc_.PaletteColors() : &none;
    return DecodeDib(*dib, "metafile bitmap", options, cbBmi).image;
}

gdi::Brush EnhMetafilePlayer::PatternBrush(std::uint32_t type, Reader& r) const
{
    const std::uint32_t usage = r.U32("pattern brush");
    const std::uint32_t offBmi = r.U32("pattern brush"), cbBmi = r.U32("pattern brush");
    const std::uint32_t offBits = r.U32("pattern brush"), cbBits = r.U32("pattern brush");
    gdi::Brush brush;
    brush.style = type == EMR_CREATEMONOBRUSH ? gdi::BS_PATTERN : gdi::BS_DIBPATTERNPT;
    try {
        if (type == EMR_CREATEMONOBRUSH) {
            // Made from a monochrome bitmap: its 0 bits take the text colour and its 1 bits
            // the background colour of each fill, whatever the recorded table holds.
            if (const auto dib = PackedDib(r, offBmi, cbBmi, offBits, cbBits)) {
                brush.pattern = gdi::MonochromePattern(*dib, cbBmi);
                brush.monochrome = true;
            }
        } else {
            brush.pattern = ReadDib(r, usage, offBmi, cbBmi, offBits, cbBits, false);
        }
    } catch (const EInvalidGraphic&) {
    }
    if (brush.pattern.isNull())
        brush.style = gdi::BS_SOLID; // still takes its slot, drawn solid
    return brush;
}

void EnhMetafilePlayer::BlitRecord(std::uint32_t type, Reader& r)
{
    BlitFields f = ReadBlitFields(type, r);
    const QRectF dest(f.dx, f.dy, f.dw, f.dh);
    const bool blend = type == EMR_ALPHABLEND;
    if (f.cbBmi == 0) {
        if (type == EMR_BITBLT || type == EMR_STRETCHBLT || !gdi::UsesSource(f.rop))
            dc_.PatBlt(dest, f.rop);
        return;
    }
    // AlphaBlend's bitmap has premultiplied alpha when its format says so.
    const bool sourceAlpha = blend && ((f.rop >> 24) & 0xFF) == 1;
    QImage img = ReadDib(r, f.usage, f.offBmi, f.cbBmi, f.offBits, f.cbBits, sourceAlpha);
    if (img.isNull())
        return;
    if (sourceAlpha)
        img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    // The DIB records count source rows from the bottom of a bottom-up bitmap.
    if ((type == EMR_STRETCHDIBITS || type == EMR_SETDIBITSTODEVICE) && f.cbBmi >= 12) {
        Reader h(r.Data(), r.Name());
        h.Seek(f.offBmi + 8, "bitmap header");
        if (h.S32("bitmap header") > 0)
            f.sy = img.height() - f.sy - f.sh;
    }
    if (type == EMR_TRANSPARENTBLT) {
        img = img.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = dc_.Color(f.rop).rgb() | 0xFF000000u;
        for (int y = 0; y < img.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((line[x] | 0xFF000000u) == key)
                    line[x] = 0;
        }
        f.rop = gdi::SRCCOPY;
    }
    const double opacity = blend ? ((f.rop >> 16) & 0xFF) / 255.0 : 1.0;
    dc_.StretchBlt(
        img, QRectF(f.sx, f.sy, f.sw, f.sh), dest, blend ? gdi::SRCCOPY : f.rop, opacity);
}

} // namespace emf
