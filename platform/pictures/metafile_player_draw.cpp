// The records that draw: lines, shapes, arcs, regions, blits and text.
#include "platform/graphics/gdi_geometry.h"
#include "platform/pictures/metafile_player.h"
#include "platform/pictures/metafile_text.h"
#include "platform/pictures/wmf_records.h"
#include "platform/text/text.h"

#include <QPainterPath>

namespace wmf {

// Plays one drawing record against the current state; of that state it moves just the current
// position. Parameters are stored in the reverse order of the GDI call, y before x and bottom
// before left, so the order of the reads is part of the format. Keep them in separate
// declarations, because C++ doesn't fix the order in which function arguments are evaluated.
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
        // The position moves even when nothing was drawn, since the next LineTo starts from it.
        dc_.pos = to;
        break;
    }
    case META_POLYLINE:
    case META_POLYGON: {
        // The points are consumed before the test for R2_NOP. Fewer than two points draw nothing.
        // A polyline stays open and unfilled, while drawPolygon closes and fills its shape.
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
        // The counts of all polygons come first, then all points in one run. With counts 3 and 4,
        // seven points are read and the second polygon starts at index 3.
        r.Need(count * 2, "PolyPolygon");
        std::vector<std::size_t> sizes;
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            sizes.push_back(r.U16("PolyPolygon"));
            total += sizes.back();
        }
        const auto pts = ReadPoints(r, total);
        QPainterPath path;
        // All polygons share one path so that the fill rule works across them: in alternate mode a
        // ring inside another cuts a hole, which separate draws would paint over.
        path.setFillRule(dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
        std::size_t at = 0;
        for (std::size_t n : sizes) {
            // An empty polygon has no front point to close with, so it is passed over. For the
            // others the first point is repeated, because addPolygon leaves the outline open.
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
        // The record gives the full width and height of the corner ellipse, while Qt wants radii:
        // a width of 20 at a scale of 0.5 gives 5.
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
        // A box without area has no ellipse to measure angles on.
        if (box.width() <= 0 || box.height() <= 0)
            break;
        const QPointF c = box.center();
        // The start and end points give directions from the centre and needn't lie on the ellipse.
        // The sweep is positive for counter-clockwise, as arcTo expects.
        const double a0 = gdi::RadialAngle(box, Map(xs, ys));
        const double sweep = gdi::CounterClockwiseSweep(a0, gdi::RadialAngle(box, Map(xe, ye)));
        QPainterPath path;
        // Starting a pie at the centre makes arcTo draw the first radius, and closing the path
        // draws the second. The others start on the ellipse itself with arcMoveTo, or a stray line
        // would lead to the arc.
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
        // An arc is stroked without a fill, since Qt would fill the open path as if it were
        // closed.
        Prepare(fn != META_ARC, true);
        p_.drawPath(path);
        break;
    }
    case META_SETPIXEL: {
        const std::uint32_t color = r.U32("SetPixel");
        const double y = r.S16("SetPixel"), x = r.S16("SetPixel");
        Prepare(false, false);
        const QPointF d = Map(x, y);
        // Paints one device unit at the mapped point whatever the scale, in the record's own
        // colour and not the pen's.
        p_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), Color(color));
        break;
    }
    case META_FILLREGION:
    case META_FRAMEREGION:
    case META_PAINTREGION:
    case META_INVERTREGION: {
        const unsigned ri = r.U16("region");
        // The record names its region by table slot. An index past the table, or a slot holding
        // another kind of object, gives null and the record draws nothing.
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
            // This mode ignores the source, so white merely marks the area. The rectangles of a
            // QRegion don't overlap, so no pixel is inverted twice.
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
        // Strings are padded to whole words: one of 5 bytes is followed by a filler byte, which
        // must go before the coordinates are read.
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
        // The rectangle is in the record just when one of these flags is set; reading it otherwise
        // would eat the start of the string.
        if (options & 0x0006) { // ETO_OPAQUE | ETO_CLIPPED
            const double l = r.S16("ExtTextOut"), t = r.S16("ExtTextOut");
            const double rt = r.S16("ExtTextOut"), b = r.S16("ExtTextOut");
            box = MapRect(l, t, rt, b);
        }
        const auto bytes = r.Bytes(n, "ExtTextOut");
        r.SkipUpTo(n & 1);
        std::vector<double> dx;
        // The spacing array is optional. It is used when all n values are there, so 5 characters
        // need 10 bytes; a shorter rest is ignored and the text is drawn without explicit spacing.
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
        // Blit decodes whatever is left in the reader as the DIB, so all the fields must have been
        // read by now.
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
        // The high byte of the function number is the parameter count in words of the form without
        // a bitmap. For 0x0B41 that is 11 words or 22 bytes: two for the raster code, four for the
        // source, one unused and four for the target.
        const bool noSource = r.Size() == std::size_t((fn >> 8) + 3 - 3) * 2;
        const std::uint32_t rop = r.U32("StretchBlt");
        const double sh = r.S16("StretchBlt"), sw = r.S16("StretchBlt"), sy = r.S16("StretchBlt"),
                     sx = r.S16("StretchBlt");
        // The unused word sits between source and target; left in place, it would shift the target
        // fields by one.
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
        // The same test as for the stretching records, with two size fields fewer: 0x0940 gives 9
        // words, or 18 bytes.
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
    TextFont font;
    font.height = f.height;
    font.width = f.width;
    font.escapement = f.escapement;
    font.weight = f.weight;
    font.italic = f.italic;
    font.underline = f.underline;
    font.strikeOut = f.strikeOut;
    font.charset = f.charset;
    font.pitchAndFamily = f.pitchAndFamily;
    font.face = QString::fromStdString(Windows1252ToUtf8(f.face));
    TextRun run;
    run.codes.assign(bytes.begin(), bytes.end());
    run.dx = dx;
    // With this alignment bit the text starts at the current position and the record's own point
    // is ignored. Afterwards the position moves right by the advance, so that the next string
    // continues the line.
    const bool updateCp = dc_.textAlign & 1;
    run.ref = updateCp ? dc_.pos : QPointF(x, y);
    run.options = options;
    run.box = box;
    TextState state;
    // The same scale and offset as Map, but without its clamping.
    state.toDevice = QTransform(sx_, 0, 0, sy_, tx_, ty_);
    state.align = dc_.textAlign;
    state.color = Color(dc_.textColor);
    state.background = Color(dc_.bkColor);
    state.opaque = dc_.bkMode == 2;
    state.charExtra = dc_.charExtra;

    Prepare(false, false);
    // The answer about the Symbol face is handed in and taken back, so it is kept from one text
    // record to the next.
    TextFaces faces { symbolFace_ };
    const double advance = DrawMetafileText(p_, font, run, state, faces);
    symbolFace_ = faces.symbolFace;
    if (options & 4) // the text's own clip is not the device context's
        clipApplied_ = false;
    if (updateCp)
        dc_.pos.rx() += advance;
}

} // namespace wmf
