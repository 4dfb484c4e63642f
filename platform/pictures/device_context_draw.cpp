// The device context's drawing: lines, shapes, arcs, paths, regions, gradients and text.
#include "platform/graphics/gdi_constants.h"
#include "platform/graphics/gdi_geometry.h"
#include "platform/graphics/raster_ops.h"
#include "platform/pictures/device_context.h"

#include <cmath>

namespace gdi {

namespace {

// Cubic Bézier segments after a start point: three points each.
void dc_AddBeziers(QPainterPath& path, std::span<const QPointF> pts)
{
    // A trailing group of fewer than three points is dropped: seven points give curves at i = 0
    // and i = 3, and the seventh is ignored. The path must already stand at the start point,
    // because cubicTo continues from its current position.
    for (std::size_t i = 0; i + 2 < pts.size(); i += 3)
        path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
}

// Hands each figure of a poly-polygon or poly-polyline to `add`, up to the first count its
// points run short of.
template <class Add>
void dc_ForEachFigure(
    std::span<const QPointF> logical, std::span<const std::uint32_t> counts, Add add)
{
    std::size_t at = 0;
    for (const std::uint32_t n : counts) {
        // Compared with what is left instead of adding to `at`, which cannot pass the end, so the
        // subtraction does not wrap. Ten points with counts 4, 5, 3 yield two figures; the third
        // wants three points where one is left. A count of zero passes an empty span to `add`.
        if (n > logical.size() - at)
            break;
        add(logical.subspan(at, n));
        at += n;
    }
}

} // namespace

// Gives the device box of an upright shape, or nothing when the page is rotated or sheared, in
// which case the callers map an outline of their own.
std::optional<QRectF> DeviceContext::ShapeBox(QRectF logical) const
{
    // Boxes keep GDI's exclusive right and bottom edges when the page is not turned.
    if (xf_.type() > QTransform::TxScale)
        return std::nullopt;
    const QRectF box = MapRect(logical);
    // Pictures tile pen-less fills edge to edge; filling the whole box keeps them free of
    // the one-pixel seams that GDI's smaller pen-less fill would leave, as other players do.
    if (PenNull())
        return box;
    // An outline's corners as MapToPixel puts them.
    const QRectF snapped(QPointF(SnapToPixel(box.left()), SnapToPixel(box.top())),
        QPointF(SnapToPixel(box.right()), SnapToPixel(box.bottom())));
    // The style word also carries flags such as PS_GEOMETRIC, so it is masked before the
    // comparison.
    return OutlineRect(snapped, PenWidth(), (dc_.pen.style & PS_STYLE_MASK) == PS_INSIDEFRAME);
}

// Common end of the path-based shapes; `device` is already mapped. Inside a path bracket the
// figure is only collected and `fill` and `stroke` are ignored, since the call that later consumes
// the path decides both.
void DeviceContext::DrawPath(const QPainterPath& device, bool fill, bool stroke)
{
    if (inPath_) {
        path_.addPath(device);
        return;
    }
    // Tested after the bracket, so figures are still recorded while Nop() holds and can serve a
    // later clip path.
    if (Nop())
        return;
    QPainterPath shape = device;
    shape.setFillRule(FillRule());
    Prepare(fill, stroke && !PenNull());
    p_.drawPath(shape);
}

// Snaps each vertex with MapToPixel and joins them with lines. No points give an empty path, which
// adds nothing when appended to another.
QPainterPath DeviceContext::Figure(std::span<const QPointF> logical, bool close) const
{
    QPainterPath path;
    if (logical.empty())
        return path;
    path.moveTo(MapToPixel(logical[0]));
    for (std::size_t i = 1; i < logical.size(); ++i)
        path.lineTo(MapToPixel(logical[i]));
    if (close)
        path.closeSubpath();
    return path;
}

QPolygonF DeviceContext::MapPolygon(std::span<const QPointF> logical) const
{
    QPolygonF poly;
    // Room for one point more than given, because PolyPolygon appends the first point again.
    poly.reserve(qsizetype(logical.size()) + 1);
    for (const QPointF& pt : logical)
        poly << MapToPixel(pt);
    return poly;
}

void DeviceContext::LineTo(QPointF to)
{
    const QPointF from = dc_.pos;
    // The position moves even when nothing is drawn, since the next line starts there. It is kept
    // in logical units and mapped at each use, so a mapping change in between applies to it.
    dc_.pos = to;
    // In a bracket the line continues from the path's own end, which BeginPath set to the current
    // position, so `from` is not used.
    if (inPath_) {
        path_.lineTo(MapToPixel(to));
        return;
    }
    if (Nop() || PenNull())
        return;
    Prepare(false, true);
    p_.drawLine(MapToPixel(from), MapToPixel(to));
}

// Leaves the current position alone, unlike PolylineTo.
void DeviceContext::Polyline(std::span<const QPointF> logical)
{
    if (inPath_) {
        path_.addPath(Figure(logical, false));
        return;
    }
    if (Nop() || logical.size() < 2)
        return;
    Prepare(false, true);
    p_.drawPolyline(MapPolygon(logical));
}

void DeviceContext::Polygon(std::span<const QPointF> logical)
{
    if (inPath_) {
        path_.addPath(Figure(logical, true));
        return;
    }
    if (Nop() || logical.size() < 2)
        return;
    Prepare(true, true);
    // drawPolygon joins the last point to the first by itself, so the mapped points need no
    // repeated start.
    p_.drawPolygon(MapPolygon(logical), FillRule());
}

void DeviceContext::PolylineTo(std::span<const QPointF> logical)
{
    // Leaves before back() is called, which is undefined on an empty span.
    if (logical.empty())
        return;
    if (inPath_) {
        // Continues the open figure from the current position.
        if (path_.elementCount() == 0)
            path_.moveTo(MapToPixel(dc_.pos));
        // Appended directly instead of through DrawPath, whose addPath would begin a new subpath
        // and break the figure in progress.
        for (const QPointF& pt : logical)
            path_.lineTo(MapToPixel(pt));
        dc_.pos = logical.back();
        return;
    }
    QPainterPath path;
    path.moveTo(MapToPixel(dc_.pos));
    for (const QPointF& pt : logical)
        path.lineTo(MapToPixel(pt));
    dc_.pos = logical.back();
    DrawPath(path, false, true);
}

// The first point is the start and the rest are taken in threes, so four points make one curve and
// seven make two joined ones. The points go through Map, not the MapToPixel used for straight
// lines. The current position is neither read nor changed.
void DeviceContext::PolyBezier(std::span<const QPointF> logical)
{
    if (logical.empty())
        return;
    std::vector<QPointF> dev;
    dev.reserve(logical.size());
    for (const QPointF& pt : logical)
        dev.push_back(Map(pt));
    QPainterPath path;
    path.moveTo(dev[0]);
    dc_AddBeziers(path, std::span(dev).subspan(1));
    DrawPath(path, false, true);
}

// Here every point belongs to a segment and the curve starts at the current position, so three
// points make one curve where PolyBezier needs four.
void DeviceContext::PolyBezierTo(std::span<const QPointF> logical)
{
    if (logical.empty())
        return;
    std::vector<QPointF> dev;
    dev.reserve(logical.size());
    for (const QPointF& pt : logical)
        dev.push_back(Map(pt));
    if (inPath_) {
        if (path_.elementCount() == 0)
            path_.moveTo(Map(dc_.pos));
        // Extends the open figure in place, for the same reason as in PolylineTo.
        dc_AddBeziers(path_, dev);
        dc_.pos = logical.back();
        return;
    }
    QPainterPath path;
    path.moveTo(Map(dc_.pos));
    dc_AddBeziers(path, dev);
    dc_.pos = logical.back();
    DrawPath(path, false, true);
}

void DeviceContext::PolyPolygon(
    std::span<const QPointF> logical, std::span<const std::uint32_t> counts)
{
    // Each polygon is closed by a line back to its first point.
    QPainterPath path;
    dc_ForEachFigure(logical, counts, [&](std::span<const QPointF> figure) {
        // front() below needs at least one point, and a count of zero is possible.
        if (figure.empty())
            return;
        QPolygonF poly = MapPolygon(figure);
        // addPolygon leaves its subpath open, so without the repeated point the outline would lack
        // its last side.
        poly << poly.front();
        path.addPolygon(poly);
    });
    // All figures are drawn as one path, so the fill rule works across them: under the odd-even
    // rule a square inside another becomes a hole.
    DrawPath(path, true, true);
}

void DeviceContext::PolyPolyline(
    std::span<const QPointF> logical, std::span<const std::uint32_t> counts)
{
    QPainterPath path;
    dc_ForEachFigure(logical, counts,
        [&](std::span<const QPointF> figure) { path.addPath(Figure(figure, false)); });
    DrawPath(path, false, true);
}

void DeviceContext::PolyDraw(std::span<const QPointF> logical, std::span<const std::uint8_t> kinds)
{
    // Kinds: PT_MOVETO 6, PT_LINETO 2, PT_BEZIERTO 4, with PT_CLOSEFIGURE 1.
    QPainterPath path;
    path.moveTo(MapToPixel(dc_.pos));
    // The shorter of the two spans sets the length, so each point used has a kind.
    const std::size_t n = std::min(logical.size(), kinds.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Masking with 6 removes the close bit: kind 3 is a line (2) that also closes its figure.
        const int kind = kinds[i] & 6;
        if (kind == 6) {
            path.moveTo(MapToPixel(logical[i]));
        } else if (kind == 4 && i + 2 < n) {
            path.cubicTo(Map(logical[i]), Map(logical[i + 1]), Map(logical[i + 2]));
            // Steps to the curve's end point, so the close test below reads that point's kind. For
            // kinds 4, 4, 5 the index goes from 0 to 2 and the 5 closes the figure.
            i += 2;
        } else {
            // Also takes curve points with fewer than two points after them, which become straight
            // lines.
            path.lineTo(MapToPixel(logical[i]));
        }
        if (kinds[i] & 1)
            path.closeSubpath();
    }
    if (n > 0)
        dc_.pos = logical[n - 1];
    DrawPath(path, false, true);
}

void DeviceContext::Rectangle(QRectF logical)
{
    const auto box = ShapeBox(logical);
    // A direct drawRect serves an upright box outside a bracket; the other cases need a path.
    if (inPath_ || !box) {
        QPainterPath path;
        if (box) {
            path.addRect(*box);
        } else {
            path.addRect(logical.normalized());
            // Mapping the path instead of a rectangle keeps the four turned corners, where a
            // mapped rectangle would be their upright bounding box.
            path = xf_.map(path);
        }
        DrawPath(path, true, true);
        return;
    }
    if (Nop())
        return;
    Prepare(true, true);
    p_.drawRect(*box);
}

void DeviceContext::Ellipse(QRectF logical)
{
    const auto box = ShapeBox(logical);
    if (inPath_ || !box) {
        QPainterPath outline;
        outline.addRect(logical.normalized());
        const QRectF bounds = box ? *box : xf_.map(outline).boundingRect();
        if (bounds.width() <= 0 || bounds.height() <= 0)
            return;
        QPainterPath path;
        path.addEllipse(bounds);
        DrawPath(path, true, true);
        return;
    }
    if (Nop())
        return;
    Prepare(true, true);
    p_.drawEllipse(*box);
}

void DeviceContext::RoundRect(QRectF logical, QSizeF corner)
{
    const auto box = ShapeBox(logical);
    if (inPath_ || !box) {
        QPainterPath outline;
        outline.addRect(logical.normalized());
        const QRectF bounds = box ? *box : xf_.map(outline).boundingRect();
        // Subtracting the mapped origin removes the page's offset and leaves the corner's extent.
        // It is a full width and height while Qt wants radii, hence the halves: a 20 by 10 corner
        // at scale 2 gives radii 20 and 10.
        const QPointF c = Map(QPointF(corner.width(), corner.height())) - Map(QPointF(0, 0));
        QPainterPath path;
        path.addRoundedRect(bounds, std::abs(c.x()) / 2, std::abs(c.y()) / 2);
        DrawPath(path, true, true);
        return;
    }
    if (Nop())
        return;
    Prepare(true, true);
    // An upright page has just its two scale factors to apply; abs() covers mirrored axes, whose
    // factor is negative.
    p_.drawRoundedRect(
        *box, std::abs(corner.width() * xf_.m11()) / 2, std::abs(corner.height() * xf_.m22()) / 2);
}

// The start and end points need not lie on the curve: each one's angle as seen in the box picks
// where the arc begins or stops.
void DeviceContext::Arc(ArcKind kind, QRectF logical, QPointF start, QPointF end)
{
    QRectF box;
    if (const auto upright = ShapeBox(logical)) {
        box = *upright;
    } else {
        QPainterPath outline;
        outline.addRect(logical.normalized());
        box = xf_.map(outline).boundingRect();
    }
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const double a0 = RadialAngle(box, Map(start));
    const double a1 = RadialAngle(box, Map(end));
    // Qt counts positive sweeps counter-clockwise, so a clockwise arc is the opposite sweep
    // negated. From 90 to 0 degrees that is -90, against 270 the other way.
    const double sweep
        = dc_.clockwise ? -CounterClockwiseSweep(a1, a0) : CounterClockwiseSweep(a0, a1);
    QPainterPath path;
    switch (kind) {
    case ArcKind::Pie:
        path.moveTo(box.center());
        // arcTo first draws a line from the current point to the arc's start, which makes one
        // radius; closing the figure makes the other.
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
        break;
    case ArcKind::ArcTo:
        path.moveTo(MapToPixel(dc_.pos));
        path.arcTo(box, a0, sweep);
        // The path is in device units and the position in logical ones, so the end point goes back
        // through the inverse.
        dc_.pos = xf_.inverted().map(path.currentPosition());
        break;
    case ArcKind::Arc:
    case ArcKind::Chord:
        // Moves to the arc's start first, or arcTo would add a line leading to it.
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, sweep);
        if (kind == ArcKind::Chord)
            path.closeSubpath();
        break;
    }
    DrawPath(path, kind == ArcKind::Pie || kind == ArcKind::Chord, true);
}

// Built in logical units and mapped as a whole, so the end position needs no inverse as it does in
// Arc, and a turned page turns the arc with it.
void DeviceContext::AngleArc(
    QPointF centre, double radius, double startDegrees, double sweepDegrees)
{
    QPainterPath logical;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    logical.moveTo(dc_.pos);
    logical.arcTo(box, -startDegrees, -sweepDegrees); // counter-clockwise on a y-down page
    dc_.pos = logical.currentPosition();
    DrawPath(xf_.map(logical), false, true);
}

void DeviceContext::SetPixel(QPointF logical, std::uint32_t color)
{
    Prepare(false, false);
    // The size is not mapped, so the dot stays one unit wide at any page scale.
    p_.fillRect(QRectF(MapToPixel(logical), QSizeF(1, 1)), Color(color));
}

// --- paths ------------------------------------------------------------------------------

void DeviceContext::BeginPath()
{
    // Starting a bracket discards a path left from an earlier one, and seeds the new one so that a
    // LineTo can follow at once.
    inPath_ = true;
    path_ = QPainterPath();
    path_.moveTo(MapToPixel(dc_.pos));
}

void DeviceContext::EndPath()
{
    // The path is kept, for the fill, stroke or clip call that consumes it.
    inPath_ = false;
}

void DeviceContext::AbortPath()
{
    inPath_ = false;
    path_ = QPainterPath();
}

void DeviceContext::CloseFigure()
{
    if (inPath_)
        path_.closeSubpath();
}

void DeviceContext::FillPath()
{
    // Must come before DrawPath, which would otherwise append the path to itself and draw nothing.
    // The path is emptied afterwards, so it can be used once.
    inPath_ = false;
    DrawPath(path_, true, false);
    path_ = QPainterPath();
}

void DeviceContext::StrokePath()
{
    inPath_ = false;
    DrawPath(path_, false, true);
    path_ = QPainterPath();
}

void DeviceContext::StrokeAndFillPath()
{
    inPath_ = false;
    DrawPath(path_, true, true);
    path_ = QPainterPath();
}

// Turns the collected path into a region under the current fill rule and combines it with the clip
// as `mode` says; the path is used up.
void DeviceContext::SelectClipPath(int mode)
{
    inPath_ = false;
    QPainterPath shape = path_;
    shape.setFillRule(FillRule());
    Combine(PathRegion(shape), mode);
    path_ = QPainterPath();
}

QRegion DeviceContext::PathRegion(const QPainterPath& path) const
{
    // Filled on a mask of the target and read back row by row: the region a polygon makes
    // directly costs more and, on far-off points, loses memory inside the toolkit.
    QImage mask(target_.size(), QImage::Format_Alpha8);
    // An empty target makes a null image, and the result is then an empty region.
    if (mask.isNull())
        return {};
    mask.fill(0);
    QPainter mp(&mask);
    mp.setPen(Qt::NoPen);
    mp.setBrush(Qt::black);
    // The mask starts at 0, 0 while the path is in target coordinates. With the target's left at
    // 100, x = 130 falls in column 30, and the offset is added back when the run is stored.
    mp.translate(-target_.topLeft());
    mp.drawPath(path);
    mp.end();
    std::vector<QRect> rows;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < mask.width();) {
            // Pixels covered by at least half count as inside.
            if (line[x] < 128) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < mask.width() && line[x] >= 128)
                ++x;
            rows.emplace_back(target_.left() + from, target_.top() + y, x - from, 1);
        }
    }
    QRegion region;
    // setRects needs sorted rectangles that neither overlap nor touch sideways. The scan ensures
    // this: rows go downwards, runs go left to right, and at least one outside pixel parts two
    // runs.
    region.setRects(rows.data(), int(rows.size()));
    return region;
}

// --- regions and gradients --------------------------------------------------------------

void DeviceContext::FillRgn(const QRegion& device, const Brush& brush)
{
    Prepare(false, false);
    const QBrush b = MakeBrush(brush);
    // A region's rectangles do not overlap, so a drawing mode that mixes with the target touches
    // each pixel once.
    for (const QRect& r : device)
        p_.fillRect(r, b);
}

void DeviceContext::FrameRgn(const QRegion& device, const Brush& brush)
{
    Prepare(false, false);
    QPainterPath path;
    path.addRegion(device);
    p_.strokePath(path, QPen(MakeBrush(brush), 1));
}

void DeviceContext::InvertRgn(const QRegion& device)
{
    Prepare(false, false);
    // Set after Prepare so that it is the mode in force. The result depends on the target alone,
    // so the white below is arbitrary.
    gdi::SetComposition(p_, QPainter::RasterOp_NotDestination);
    for (const QRect& r : device)
        p_.fillRect(r, Qt::white);
}

void DeviceContext::GradientFill(std::span<const GradientVertex> vertices,
    std::span<const std::uint32_t> indices, std::uint32_t mode)
{
    std::vector<QPointF> at;
    at.reserve(vertices.size());
    for (const GradientVertex& v : vertices)
        at.push_back(Map(v.logical));
    Prepare(false, false);
    const std::size_t step = mode == 2 ? 3 : 2;
    // A trailing incomplete group is ignored: seven indices in threes give two triangles.
    for (std::size_t s = 0; s + step <= indices.size(); s += step) {
        if (mode == 2) { // triangles, filled with their mean colour
            const std::uint32_t a = indices[s], b = indices[s + 1], c = indices[s + 2];
            // An index past the vertices skips its own shape, and the rest are still drawn.
            if (a >= at.size() || b >= at.size() || c >= at.size())
                continue;
            const QColor& ca = vertices[a].color;
            const QColor& cb = vertices[b].color;
            const QColor& cc = vertices[c].color;
            // Pure red, green and blue corners average to 85, 85, 85.
            const QColor mean((ca.red() + cb.red() + cc.red()) / 3,
                (ca.green() + cb.green() + cc.green()) / 3,
                (ca.blue() + cb.blue() + cc.blue()) / 3);
            QPainterPath path;
            path.addPolygon(QPolygonF({ at[a], at[b], at[c] }));
            p_.fillPath(path, mean);
            continue;
        }
        const std::uint32_t a = indices[s], b = indices[s + 1];
        if (a >= at.size() || b >= at.size())
            continue;
        const QRectF box = QRectF(at[a], at[b]).normalized();
        // The second point shares one coordinate with the first, so colour changes along one axis:
        // across for mode 0, downwards otherwise. The gradient uses the vertices as given, not the
        // normalized box, so the first colour stays at its vertex even when that is the right or
        // lower one.
        QLinearGradient g(
            at[a], mode == 0 ? QPointF(at[b].x(), at[a].y()) : QPointF(at[a].x(), at[b].y()));
        g.setColorAt(0, vertices[a].color);
        g.setColorAt(1, vertices[b].color);
        p_.fillRect(box, g);
    }
}

// --- text -------------------------------------------------------------------------------

void DeviceContext::TextOut(wmf::TextRun run)
{
    wmf::TextState state;
    state.toDevice = xf_;
    state.align = dc_.textAlign;
    state.color = Color(dc_.textColor);
    state.background = Color(dc_.bkColor);
    state.opaque = dc_.bkMode == OPAQUE;
    state.charExtra = dc_.charExtra;
    const bool updateCp = dc_.textAlign & TA_UPDATECP;
    // With TA_UPDATECP the run's own reference point is replaced by the current position, which
    // then advances by the text's width, so successive runs follow each other.
    if (updateCp)
        run.ref = dc_.pos;
    const bool clipped = run.options & ETO_CLIPPED;
    Prepare(false, false);
    SetComposition(p_, QPainter::CompositionMode_SourceOver); // text ignores the drawing mode
    const double advance = wmf::DrawMetafileText(p_, dc_.font, run, state, faces_);
    if (clipped) // the text's own clip is not the device context's
        clipApplied_ = false;
    if (updateCp)
        dc_.pos.rx() += advance;
}

} // namespace gdi
