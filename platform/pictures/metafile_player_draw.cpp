// The records that draw: lines, shapes, arcs, regions and text.
#include "platform/graphics/gdi_constants.h"
#include "platform/pictures/metafile_player.h"

namespace wmf {

std::vector<QPointF> MetafilePlayer::ReadPoints(Reader& r, std::size_t count)
{
    // The size check runs before the reserve because count comes from the record: three points ask
    // for 12 bytes, two 16-bit values each. Here x comes first, while single points in the other
    // records store y first.
    r.Need(count * 4, "points");
    std::vector<QPointF> pts;
    pts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = r.S16("points");
        const double y = r.S16("points");
        pts.emplace_back(x, y);
    }
    return pts;
}

QRectF MetafilePlayer::ReadBox(Reader& r, const char* what)
{
    // The record stores bottom, right, top, left. Separate initialisers run in the order written;
    // as arguments of one call, the reads could happen in any order. Nothing is normalised, so a
    // right edge below the left gives a negative width.
    const double b = r.S16(what), rt = r.S16(what), t = r.S16(what), l = r.S16(what);
    return QRectF(QPointF(l, t), QPointF(rt, b));
}

void MetafilePlayer::LineRecord(std::uint16_t fn, Reader& r)
{
    switch (fn) {
    case META_MOVETO:
    case META_LINETO: {
        const double y = r.S16("MoveTo"), x = r.S16("MoveTo");
        if (fn == META_MOVETO)
            dc_.MoveTo({ x, y });
        else
            dc_.LineTo({ x, y });
        break;
    }
    case META_POLYLINE:
    case META_POLYGON: {
        const auto pts = ReadPoints(r, r.U16("poly"));
        if (fn == META_POLYLINE)
            dc_.Polyline(pts);
        else
            dc_.Polygon(pts);
        break;
    }
    case META_POLYPOLYGON: {
        const std::size_t count = r.U16("PolyPolygon");
        // The counts of all polygons come first, two bytes each, and then their points in one
        // unbroken list. Counts of 3 and 4 give a total of 7, so ReadPoints asks for 28 bytes, and
        // sizes tells the device context where to split them.
        r.Need(count * 2, "PolyPolygon");
        std::vector<std::uint32_t> sizes;
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            sizes.push_back(r.U16("PolyPolygon"));
            total += sizes.back();
        }
        dc_.PolyPolygon(ReadPoints(r, total), sizes);
        break;
    }
    default:
        break;
    }
}

void MetafilePlayer::ShapeRecord(std::uint16_t fn, Reader& r)
{
    switch (fn) {
    case META_RECTANGLE:
        dc_.Rectangle(ReadBox(r, "Rectangle"));
        break;
    case META_ELLIPSE:
        dc_.Ellipse(ReadBox(r, "Ellipse"));
        break;
    case META_ROUNDRECT: {
        const double h = r.S16("RoundRect"), w = r.S16("RoundRect");
        dc_.RoundRect(ReadBox(r, "RoundRect"), { w, h });
        break;
    }
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
        // The end point precedes the start point in the record, and both precede the box, so these
        // reads must stay ahead of ReadBox. The call below takes the start first.
        const double ye = r.S16("arc"), xe = r.S16("arc"), ys = r.S16("arc"), xs = r.S16("arc");
        const QRectF box = ReadBox(r, "arc");
        const auto kind = fn == META_PIE ? gdi::DeviceContext::ArcKind::Pie
            : fn == META_CHORD           ? gdi::DeviceContext::ArcKind::Chord
                                         : gdi::DeviceContext::ArcKind::Arc;
        dc_.Arc(kind, box, { xs, ys }, { xe, ye });
        break;
    }
    case META_SETPIXEL: {
        const std::uint32_t color = r.U32("SetPixel");
        const double y = r.S16("SetPixel"), x = r.S16("SetPixel");
        dc_.SetPixel({ x, y }, color);
        break;
    }
    default:
        break;
    }
}

void MetafilePlayer::RegionRecord(std::uint16_t fn, Reader& r)
{
    const gdi::Region* region = dc_.RegionAt(r.U16("region"));
    // Only the fill and frame records carry a brush index after the region's; the others keep the
    // brush currently selected. A failed lookup of either index draws nothing.
    const gdi::Brush* brush = &dc_.State().brush;
    if (fn == META_FILLREGION || fn == META_FRAMEREGION)
        brush = dc_.BrushAt(r.U16("region"));
    if (!region || !brush)
        return;
    const QRegion device = dc_.DeviceRegion(region->logical);
    switch (fn) {
    case META_INVERTREGION:
        dc_.InvertRgn(device);
        break;
    case META_FRAMEREGION:
        dc_.FrameRgn(device, *brush);
        break;
    default:
        dc_.FillRgn(device, *brush);
        break;
    }
}

void MetafilePlayer::TextRecord(std::uint16_t fn, Reader& r)
{
    TextRun run;
    if (fn == META_TEXTOUT) {
        const std::size_t n = r.U16("TextOut");
        const auto bytes = r.Bytes(n, "TextOut");
        // The string is padded to an even length: five characters take six bytes, and without the
        // skip y would be read from the pad byte on.
        r.Skip(n & 1, "TextOut");
        const double y = r.S16("TextOut"), x = r.S16("TextOut");
        run.codes.assign(bytes.begin(), bytes.end());
        run.ref = QPointF(x, y);
        dc_.TextOut(std::move(run));
        return;
    }
    const double y = r.S16("ExtTextOut"), x = r.S16("ExtTextOut");
    const std::size_t n = r.U16("ExtTextOut");
    run.options = r.U16("ExtTextOut");
    // The rectangle is in the record only when one of these flags is set; reading it regardless
    // would consume the first eight bytes of the string. Its order is left, top, right, bottom,
    // unlike ReadBox. The box is converted to device units here, while the reference point stays
    // logical.
    if (run.options & (gdi::ETO_OPAQUE | gdi::ETO_CLIPPED)) {
        const double l = r.S16("ExtTextOut"), t = r.S16("ExtTextOut");
        const double rt = r.S16("ExtTextOut"), b = r.S16("ExtTextOut");
        run.box = dc_.TextBox(QRectF(QPointF(l, t), QPointF(rt, b)));
    }
    const auto bytes = r.Bytes(n, "ExtTextOut");
    r.SkipUpTo(n & 1);
    // The spacing array is optional and taken whole or not at all: three characters need six
    // bytes, and with four left dx stays empty, which selects the face's own advances.
    if (r.Remaining() >= n * 2)
        for (std::size_t i = 0; i < n; ++i)
            run.dx.push_back(r.S16("ExtTextOut"));
    run.codes.assign(bytes.begin(), bytes.end());
    run.ref = QPointF(x, y);
    dc_.TextOut(std::move(run));
}

} // namespace wmf
