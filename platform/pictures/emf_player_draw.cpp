// The records that draw: lines, shapes, arcs, paths, regions, gradients and text.
#include "platform/graphics/gdi_geometry.h"
#include "platform/pictures/emf_player.h"

#include <cmath>
#include <numbers>

namespace emf {

namespace {

// Codes that are glyph numbers of the writer's own font: with another face they would draw
// other letters, so such runs are left out.
constexpr std::uint32_t kGlyphIndex = 0x0010; // ETO_GLYPH_INDEX

std::vector<QPointF> ReadPoints(Reader& r, std::uint32_t count, bool small)
{
    // Checked before reserve, so that a damaged count cannot ask for a huge allocation. The
    // product is 64 bits wide because 0x20000000 points of 8 bytes would wrap to 0 in 32.
    r.Need(std::uint64_t(count) * (small ? 4 : 8), "points");
    std::vector<QPointF> pts;
    pts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Two statements fix the reading order; as arguments of one call, x and y could be read
        // either way round.
        const double x = small ? r.S16("points") : r.S32("points");
        const double y = small ? r.S16("points") : r.S32("points");
        pts.emplace_back(x, y);
    }
    return pts;
}

// Cubic Bézier segments after a start point: three points each.
void AddBeziers(QPainterPath& path, const std::vector<QPointF>& pts, std::size_t from)
{
    // The curve starts at the path's current position, and one or two leftover points are dropped.
    // With 8 points and from 1, the curves use points 1 to 3 and 4 to 6, and point 7 is ignored.
    for (std::size_t i = from; i + 2 < pts.size(); i += 3)
        path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
}

} // namespace

void EnhMetafilePlayer::Shape(const QPainterPath& device, bool fill, bool stroke)
{
    // An open path collects geometry only: the fill and stroke flags are ignored here, and the
    // record that later ends the path chooses them. This comes before the R2_NOP test, so shapes
    // join the path under that mode too.
    if (inPath_) {
        path_.addPath(device);
        return;
    }
    if (dc_.rop2 == 11) // R2_NOP
        return;
    QPainterPath shape = device;
    shape.setFillRule(dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    Prepare(fill, stroke && !PenNull());
    p_.drawPath(shape);
}

QPainterPath EnhMetafilePlayer::BoxPath(QRectF logical) const
{
    // Boxes keep GDI's exclusive right and bottom edges when the page is not turned.
    QPainterPath path;
    // Up to TxScale the mapped box stays upright and two corners describe it. Once the page is
    // turned or sheared they no longer do, so the rectangle is mapped as a path and may become a
    // parallelogram.
    if (xf_.type() <= QTransform::TxScale) {
        const QRectF dev = QRectF(Map(logical.topLeft()), Map(logical.bottomRight())).normalized();
        path.addRect(
            PenNull() ? dev : gdi::OutlineRect(dev, PenWidth(), (dc_.pen.style & 0xF) == 6));
        return path;
    }
    path.addRect(logical.normalized());
    return xf_.map(path);
}

// Draws the ellipse, arc, chord and pie records inside one box in target pixels. ArcTo is the only
// one of them that reads or moves the current position.
void EnhMetafilePlayer::ArcShape(std::uint32_t type, Reader& r)
{
    const auto rc = r.Read<RectL>("arc");
    // Taking the bounds of BoxPath gives curves the same edge and pen rules as rectangles. On a
    // turned page this is the upright box around the turned one.
    const QRectF box
        = BoxPath(QRectF(QPointF(rc.left, rc.top), QPointF(rc.right, rc.bottom))).boundingRect();
    if (box.width() <= 0 || box.height() <= 0)
        return;
    QPointF from, to;
    if (type != EMR_ELLIPSE) {
        const double xs = r.S32("arc"), ys = r.S32("arc"), xe = r.S32("arc"), ye = r.S32("arc");
        from = Map(QPointF(xs, ys));
        to = Map(QPointF(xe, ye));
    }
    QPainterPath path;
    if (type == EMR_ELLIPSE) {
        path.addEllipse(box);
        Shape(path, true, true);
        return;
    }
    // The two points need not lie on the curve; they only give the directions in which the arc
    // starts and ends.
    const double a0 = gdi::RadialAngle(box, from);
    const double a1 = gdi::RadialAngle(box, to);
    // Qt takes a positive sweep as counter-clockwise. Going clockwise from a0 to a1 covers the
    // same arc as going counter-clockwise from a1 to a0, so that sweep is negated: from 90 to 0
    // degrees it is -90 clockwise, but 270 the other way.
    const double sweep
        = dc_.clockwise ? -gdi::CounterClockwiseSweep(a1, a0) : gdi::CounterClockwiseSweep(a0, a1);
    if (type == EMR_PIE) {
        path.moveTo(box.center());
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
    } else if (type == EMR_ARCTO) {
        // arcTo joins the current position to the arc's start with a straight line. The path is in
        // target pixels while dc_.pos is logical, so its end goes back through the inverse
        // transform.
        path.moveTo(Map(dc_.pos));
        path.arcTo(box, a0, sweep);
        dc_.pos = xf_.inverted().map(path.currentPosition());
    } else {
        // Moves to the arc's start first; otherwise arcTo would add a line from the path's origin.
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, sweep);
        if (type == EMR_CHORD)
            path.closeSubpath();
    }
    Shape(path, type == EMR_PIE || type == EMR_CHORD, true);
}

void EnhMetafilePlayer::Poly(std::uint32_t type, Reader& r, bool small)
{
    r.Skip(16, "bounds");
    const std::uint32_t n = r.U32("poly");
    const auto pts = ReadPoints(r, n, small);
    if (pts.empty())
        return;
    std::vector<QPointF> dev;
    dev.reserve(pts.size());
    for (const auto& pt : pts)
        dev.push_back(Map(pt));
    const bool to = type == EMR_POLYLINETO || type == EMR_POLYLINETO16 || type == EMR_POLYBEZIERTO
        || type == EMR_POLYBEZIERTO16;
    const bool bezier = type == EMR_POLYBEZIER || type == EMR_POLYBEZIER16
        || type == EMR_POLYBEZIERTO || type == EMR_POLYBEZIERTO16;
    const bool polygon = type == EMR_POLYGON || type == EMR_POLYGON16;
    // Appended straight to path_ and not through Shape, whose addPath would begin a new subpath
    // and break the figure in two.
    if (to && inPath_) {
        // Continues the open figure from the current position.
        if (path_.elementCount() == 0)
            path_.moveTo(Map(dc_.pos));
        if (bezier)
            AddBeziers(path_, dev, 0);
        else
            for (const QPointF& pt : dev)
                path_.lineTo(pt);
        dc_.pos = pts.back();
        return;
    }
    QPainterPath path;
    // Index of the first point after the start. The To records start at the current position, so 6
    // points make two curves from index 0; the others spend their first point on the start, so two
    // curves take 7 points from index 1.
    std::size_t from = 0;
    if (to) {
        // The start must be taken before the current position moves on. dc_.pos stays logical,
        // hence pts here and not dev.
        path.moveTo(Map(dc_.pos));
        dc_.pos = pts.back();
    } else {
        path.moveTo(dev[0]);
        from = 1;
    }
    if (bezier)
        AddBeziers(path, dev, from);
    else
        for (std::size_t i = from; i < dev.size(); ++i)
            path.lineTo(dev[i]);
    if (polygon)
        path.closeSubpath();
    Shape(path, polygon, true);
}

// Puts all figures into one path, so that the fill rule works across them and an inner polygon can
// cut a hole in an outer one.
void EnhMetafilePlayer::PolyPoly(std::uint32_t type, Reader& r, bool small)
{
    r.Skip(16, "bounds");
    const std::uint32_t polys = r.U32("PolyPoly");
    const std::uint32_t total = r.U32("PolyPoly");
    r.Need(std::uint64_t(polys) * 4, "PolyPoly");
    std::vector<std::uint32_t> counts;
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < polys; ++i) {
        counts.push_back(r.U32("PolyPoly"));
        sum += counts.back();
    }
    // Keeps the indexing below inside pts. The sum has 64 bits so that large counts cannot wrap
    // round and pass.
    if (sum > total)
        r.Fail("polygon counts exceed the points");
    const auto pts = ReadPoints(r, total, small);
    const bool polygon = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
    QPainterPath path;
    std::size_t at = 0;
    for (std::uint32_t n : counts) {
        // An empty figure is skipped because pts[at] may already lie past the end, as when the
        // last count is 0. With counts 3 and 4 the figures start at points 0 and 3.
        if (n > 0) {
            path.moveTo(Map(pts[at]));
            for (std::size_t i = 1; i < n; ++i)
                path.lineTo(Map(pts[at + i]));
            if (polygon)
                path.closeSubpath();
        }
        at += n;
    }
    Shape(path, polygon, true);
}

void EnhMetafilePlayer::PolyDraw(Reader& r, bool small)
{
    r.Skip(16, "bounds");
    const std::uint32_t n = r.U32("PolyDraw");
    const auto pts = ReadPoints(r, n, small);
    const auto kinds = r.Bytes(n, "PolyDraw");
    QPainterPath path;
    path.moveTo(Map(dc_.pos));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // The low bit closes the figure; the next two tell a line (2), a curve (4) or a move (6).
        // The types 6, 4, 4, 5 move to the first point, draw one curve through the other three and
        // close it.
        const int kind = kinds[i] & 6;
        if (kind == 6) {
            path.moveTo(Map(pts[i]));
        } else if (kind == 4 && i + 2 < pts.size()) {
            // The curve uses three points. Stepping i to the last of them makes the close test
            // below read that point's type.
            path.cubicTo(Map(pts[i]), Map(pts[i + 1]), Map(pts[i + 2]));
            i += 2;
        } else {
            path.lineTo(Map(pts[i]));
        }
        if (kinds[i] & 1)
            path.closeSubpath();
    }
    if (!pts.empty())
        dc_.pos = pts.back();
    Shape(path, false, true);
}

// The path must carry its fill rule already, since the mask is filled by it. The result is in
// target pixels and cannot reach outside target_.
QRegion EnhMetafilePlayer::PathRegion(const QPainterPath& path) const
{
    // Filled on a mask of the target and read back row by row: the region a polygon makes
    // directly costs more and, on far-off points, loses memory inside the toolkit.
    QImage mask(target_.size(), QImage::Format_Alpha8);
    if (mask.isNull())
        return {};
    mask.fill(0);
    QPainter mp(&mask);
    mp.setPen(Qt::NoPen);
    mp.setBrush(Qt::black);
    // Puts the corner of target_ at the mask's origin; the offset is added back when the rows are
    // stored.
    mp.translate(-target_.topLeft());
    mp.drawPath(path);
    mp.end();
    std::vector<QRect> rows;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < mask.width();) {
            if (line[x] < 128) {
                ++x;
                continue;
            }
            // Each run of covered pixels becomes one rectangle a row high: pixels 3 to 7 give a
            // start of 3 and a width of 5.
            const int from = x;
            while (x < mask.width() && line[x] >= 128)
                ++x;
            rows.emplace_back(target_.left() + from, target_.top() + y, x - from, 1);
        }
    }
    QRegion region;
    // setRects needs rectangles sorted by row and then from left to right, without overlapping or
    // touching sideways. The scan above yields them so; another order of loops would break the
    // region.
    region.setRects(rows.data(), int(rows.size()));
    return region;
}

// Handles the life of path_: drawing records add to it while inPath_ is set, EndPath closes it to
// additions but keeps it, and the fill, stroke and clip records use it up.
void EnhMetafilePlayer::EndPathRecord(std::uint32_t type, Reader& r)
{
    switch (type) {
    case EMR_BEGINPATH:
        inPath_ = true;
        path_ = QPainterPath();
        // Starting at the current position lets LineTo append its end point alone.
        path_.moveTo(Map(dc_.pos));
        break;
    case EMR_ENDPATH:
        inPath_ = false;
        break;
    case EMR_ABORTPATH:
        inPath_ = false;
        path_ = QPainterPath();
        break;
    case EMR_CLOSEFIGURE:
        if (inPath_)
            path_.closeSubpath();
        break;
    case EMR_FILLPATH:
    case EMR_STROKEPATH:
    case EMR_STROKEANDFILLPATH: {
        // Cleared before Shape is called, which would otherwise add path_ to itself and draw
        // nothing.
        inPath_ = false;
        Shape(path_, type != EMR_STROKEPATH, type != EMR_FILLPATH);
        path_ = QPainterPath();
        break;
    }
    case EMR_SELECTCLIPPATH: {
        const int mode = int(r.U32("SelectClipPath"));
        inPath_ = false;
        QPainterPath shape = path_;
        // Shape sets the rule for drawn paths, but a clip path does not pass through it, so the
        // rule is set here for PathRegion.
        shape.setFillRule(dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
        SetClip(PathRegion(shape), mode);
        path_ = QPainterPath();
        break;
    }
    default: // flattening and widening change nothing we draw
        break;
    }
}

void EnhMetafilePlayer::DrawRun(wmf::TextRun run)
{
    wmf::TextState state;
    state.toDevice = xf_;
    state.align = dc_.textAlign;
    state.color = Color(dc_.textColor);
    state.background = Color(dc_.bkColor);
    state.opaque = dc_.bkMode == 2;
    // Bit 1 is TA_UPDATECP: the text starts at the current position instead of the record's point
    // and then moves it along x. From (100, 50), an advance of 37 leaves it at (137, 50).
    const bool updateCp = dc_.textAlign & 1;
    if (updateCp)
        run.ref = dc_.pos;
    Prepare(false, false);
    const double advance = wmf::DrawMetafileText(p_, dc_.font, run, state, faces_);
    if (updateCp)
        dc_.pos.rx() += advance;
}

void EnhMetafilePlayer::TextRecord(std::uint32_t type, Reader& r)
{
    // Offsets inside a text record count from the record's start.
    r.Skip(16 + 12, "text"); // bounds, graphics mode, scales
    // The ExtTextOut records carry no count, just one string header of the same 40 bytes that
    // PolyTextOut repeats for each string.
    const std::uint32_t strings
        = type == EMR_POLYTEXTOUTA || type == EMR_POLYTEXTOUTW ? r.U32("PolyTextOut") : 1;
    const bool wide = type == EMR_EXTTEXTOUTW || type == EMR_POLYTEXTOUTW;
    r.Need(std::uint64_t(strings) * 40, "text");
    for (std::uint32_t s = 0; s < strings; ++s) {
        wmf::TextRun run;
        const double x = r.S32("text"), y = r.S32("text");
        run.ref = QPointF(x, y);
        const std::uint32_t chars = r.U32("text");
        const std::uint32_t offString = r.U32("text");
        run.options = r.U32("text");
        const auto rc = r.Read<RectL>("text");
        const std::uint32_t offDx = r.U32("text");
        run.wide = wide;
        // The rectangle matters only for ETO_OPAQUE (2) and ETO_CLIPPED (4).
        if (run.options & 6)
            run.box = QRectF(Map(QPointF(rc.left, rc.top)), Map(QPointF(rc.right, rc.bottom)))
                          .normalized();
        // A second reader follows the offsets, so that r stays on the next string's header.
        Reader at(r.Data(), r.Name());
        at.Seek(offString, "text");
        at.Need(std::uint64_t(chars) * (wide ? 2 : 1), "text");
        for (std::uint32_t i = 0; i < chars; ++i)
            run.codes.push_back(wide ? char16_t(at.U16("text")) : char16_t(at.U8("text")));
        const int step = (run.options & 0x2000) ? 2 : 1; // ETO_PDY: x and y per character
        // Spacing that is absent or does not fit is left out and the text is still drawn, whereas
        // characters must fit. Ten characters take 40 bytes here, or 80 with ETO_PDY.
        if (offDx != 0 && binary::FitsIn(r.Size(), offDx, std::uint64_t(chars) * 4 * step)) {
            at.Seek(offDx, "text");
            for (std::uint32_t i = 0; i < chars; ++i) {
                run.dx.push_back(at.S32("text"));
                // Steps over the vertical part of the pair, which is not used.
                if (step == 2)
                    at.S32("text");
            }
        }
        if (chars > 0 && !(run.options & kGlyphIndex))
            DrawRun(std::move(run));
    }
}

void EnhMetafilePlayer::SmallText(Reader& r)
{
    wmf::TextRun run;
    const double x = r.S32("SmallTextOut"), y = r.S32("SmallTextOut");
    run.ref = QPointF(x, y);
    const std::uint32_t chars = r.U32("SmallTextOut");
    run.options = r.U32("SmallTextOut");
    r.Skip(12, "SmallTextOut");
    if (!(run.options & 0x100)) { // ETO_NO_RECT
        const auto rc = r.Read<RectL>("SmallTextOut");
        run.box
            = QRectF(Map(QPointF(rc.left, rc.top)), Map(QPointF(rc.right, rc.bottom))).normalized();
    }
    // The characters follow the header directly, with no offsets and no spacing array, so dx stays
    // empty.
    run.wide = !(run.options & 0x200); // ETO_SMALL_CHARS
    r.Need(std::uint64_t(chars) * (run.wide ? 2 : 1), "SmallTextOut");
    for (std::uint32_t i = 0; i < chars; ++i)
        run.codes.push_back(run.wide ? char16_t(r.U16("")) : char16_t(r.U8("")));
    if (chars > 0 && !(run.options & kGlyphIndex))
        DrawRun(std::move(run));
}

void EnhMetafilePlayer::Regions(std::uint32_t type, Reader& r)
{
    r.Skip(16, "bounds");
    const std::uint32_t bytes = r.U32("region");
    const Brush* brush = &dc_.brush;
    if (type == EMR_FILLRGN || type == EMR_FRAMERGN) {
        // An index past the table or a slot holding another kind of object gives null, and the
        // record then draws nothing. Inverting and painting use the selected brush.
        const std::uint32_t bi = r.U32("region");
        brush = bi < objects_.size() ? std::get_if<Brush>(&objects_[bi]) : nullptr;
        if (type == EMR_FRAMERGN)
            r.Skip(8, "region");
    }
    const QRegion region = ReadRegion(r, bytes);
    if (!brush)
        return;
    Prepare(false, false);
    if (type == EMR_INVERTRGN) {
        // The operation ignores the fill colour. A region's rectangles do not overlap, so no pixel
        // is inverted twice.
        SetComposition(QPainter::RasterOp_NotDestination);
        for (const QRect& rr : region)
            p_.fillRect(rr, Qt::white);
    } else if (type == EMR_FRAMERGN) {
        QPainterPath path;
        path.addRegion(region);
        p_.strokePath(path, QPen(MakeBrush(*brush), 1));
    } else {
        for (const QRect& rr : region)
            p_.fillRect(rr, MakeBrush(*brush));
    }
}

void EnhMetafilePlayer::Gradient(Reader& r)
{
    r.Skip(16, "bounds");
    const std::uint32_t vertices = r.U32("GradientFill");
    const std::uint32_t shapes = r.U32("GradientFill");
    const std::uint32_t mode = r.U32("GradientFill");
    r.Need(std::uint64_t(vertices) * 16, "GradientFill");
    std::vector<std::pair<QPointF, QColor>> v;
    for (std::uint32_t i = 0; i < vertices; ++i) {
        const double x = r.S32("vertex"), y = r.S32("vertex");
        // Colours are 16 bits a channel and the high byte is kept, so 0xFF00 becomes 255. The
        // fourth channel is read only to reach the next vertex.
        const int red = r.U16("vertex") >> 8, green = r.U16("vertex") >> 8,
                  blue = r.U16("vertex") >> 8;
        r.U16("vertex");
        v.emplace_back(Map(QPointF(x, y)), QColor(red, green, blue));
    }
    Prepare(false, false);
    for (std::uint32_t s = 0; s < shapes; ++s) {
        if (mode == 2) { // triangles, filled with their mean colour
            const std::uint32_t a = r.U32("triangle"), b = r.U32("triangle"), c = r.U32("triangle");
            // Tested after all three indices are read, so a bad triangle is skipped and the next
            // one still starts in the right place.
            if (a >= v.size() || b >= v.size() || c >= v.size())
                continue;
            const QColor mean((v[a].second.red() + v[b].second.red() + v[c].second.red()) / 3,
                (v[a].second.green() + v[b].second.green() + v[c].second.green()) / 3,
                (v[a].second.blue() + v[b].second.blue() + v[c].second.blue()) / 3);
            QPainterPath path;
            path.addPolygon(QPolygonF({ v[a].first, v[b].first, v[c].first }));
            p_.fillPath(path, mean);
            continue;
        }
        const std::uint32_t a = r.U32("gradient rect"), b = r.U32("gradient rect");
        if (a >= v.size() || b >= v.size())
            continue;
        const QRectF box = QRectF(v[a].first, v[b].first).normalized();
        // Mode 0 runs the colours along x, otherwise along y. From (0, 0) to (100, 40) the
        // gradient ends at (100, 0) or at (0, 40). It uses the vertices themselves, not the
        // normalized box, so each colour stays at its own vertex.
        QLinearGradient g(v[a].first,
            mode == 0 ? QPointF(v[b].first.x(), v[a].first.y())
                      : QPointF(v[a].first.x(), v[b].first.y()));
        g.setColorAt(0, v[a].second);
        g.setColorAt(1, v[b].second);
        p_.fillRect(box, g);
    }
}

void EnhMetafilePlayer::Draw(std::uint32_t type, Reader& r)
{
    switch (type) {
    case EMR_LINETO: {
        const double x = r.S32("LineTo"), y = r.S32("LineTo");
        QPainterPath path;
        // The start is taken before dc_.pos moves. In an open path it is not needed, as the line
        // continues path_ itself.
        path.moveTo(Map(dc_.pos));
        dc_.pos = QPointF(x, y);
        if (inPath_) {
            path_.lineTo(Map(dc_.pos));
            break;
        }
        path.lineTo(Map(dc_.pos));
        Shape(path, false, true);
        break;
    }
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIER:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIERTO:
        Poly(type, r, false);
        break;
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIER16:
    case EMR_POLYLINETO16:
    case EMR_POLYBEZIERTO16:
        Poly(type, r, true);
        break;
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE:
        PolyPoly(type, r, false);
        break;
    case EMR_POLYPOLYGON16:
    case EMR_POLYPOLYLINE16:
        PolyPoly(type, r, true);
        break;
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16:
        PolyDraw(r, type == EMR_POLYDRAW16);
        break;
    case EMR_RECTANGLE: {
        const auto rc = r.Read<RectL>("Rectangle");
        Shape(BoxPath(QRectF(QPointF(rc.left, rc.top), QPointF(rc.right, rc.bottom))), true, true);
        break;
    }
    case EMR_ROUNDRECT: {
        const auto rc = r.Read<RectL>("RoundRect");
        const double w = r.S32("RoundRect"), h = r.S32("RoundRect");
        const QRectF box = BoxPath(QRectF(QPointF(rc.left, rc.top), QPointF(rc.right, rc.bottom)))
                               .boundingRect();
        // The size is mapped as a vector: subtracting the mapped origin removes the translation.
        // The record gives the corner ellipse's full width and height, but Qt wants radii, so a
        // width of 20 at double scale becomes 40 and then a radius of 20.
        const QPointF corner = Map(QPointF(w, h)) - Map(QPointF(0, 0));
        QPainterPath path;
        path.addRoundedRect(box, std::abs(corner.x()) / 2, std::abs(corner.y()) / 2);
        Shape(path, true, true);
        break;
    }
    case EMR_ELLIPSE:
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_PIE:
    case EMR_CHORD:
        ArcShape(type, r);
        break;
    case EMR_ANGLEARC: {
        const double cx = r.S32("AngleArc"), cy = r.S32("AngleArc");
        const double radius = r.U32("AngleArc");
        const double a = ReadFloat(r, "AngleArc"), s = ReadFloat(r, "AngleArc");
        // Built in logical units and mapped as a whole, so a turned or stretched page shapes the
        // arc too. Its end can go into dc_.pos without the inverse transform that ArcTo needs.
        QPainterPath logical;
        const QRectF box(cx - radius, cy - radius, 2 * radius, 2 * radius);
        logical.moveTo(dc_.pos);
        logical.arcTo(box, -a, -s); // counter-clockwise on a y-down page
        dc_.pos = logical.currentPosition();
        Shape(xf_.map(logical), false, true);
        break;
    }
    case EMR_SETPIXELV: {
        const double x = r.S32("SetPixel"), y = r.S32("SetPixel");
        const std::uint32_t color = r.U32("SetPixel");
        Prepare(false, false);
        const QPointF d = Map(QPointF(x, y));
        // Fills one whole target pixel whatever the scale: a point mapped to x 10.7 fills the
        // pixel from 10 to 11.
        p_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), Color(color));
        break;
    }
    case EMR_BEGINPATH:
    case EMR_ENDPATH:
    case EMR_ABORTPATH:
    case EMR_CLOSEFIGURE:
    case EMR_FILLPATH:
    case EMR_STROKEPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_SELECTCLIPPATH:
    case EMR_FLATTENPATH:
    case EMR_WIDENPATH:
        EndPathRecord(type, r);
        break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW:
        TextRecord(type, r);
        break;
    case EMR_SMALLTEXTOUT:
        SmallText(r);
        break;
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
        Regions(type, r);
        break;
    case EMR_GRADIENTFILL:
        Gradient(r);
        break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_PLGBLT:
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
        Blit(type, r);
        break;
    default:
        break; // records without a drawing meaning here, and unknown ones
    }
}

} // namespace emf
