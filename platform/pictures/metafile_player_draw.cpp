// The records that draw: lines, shapes, arcs, regions, blits and text.
#include "platform/graphics/gdi_geometry.h"
#include "platform/pictures/metafile_player.h"
#include "platform/pictures/symbol_font_map.h"
#include "platform/pictures/wmf_records.h"
#include "platform/text/text.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QRawFont>

namespace wmf {

namespace {
constexpr double kMaxFontPixels = 4096;

// The average character width a requested font width is matched against: the weighted mean
// of the lower-case letters and the space that the older TrueType tables record. Newer faces
// record a plain mean over all their glyphs, which is much wider.
double AverageCharWidth(const QFontMetricsF& fm)
{
    static constexpr int kWeights[26] = { 64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56, 56,
        17, 4, 49, 56, 71, 31, 10, 18, 3, 18, 2 };
    double sum = 166 * fm.horizontalAdvance(QChar(' '));
    for (int i = 0; i < 26; ++i)
        sum += kWeights[i] * fm.horizontalAdvance(QChar('a' + i));
    return sum / 1000;
}
} // namespace

void MetafilePlayer::Draw(std::uint16_t fn, Reader& r)
{
    switch (fn) {
    case META_MOVETO: {
        const double y = r.S16("MoveTo");
        dc_.pos = QPointF(r.S16("MoveTo"), y);
        break;
    }
    case META_LINETO: {
        const double y = r.S16("LineTo");
        const QPointF to(r.S16("LineTo"), y);
        if (!Nop() && !PenNull()) {
            Prepare(false, true);
            p_.drawLine(Map(dc_.pos.x(), dc_.pos.y()), Map(to.x(), to.y()));
        }
        dc_.pos = to;
        break;
    }
    case META_POLYLINE:
    case META_POLYGON: {
        const std::size_t n = r.U16("poly");
        const QPolygonF poly = MapPoints(ReadPoints(r, n));
        if (Nop() || poly.size() < 2)
            break;
        if (fn == META_POLYLINE) {
            Prepare(false, true);
            p_.drawPolyline(poly);
        } else {
            Prepare(true, true);
            p_.drawPolygon(poly, dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
        }
        break;
    }
    case META_POLYPOLYGON: {
        const std::size_t count = r.U16("PolyPolygon");
        r.Need(count * 2, "PolyPolygon");
        std::vector<std::size_t> sizes;
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            sizes.push_back(r.U16("PolyPolygon"));
            total += sizes.back();
        }
        const auto pts = ReadPoints(r, total);
        QPainterPath path;
        path.setFillRule(dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
        std::size_t at = 0;
        for (std::size_t n : sizes) {
            if (n > 0) {
                QPolygonF poly;
                for (std::size_t i = 0; i < n; ++i)
                    poly << Map(pts[at + i].x(), pts[at + i].y());
                poly << poly.front();
                path.addPolygon(poly);
            }
            at += n;
        }
        if (!Nop()) {
            Prepare(true, true);
            p_.drawPath(path);
        }
        break;
    }
    case META_RECTANGLE:
    case META_ELLIPSE: {
        const double b = r.S16("shape"), rt = r.S16("shape"), t = r.S16("shape"),
                     l = r.S16("shape");
        if (Nop())
            break;
        Prepare(true, true);
        const QRectF box = ShapeBox(MapRect(l, t, rt, b));
        if (fn == META_RECTANGLE)
            p_.drawRect(box);
        else
            p_.drawEllipse(box);
        break;
    }
    case META_ROUNDRECT: {
        const double h = r.S16("RoundRect"), w = r.S16("RoundRect");
        const double b = r.S16("RoundRect"), rt = r.S16("RoundRect"), t = r.S16("RoundRect"),
                     l = r.S16("RoundRect");
        if (Nop())
            break;
        Prepare(true, true);
        p_.drawRoundedRect(
            ShapeBox(MapRect(l, t, rt, b)), std::abs(w * sx_) / 2, std::abs(h * sy_) / 2);
        break;
    }
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
        const double ye = r.S16("arc"), xe = r.S16("arc"), ys = r.S16("arc"), xs = r.S16("arc");
        const double b = r.S16("arc"), rt = r.S16("arc"), t = r.S16("arc"), l = r.S16("arc");
        if (Nop())
            break;
        const QRectF box = ShapeBox(MapRect(l, t, rt, b));
        if (box.width() <= 0 || box.height() <= 0)
            break;
        const QPointF c = box.center();
        const double a0 = gdi::RadialAngle(box, Map(xs, ys));
        const double sweep = gdi::CounterClockwiseSweep(a0, gdi::RadialAngle(box, Map(xe, ye)));
        QPainterPath path;
        if (fn == META_PIE) {
            path.moveTo(c);
            path.arcTo(box, a0, sweep);
            path.closeSubpath();
        } else {
            path.arcMoveTo(box, a0);
            path.arcTo(box, a0, sweep);
            if (fn == META_CHORD)
                path.closeSubpath();
        }
        Prepare(fn != META_ARC, true);
        p_.drawPath(path);
        break;
    }
    case META_SETPIXEL: {
        const std::uint32_t color = r.U32("SetPixel");
        const double y = r.S16("SetPixel"), x = r.S16("SetPixel");
        Prepare(false, false);
        const QPointF d = Map(x, y);
        p_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), Color(color));
        break;
    }
    case META_FILLREGION:
    case META_FRAMEREGION:
    case META_PAINTREGION:
    case META_INVERTREGION: {
        const unsigned ri = r.U16("region");
        const WRegion* region
            = ri < objects_.size() ? std::get_if<WRegion>(&objects_[ri]) : nullptr;
        const WBrush* brush = &dc_.brush;
        if (fn == META_FILLREGION || fn == META_FRAMEREGION) {
            const unsigned bi = r.U16("region");
            brush = bi < objects_.size() ? std::get_if<WBrush>(&objects_[bi]) : nullptr;
        }
        if (!region || !brush)
            break;
        const QRegion dev = MapRegion(region->region);
        Prepare(false, false);
        if (fn == META_INVERTREGION) {
            SetComposition(QPainter::RasterOp_NotDestination);
            for (const QRect& rr : dev)
                p_.fillRect(rr, Qt::white);
        } else if (fn == META_FRAMEREGION) {
            QPainterPath path;
            path.addRegion(dev);
            p_.strokePath(path, QPen(MakeBrush(*brush), 1));
        } else {
            for (const QRect& rr : dev)
                p_.fillRect(rr, MakeBrush(*brush));
        }
        break;
    }

    case META_TEXTOUT: {
        const std::size_t n = r.U16("TextOut");
        const auto bytes = r.Bytes(n, "TextOut");
        r.Skip(n & 1, "TextOut");
        const double y = r.S16("TextOut"), x = r.S16("TextOut");
        Text(x, y, bytes, {}, 0, QRectF());
        break;
    }
    case META_EXTTEXTOUT: {
        const double y = r.S16("ExtTextOut"), x = r.S16("ExtTextOut");
        const std::size_t n = r.U16("ExtTextOut");
        const std::uint16_t options = r.U16("ExtTextOut");
        QRectF box;
        if (options & 0x0006) { // ETO_OPAQUE | ETO_CLIPPED
            const double l = r.S16("ExtTextOut"), t = r.S16("ExtTextOut");
            const double rt = r.S16("ExtTextOut"), b = r.S16("ExtTextOut");
            box = MapRect(l, t, rt, b);
        }
        const auto bytes = r.Bytes(n, "ExtTextOut");
        r.SkipUpTo(n & 1);
        std::vector<double> dx;
        if (r.Remaining() >= n * 2)
            for (std::size_t i = 0; i < n; ++i)
                dx.push_back(r.S16("ExtTextOut"));
        Text(x, y, bytes, dx, options, box);
        break;
    }

    case META_PATBLT: {
        const std::uint32_t rop = r.U32("PatBlt");
        const double h = r.S16("PatBlt"), w = r.S16("PatBlt"), y = r.S16("PatBlt"),
                     x = r.S16("PatBlt");
        PatternBlit(MapRect(x, y, x + w, y + h), rop);
        break;
    }
    case META_STRETCHDIB: {
        const std::uint32_t rop = r.U32("StretchDIB");
        const std::uint16_t usage = r.U16("StretchDIB");
        const double sh = r.S16("StretchDIB"), sw = r.S16("StretchDIB"), sy = r.S16("StretchDIB"),
                     sx = r.S16("StretchDIB");
        const double dh = r.S16("StretchDIB"), dw = r.S16("StretchDIB"), dy = r.S16("StretchDIB"),
                     dx = r.S16("StretchDIB");
        Blit(r, usage, true, sx, sy, sw, sh, dx, dy, dw, dh, rop);
        break;
    }
    case META_SETDIBTODEV: {
        const std::uint16_t usage = r.U16("SetDIBitsToDevice");
        r.U16("SetDIBitsToDevice");
        r.U16("SetDIBitsToDevice");
        const double sy = r.S16("SetDIBitsToDevice"), sx = r.S16("SetDIBitsToDevice");
        const double h = r.S16("SetDIBitsToDevice"), w = r.S16("SetDIBitsToDevice");
        const double dy = r.S16("SetDIBitsToDevice"), dx = r.S16("SetDIBitsToDevice");
        Blit(r, usage, true, sx, sy, w, h, dx, dy, w, h, 0x00CC0020);
        break;
    }
    case META_DIBSTRETCHBLT:
    case META_STRETCHBLT: {
        const bool noSource = r.Size() == std::size_t((fn >> 8) + 3 - 3) * 2;
        const std::uint32_t rop = r.U32("StretchBlt");
        const double sh = r.S16("StretchBlt"), sw = r.S16("StretchBlt"), sy = r.S16("StretchBlt"),
                     sx = r.S16("StretchBlt");
        if (noSource)
            r.U16("StretchBlt");
        const double dh = r.S16("StretchBlt"), dw = r.S16("StretchBlt"), dy = r.S16("StretchBlt"),
                     dx = r.S16("StretchBlt");
        if (noSource)
            PatternBlit(MapRect(dx, dy, dx + dw, dy + dh), rop);
        else if (fn == META_DIBSTRETCHBLT)
            Blit(r, 0, false, sx, sy, sw, sh, dx, dy, dw, dh, rop);
        else
            BlitImage(ReadBitmap16(r, false), sx, sy, sw, sh, dx, dy, dw, dh, rop);
        break;
    }
    case META_DIBBITBLT:
    case META_BITBLT: {
        const bool noSource = r.Size() == std::size_t((fn >> 8) + 3 - 3) * 2;
        const std::uint32_t rop = r.U32("BitBlt");
        const double sy = r.S16("BitBlt"), sx = r.S16("BitBlt");
        if (noSource)
            r.U16("BitBlt");
        const double h = r.S16("BitBlt"), w = r.S16("BitBlt"), dy = r.S16("BitBlt"),
                     dx = r.S16("BitBlt");
        if (noSource)
            PatternBlit(MapRect(dx, dy, dx + w, dy + h), rop);
        else if (fn == META_DIBBITBLT)
            Blit(r, 0, false, sx, sy, w, h, dx, dy, w, h, rop);
        else
            BlitImage(ReadBitmap16(r, false), sx, sy, w, h, dx, dy, w, h, rop);
        break;
    }
    default:
        break; // records without a drawing meaning here, and unknown ones
    }
}

void MetafilePlayer::Text(double x, double y, std::span<const std::uint8_t> bytes,
    const std::vector<double>& dx, std::uint16_t options, const QRectF& box)
{
    const WFont& f = dc_.font;
    const bool symbol = f.charset == 2;
    QFont font;
    // A Symbol face (or its metric clone) takes the codes as they are and draws its own
    // Greek, brackets and operators; without one the codes become Unicode in a serif face.
    bool symbolFace = false;
    if (symbol) {
        font.setFamily("Symbol");
        if (!symbolFace_) {
            // Symbol-encoded: its letters are Greek, so it holds 'a' but not alpha.
            const QRawFont raw = QRawFont::fromFont(font);
            symbolFace_ = QFontInfo(font).family().contains("Symbol", Qt::CaseInsensitive)
                && raw.supportsCharacter(QChar('a')) && !raw.supportsCharacter(QChar(0x03B1));
        }
        symbolFace = *symbolFace_;
        if (!symbolFace)
            font.setFamilies({ "DejaVu Serif", "DejaVu Sans" });
    } else if (!f.face.empty()) {
        font.setFamily(QString::fromStdString(Windows1252ToUtf8(f.face)));
    }
    const std::string_view chars(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const QString text = symbolFace ? QString::fromLatin1(chars.data(), qsizetype(chars.size()))
        : symbol                    ? SymbolToUnicode(bytes)
                                    : QString::fromStdString(Windows1252ToUtf8(chars));
    switch (f.pitchAndFamily & 0xF0) {
    case 0x10:
        font.setStyleHint(QFont::Serif);
        break;
    case 0x20:
        font.setStyleHint(QFont::SansSerif);
        break;
    case 0x30:
        font.setStyleHint(QFont::Monospace);
        break;
    case 0x40:
        font.setStyleHint(QFont::Cursive);
        break;
    case 0x50:
        font.setStyleHint(QFont::Decorative);
        break;
    default:
        break;
    }
    double pixels = f.height == 0 ? 16 : std::abs(f.height * sy_);
    pixels = std::clamp(pixels, 1.0, kMaxFontPixels);
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    if (f.height > 0) {
        // A positive height is the cell height: shrink to the character height.
        const double cell = QFontMetricsF(font).height();
        if (cell > 0)
            font.setPixelSize(std::max(1, int(std::lround(pixels * pixels / cell))));
    }
    font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setStyleStrategy(QFont::NoAntialias);
    if (f.width != 0) {
        // The width asks for an average character width: narrow or widen the face to it, or
        // tall brackets drawn at their natural width run into the characters beside them.
        const double natural = AverageCharWidth(QFontMetricsF(font));
        const double wanted = std::abs(f.width * sx_);
        if (natural > 0 && wanted > 0)
            font.setStretch(std::clamp(int(std::lround(100 * wanted / natural)), 1, 4000));
    }
    const QFontMetricsF fm(font);

    const bool updateCp = dc_.textAlign & 1;
    const QPointF ref = updateCp ? Map(dc_.pos.x(), dc_.pos.y()) : Map(x, y);
    std::vector<double> advances;
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const double a = i < qsizetype(dx.size())
            ? std::abs(dx[std::size_t(i)] * sx_)
            : fm.horizontalAdvance(text[i]) + MapLen(dc_.charExtra);
        advances.push_back(a);
        width += a;
    }
    double left = 0;
    switch (dc_.textAlign & 6) {
    case 2:
        left = -width;
        break; // TA_RIGHT
    case 6:
        left = -width / 2;
        break; // TA_CENTER
    default:
        break;
    }
    double baseline = fm.ascent(); // TA_TOP
    switch (dc_.textAlign & 24) {
    case 8:
        baseline = -fm.descent();
        break; // TA_BOTTOM
    case 24:
        baseline = 0;
        break; // TA_BASELINE
    default:
        break;
    }

    Prepare(false, false);
    if (options & 2) // ETO_OPAQUE
        p_.fillRect(box, Color(dc_.bkColor));
    if (options & 4) { // ETO_CLIPPED
        p_.setClipRect(box, Qt::IntersectClip);
        clipApplied_ = false;
    }
    p_.translate(ref);
    if (f.escapement != 0)
        p_.rotate(-f.escapement / 10.0);
    if (dc_.bkMode == 2 && !(options & 2))
        p_.fillRect(QRectF(left, baseline - fm.ascent(), width, fm.height()), Color(dc_.bkColor));
    p_.setFont(font);
    p_.setPen(Color(dc_.textColor));
    if (dx.empty() && dc_.charExtra == 0) {
        p_.drawText(QPointF(left, baseline), text);
    } else {
        double at = left;
        for (qsizetype i = 0; i < text.size(); ++i) {
            p_.drawText(QPointF(at, baseline), QString(text[i]));
            at += advances[std::size_t(i)];
        }
    }
    if (updateCp && sx_ != 0) {
        const double sign = sx_ < 0 ? -1 : 1;
        dc_.pos.rx() += sign * width / std::abs(sx_);
    }
}

} // namespace wmf
