// The records that draw: lines, shapes, arcs, paths, regions, gradients and text.
#include "platform/graphics/gdi_constants.h"
#include "platform/pictures/emf_player.h"

namespace emf {

namespace {

// Gives the points as doubles whichever width they are stored in. The caller picks the width, as
// nothing in the data itself tells it.
std::vector<QPointF> ReadPoints(Reader& r, std::uint32_t count, bool small)
{
    // Checked before the reserve, so that a damaged count can't ask for a huge vector. The product
    // is taken in 64 bits: 0x20000000 points of 8 bytes would come to 0 in 32 bits and pass.
    r.Need(std::uint64_t(count) * (small ? 4 : 8), "points");
    std::vector<QPointF> pts;
    pts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // x and y are read in statements of their own because the order in which call arguments
        // are evaluated isn't fixed, and swapped reads would swap the coordinates.
        const double x = small ? r.S16("points") : r.S32("points");
        const double y = small ? r.S16("points") : r.S32("points");
        pts.emplace_back(x, y);
    }
    return pts;
}

// The corners are kept as recorded: (10, 20, 30, 60) gives a box 20 wide and 40 high, and a right
// edge left of the left one gives a negative width.
QRectF ReadBox(Reader& r, const char* what)
{
    const auto rc = r.Read<RectL>(what);
    return QRectF(QPointF(rc.left, rc.top), QPointF(rc.right, rc.bottom));
}

} // namespace

void EnhMetafilePlayer::LineRecord(std::uint32_t type, Reader& r)
{
    const double x = r.S32("MoveTo"), y = r.S32("MoveTo");
    if (type == EMR_MOVETOEX)
        dc_.MoveTo({ x, y });
    else
        dc_.LineTo({ x, y });
}

// `small` has to agree with the type, which is looked at only after the points are read: a 16-bit
// record read as 32-bit would take twice its bytes.
void EnhMetafilePlayer::PolyRecord(std::uint32_t type, Reader& r, bool small)
{
    r.Skip(16, "bounds");
    const std::uint32_t n = r.U32("poly");
    const auto pts = ReadPoints(r, n, small);
    switch (type) {
    case EMR_POLYGON:
    case EMR_POLYGON16:
        dc_.Polygon(pts);
        break;
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
        dc_.Polyline(pts);
        break;
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
        dc_.PolyBezier(pts);
        break;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
        dc_.PolylineTo(pts);
        break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
        dc_.PolyBezierTo(pts);
        break;
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16:
        // The kinds, one byte for each point, lie behind the points, so they can be read only once
        // ReadPoints has moved past those.
        dc_.PolyDraw(pts, r.Bytes(n, "PolyDraw"));
        break;
    default:
        break;
    }
}

// The record holds the number of polygons, the total of points, one count per polygon and then all
// the points in a single run, which the counts divide.
void EnhMetafilePlayer::PolyPolyRecord(std::uint32_t type, Reader& r, bool small)
{
    r.Skip(16, "bounds");
    const std::uint32_t polys = r.U32("PolyPoly");
    const std::uint32_t total = r.U32("PolyPoly");
    r.Need(std::uint64_t(polys) * 4, "PolyPoly");
    std::vector<std::uint32_t> counts;
    // Summed in 64 bits, since two counts of 0x80000000 would wrap to 0 in 32 bits and slip past
    // the check against the total.
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < polys; ++i) {
        counts.push_back(r.U32("PolyPoly"));
        sum += counts.back();
    }
    // Counts of 3 and 4 need a total of at least 7. A larger total is let through, and its spare
    // points are handed on with the rest.
    if (sum > total)
        r.Fail("polygon counts exceed the points");
    const auto pts = ReadPoints(r, total, small);
    if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16)
        dc_.PolyPolygon(pts, counts);
    else
        dc_.PolyPolyline(pts, counts);
}

void EnhMetafilePlayer::ShapeRecord(std::uint32_t type, Reader& r)
{
    using Arc = gdi::DeviceContext::ArcKind;
    switch (type) {
    case EMR_RECTANGLE:
        dc_.Rectangle(ReadBox(r, "Rectangle"));
        break;
    case EMR_ELLIPSE:
        dc_.Ellipse(ReadBox(r, "Ellipse"));
        break;
    case EMR_ROUNDRECT: {
        const QRectF box = ReadBox(r, "RoundRect");
        const double w = r.S32("RoundRect"), h = r.S32("RoundRect");
        dc_.RoundRect(box, { w, h });
        break;
    }
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_PIE:
    case EMR_CHORD: {
        const QRectF box = ReadBox(r, "arc");
        const double xs = r.S32("arc"), ys = r.S32("arc"), xe = r.S32("arc"), ye = r.S32("arc");
        // The four kinds share one layout, a box and the points that set the start and the end, so
        // the type matters only for the kind passed on.
        const Arc kind = type == EMR_PIE ? Arc::Pie
            : type == EMR_CHORD          ? Arc::Chord
            : type == EMR_ARCTO          ? Arc::ArcTo
                                         : Arc::Arc;
        dc_.Arc(kind, box, { xs, ys }, { xe, ye });
        break;
    }
    case EMR_ANGLEARC: {
        const double cx = r.S32("AngleArc"), cy = r.S32("AngleArc");
        const double radius = r.U32("AngleArc");
        // The start angle and the sweep are floats, unlike the centre and radius; ReadFloat turns
        // one that isn't finite into 0.
        const double a = ReadFloat(r, "AngleArc"), s = ReadFloat(r, "AngleArc");
        dc_.AngleArc({ cx, cy }, radius, a, s);
        break;
    }
    case EMR_SETPIXELV: {
        const double x = r.S32("SetPixel"), y = r.S32("SetPixel");
        dc_.SetPixel({ x, y }, r.U32("SetPixel"));
        break;
    }
    default:
        break;
    }
}

// The path itself is kept by the device context. Of these records only SelectClipPath has a field
// to read, the mode in which the path joins the clipping.
void EnhMetafilePlayer::PathRecord(std::uint32_t type, Reader& r)
{
    switch (type) {
    case EMR_BEGINPATH:
        dc_.BeginPath();
        break;
    case EMR_ENDPATH:
        dc_.EndPath();
        break;
    case EMR_ABORTPATH:
        dc_.AbortPath();
        break;
    case EMR_CLOSEFIGURE:
        dc_.CloseFigure();
        break;
    case EMR_FILLPATH:
        dc_.FillPath();
        break;
    case EMR_STROKEPATH:
        dc_.StrokePath();
        break;
    case EMR_STROKEANDFILLPATH:
        dc_.StrokeAndFillPath();
        break;
    case EMR_SELECTCLIPPATH:
        dc_.SelectClipPath(int(r.U32("SelectClipPath")));
        break;
    default:
        break;
    }
}

void EnhMetafilePlayer::RegionRecord(std::uint32_t type, Reader& r)
{
    r.Skip(16, "bounds");
    const std::uint32_t bytes = r.U32("region");
    // Records that name no brush use the current one. FillRgn and FrameRgn replace this pointer
    // with the brush in the slot they name, which may be null; then nothing is drawn.
    const gdi::Brush* brush = &dc_.State().brush;
    if (type == EMR_FILLRGN || type == EMR_FRAMERGN) {
        brush = dc_.BrushAt(r.U32("region"));
        if (type == EMR_FRAMERGN)
            r.Skip(8, "region");
    }
    // The size was read at the start, but the region data comes last, so the brush fields above
    // must be consumed first.
    const QRegion region = ReadRegion(r, bytes);
    if (!brush)
        return;
    switch (type) {
    case EMR_INVERTRGN:
        dc_.InvertRgn(region);
        break;
    case EMR_FRAMERGN:
        dc_.FrameRgn(region, *brush);
        break;
    // Serves both FillRgn and PaintRgn, which by now differ only in where the brush came from.
    default:
        dc_.FillRgn(region, *brush);
        break;
    }
}

void EnhMetafilePlayer::GradientRecord(Reader& r)
{
    r.Skip(16, "bounds");
    const std::uint32_t vertices = r.U32("GradientFill");
    const std::uint32_t shapes = r.U32("GradientFill");
    const std::uint32_t mode = r.U32("GradientFill");
    r.Need(std::uint64_t(vertices) * 16, "GradientFill");
    std::vector<gdi::DeviceContext::GradientVertex> v;
    v.reserve(vertices);
    for (std::uint32_t i = 0; i < vertices; ++i) {
        const double x = r.S32("vertex"), y = r.S32("vertex");
        // Channels are 16 bits wide and the high byte is kept, so 0xFF00 becomes 255 and 0x8000
        // becomes 128.
        const int red = r.U16("vertex") >> 8, green = r.U16("vertex") >> 8,
                  blue = r.U16("vertex") >> 8;
        // The fourth channel is not used but must be read, to fill the 16 bytes of a vertex: two
        // coordinates of 4 and four channels of 2.
        r.U16("vertex");
        v.push_back({ QPointF(x, y), QColor(red, green, blue) });
    }
    // Each shape is three indices for a triangle, two for a rectangle; a short list keeps
    // the shapes read before it ends.
    const std::uint64_t each = mode == 2 ? 3 : 2;
    std::vector<std::uint32_t> indices;
    // Two triangles ask for 6 indices, two rectangles for 4. The product is in 64 bits so that a
    // large count of shapes can't wrap.
    for (std::uint64_t i = 0; i < std::uint64_t(shapes) * each && r.Remaining() >= 4; ++i)
        indices.push_back(r.U32("gradient"));
    dc_.GradientFill(v, indices, mode);
}

void EnhMetafilePlayer::TextRecord(std::uint32_t type, Reader& r)
{
    // Offsets inside a text record count from the record's start.
    r.Skip(16 + 12, "text"); // bounds, graphics mode, scales
    const std::uint32_t strings
        = type == EMR_POLYTEXTOUTA || type == EMR_POLYTEXTOUTW ? r.U32("PolyTextOut") : 1;
    const bool wide = type == EMR_EXTTEXTOUTW || type == EMR_POLYTEXTOUTW;
    // One string's entry takes 40 bytes: the reference point 8, the count, string offset and
    // options 12, the box 16 and the offset of the advances 4.
    r.Need(std::uint64_t(strings) * 40, "text");
    for (std::uint32_t s = 0; s < strings; ++s) {
        wmf::TextRun run;
        const double x = r.S32("text"), y = r.S32("text");
        run.ref = QPointF(x, y);
        const std::uint32_t chars = r.U32("text");
        const std::uint32_t offString = r.U32("text");
        run.options = r.U32("text");
        const QRectF box = ReadBox(r, "text");
        const std::uint32_t offDx = r.U32("text");
        run.wide = wide;
        if (run.options & (gdi::ETO_OPAQUE | gdi::ETO_CLIPPED))
            run.box = dc_.TextBox(box);
        // A second reader fetches the characters and advances, so that r stays at the end of this
        // entry, where the next string's entry begins.
        Reader at(r.Data(), r.Name());
        at.Seek(offString, "text");
        at.Need(std::uint64_t(chars) * (wide ? 2 : 1), "text");
        for (std::uint32_t i = 0; i < chars; ++i)
            run.codes.push_back(wide ? char16_t(at.U16("text")) : char16_t(at.U8("text")));
        const int step = (run.options & gdi::ETO_PDY) ? 2 : 1; // x and y per character
        // Advances are optional: with a zero offset, or an array that doesn't fit, run.dx stays
        // empty and the text is still drawn. Five characters with x and y need 5 * 4 * 2 = 40
        // bytes.
        if (offDx != 0 && binary::FitsIn(r.Size(), offDx, std::uint64_t(chars) * 4 * step)) {
            at.Seek(offDx, "text");
            for (std::uint32_t i = 0; i < chars; ++i) {
                run.dx.push_back(at.S32("text"));
                // The y advance is dropped, yet it must be read or the next character would take
                // it for its x.
                if (step == 2)
                    at.S32("text");
            }
        }
        // A run without characters still fills its box when it is opaque: programs fill
        // rectangles so. Glyph numbers are drawn by number in the named face (metafile_text).
        if (chars > 0 || (run.options & gdi::ETO_OPAQUE))
            dc_.TextOut(std::move(run));
    }
}

// Here the box and the characters follow the fixed fields directly, without offsets, so a single
// reader takes them in order. There are no advances, and run.dx stays empty.
void EnhMetafilePlayer::SmallTextRecord(Reader& r)
{
    wmf::TextRun run;
    const double x = r.S32("SmallTextOut"), y = r.S32("SmallTextOut");
    run.ref = QPointF(x, y);
    const std::uint32_t chars = r.U32("SmallTextOut");
    run.options = r.U32("SmallTextOut");
    r.Skip(12, "SmallTextOut");
    // The box is present unless the option says otherwise. Reading it wrongly, or not at all,
    // would shift the start of the characters by 16 bytes.
    if (!(run.options & gdi::ETO_NO_RECT))
        run.box = dc_.TextBox(ReadBox(r, "SmallTextOut"));
    run.wide = !(run.options & gdi::ETO_SMALL_CHARS);
    r.Need(std::uint64_t(chars) * (run.wide ? 2 : 1), "SmallTextOut");
    for (std::uint32_t i = 0; i < chars; ++i)
        run.codes.push_back(run.wide ? char16_t(r.U16("")) : char16_t(r.U8("")));
    if (chars > 0 || (run.options & gdi::ETO_OPAQUE))
        dc_.TextOut(std::move(run));
}

} // namespace emf
