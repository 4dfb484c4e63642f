/*
 * Draws GDI-style shapes, text and images on a Qt paint device. The drawing methods first call
 * Apply, which turns Pen, Brush and Font into the painter's state and tells whether the painter is
 * active; they then either work out the pixels themselves or hand the shape to Qt. Curves and
 * polygons are filled as runs of whole pixels as long as the painter is only shifted by whole
 * pixels, and left to Qt otherwise. MoveTo, LineTo and TextOut share the current position penPos_.
 * Methods that need another pen or mix mode for a moment set it after Apply, and the next Apply
 * puts the canvas's own back.
 */
#include "platform/graphics/canvas.h"

#include "platform/graphics/gdi_constants.h"
#include "platform/graphics/gdi_geometry.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/graphics_log.h"
#include "platform/graphics/raster_ops.h"

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {
QColor canvas_QColor(TColor c)
{
    c = ColorToRGB(c);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QPainter::CompositionMode canvas_PenComposition(TPenMode mode)
{
    // Indexed by the enumerator's value, so the entries must stay in the order in which TPenMode
    // declares its modes.
    static constexpr int kRop2[] = { gdi::R2_COPYPEN, gdi::R2_NOT, gdi::R2_XORPEN, gdi::R2_MASKPEN,
        gdi::R2_MERGEPEN, gdi::R2_NOTCOPYPEN, gdi::R2_BLACK, gdi::R2_WHITE, gdi::R2_NOP };
    return gdi::Rop2Composition(kRop2[int(mode)]);
}

std::uint32_t canvas_CopyRop(TCopyMode mode)
{
    // Indexed by the value of TCopyMode, so the order matters here too. There is no range check.
    static constexpr std::uint32_t kRop[] = { gdi::SRCCOPY, gdi::SRCAND, gdi::SRCINVERT,
        gdi::SRCPAINT, gdi::NOTSRCCOPY, gdi::BLACKNESS, gdi::WHITENESS };
    return kRop[int(mode)];
}

Qt::PenStyle canvas_QtPenStyle(TPenStyle style)
{
    switch (style) {
    case TPenStyle::psDash:
        return Qt::DashLine;
    case TPenStyle::psDot:
        return Qt::DotLine;
    case TPenStyle::psDashDot:
        return Qt::DashDotLine;
    case TPenStyle::psDashDotDot:
        return Qt::DashDotDotLine;
    case TPenStyle::psClear:
        return Qt::NoPen;
    // An inside-frame pen is drawn solid as well; what sets it apart is the box that OutlineRect
    // works out for it.
    default:
        return Qt::SolidLine;
    }
}

bool canvas_SamePen(const TPen& a, const TPen& b)
{
    // System colours are compared as what they stand for now.
    return ColorToRGB(a.Color) == ColorToRGB(b.Color) && a.Width == b.Width && a.Style == b.Style
        && a.Mode == b.Mode;
}

bool canvas_SameBrush(const TBrush& a, const TBrush& b)
{
    return ColorToRGB(a.Color) == ColorToRGB(b.Color) && a.Style == b.Style;
}

Qt::BrushStyle canvas_QtBrushStyle(TBrushStyle style)
{
    switch (style) {
    case TBrushStyle::bsClear:
        return Qt::NoBrush;
    case TBrushStyle::bsHorizontal:
        return Qt::HorPattern;
    case TBrushStyle::bsVertical:
        return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal:
        return Qt::FDiagPattern;
    case TBrushStyle::bsBDiagonal:
        return Qt::BDiagPattern;
    case TBrushStyle::bsCross:
        return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross:
        return Qt::DiagCrossPattern;
    default:
        return Qt::SolidPattern;
    }
}

QString canvas_Q(const std::string& s)
{
    return QString::fromStdString(s);
}
}

TCanvas::TCanvas(QPaintDevice* device)
    : device_(device)
    , painter_(std::make_unique<QPainter>())
{
    if (device_ == nullptr)
        return;
    // A QPainter needs a device with a size that nobody else is painting on. If begin is not
    // reached, the painter stays inactive and Apply answers false.
    if (!device_->paintingActive() && device_->width() > 0 && device_->height() > 0)
        painter_->begin(device_);
    else
        qCDebug(lcGraphics) << "canvas cannot paint on its device: size" << device_->width() << "x"
                            << device_->height() << "painting elsewhere"
                            << device_->paintingActive();
}

TCanvas::~TCanvas()
{
    // Ending the painter still uses the device, so the device must outlive the canvas.
    if (painter_->isActive())
        painter_->end();
}

// Brings the painter in line with Pen, Brush and Font; false means nothing can be painted. The Qt
// pen and brush are rebuilt only when their values, or the system colours behind them, have
// changed. They are still handed to the painter each time, because text drawing or a user of
// Painter may have left another pen there.
bool TCanvas::Apply()
{
    if (!painter_->isActive())
        return false;
    drawn_ = true;
    QPainter& p = *painter_;
    constexpr auto kHints
        = QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;
    // Smoothing is kept off so that edges are whole pixels of one colour. It is checked each time
    // because a user of Painter may have turned it on.
    if (p.renderHints() & kHints)
        p.setRenderHints(kHints, false);

    // The painter compares what it is given with what it has; only making them costs.
    if (!toolsMade_ || !canvas_SamePen(Pen, madePenFrom_)
        || !canvas_SameBrush(Brush, madeBrushFrom_)) {
        const bool nop = Pen.Mode == TPenMode::pmNop;
        QColor penColor = canvas_QColor(Pen.Color);
        QColor brushColor = canvas_QColor(Brush.Color);
        // The pen's mode governs the fill as well as the outline, so both colours are replaced.
        if (Pen.Mode == TPenMode::pmBlack)
            penColor = brushColor = Qt::black;
        else if (Pen.Mode == TPenMode::pmWhite)
            penColor = brushColor = Qt::white;
        if (nop || Pen.Style == TPenStyle::psClear) {
            madePen_ = QPen(Qt::NoPen);
        } else {
            // A width of 0 or less counts as one pixel.
            const int width = std::max(1, Pen.Width);
            madePen_ = QPen(penColor, width, canvas_QtPenStyle(Pen.Style),
                width > 1 ? Qt::RoundCap : Qt::FlatCap, width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
        }
        madeBrush_
            = nop ? QBrush(Qt::NoBrush) : QBrush(brushColor, canvas_QtBrushStyle(Brush.Style));
        madePenFrom_ = Pen;
        madeBrushFrom_ = Brush;
        toolsMade_ = true;
    }
    p.setPen(madePen_);
    p.setBrush(madeBrush_);
    SetComposition(canvas_PenComposition(Pen.Mode));
    // The font's colour is not compared: it is no part of the QFont, and the text methods set it
    // as the pen colour themselves.
    if (!fontApplied_ || Font.Name != appliedFont_.Name || Font.Height != appliedFont_.Height
        || Font.Style != appliedFont_.Style) {
        p.setFont(Font.ToQFont());
        appliedFont_ = Font;
        fontApplied_ = true;
    }
    return true;
}

void TCanvas::SetComposition(QPainter::CompositionMode mode)
{
    gdi::NoteComposition(*painter_, mode);
    if (painter_->compositionMode() != mode)
        painter_->setCompositionMode(mode);
}

QPainter& TCanvas::Painter()
{
    // Whoever takes the painter may change its font behind our back.
    fontApplied_ = false;
    Apply();
    // Apply has just marked the font as applied. Clearing the mark again makes the next drawing
    // set it anew, whatever the caller did with the painter. Callers should ask for the painter
    // each time rather than keep it across other canvas calls, which set the mark again.
    fontApplied_ = false;
    return *painter_;
}

void TCanvas::MoveTo(int x, int y)
{
    penPos_ = { x, y };
}

// Draws one segment with the pen that Apply has set, so Apply must have run first. A thin line
// takes one pixel per step along its longer axis: from (0,0) to (4,2) there are 4 steps, giving
// (0,0), (1,1), (2,1) and (3,2), while (4,2) is left out.
void TCanvas::LineSegment(TPoint a, TPoint b)
{
    // Equal end points must leave here, since the steps below would be 0 and are divided by.
    if (painter_->pen().style() == Qt::NoPen || a == b)
        return;
    if (Pen.Width > 1) {
        // Wide pens are geometric: round ends covering both points.
        painter_->drawLine(a.X, a.Y, b.X, b.Y);
        return;
    }
    // Thin lines leave out their last pixel, so joined segments meet without overlap and an
    // XOR polyline inverts every pixel once.
    const int dx = b.X - a.X;
    const int dy = b.Y - a.Y;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    // The old pens' patterns, in pixels on and off.
    static const std::vector<int> kDash = { 18, 6 }, kDot = { 3, 3 }, kDashDot = { 9, 6, 3, 6 },
                                  kDashDotDot = { 9, 3, 3, 3, 3, 3 };
    const std::vector<int>* pattern = nullptr;
    if (Pen.Style == TPenStyle::psDash)
        pattern = &kDash;
    else if (Pen.Style == TPenStyle::psDot)
        pattern = &kDot;
    else if (Pen.Style == TPenStyle::psDashDot)
        pattern = &kDashDot;
    else if (Pen.Style == TPenStyle::psDashDotDot)
        pattern = &kDashDotDot;
    int period = 0;
    if (pattern != nullptr)
        for (int n : *pattern)
            period += n;
    QPolygon points;
    points.reserve(steps);
    for (int i = 0; i < steps; ++i) {
        if (pattern != nullptr) {
            // The place within one period; walking the lengths switches between on and off at each
            // boundary. For psDashDot the period is 24: step 16 passes 9 and 6, leaving 1, which
            // falls in the 3 pixels that are on. The pattern starts afresh with each segment.
            int at = i % period;
            bool on = true;
            for (int n : *pattern) {
                if (at < n)
                    break;
                at -= n;
                on = !on;
            }
            if (!on)
                continue;
        }
        const int x = a.X + int(std::lround(double(dx) * i / steps));
        const int y = a.Y + int(std::lround(double(dy) * i / steps));
        points.append(QPoint(x, y));
    }
    // The gaps have already been left out point by point, so the pen for the points must be solid.
    // Restoring afterwards matters, because the next segment reads the painter's pen again.
    QPen solid = painter_->pen();
    solid.setStyle(Qt::SolidLine);
    solid.setCapStyle(Qt::SquareCap);
    painter_->save();
    painter_->setPen(solid);
    painter_->drawPoints(points);
    painter_->restore();
}

void TCanvas::LineTo(int x, int y)
{
    if (Apply())
        LineSegment(penPos_, { x, y });
    // The position moves even when the canvas cannot paint, so later calls still start from the
    // right place.
    penPos_ = { x, y };
}

// Joins the points without closing the figure and leaves the current position alone. With a thin
// pen the very last point stays unpainted; a single point draws nothing.
void TCanvas::Polyline(std::span<const TPoint> points)
{
    if (points.empty())
        return;
    if (Apply()) {
        for (std::size_t i = 1; i < points.size(); ++i)
            LineSegment(points[i - 1], points[i]);
    }
}

void TCanvas::FillRect(const TRect& r)
{
    if (r.IsEmpty() || Brush.Style == TBrushStyle::bsClear || !Apply())
        return;
    // A pattern copy: the pen's mix mode does not apply.
    SetComposition(QPainter::CompositionMode_SourceOver);
    painter_->fillRect(r.ToQRect(), painter_->brush());
}

// Draws a border one pixel thick with the brush, not the pen. The sides leave out the top and
// bottom rows, and the size checks cover rectangles one pixel high or wide, so no pixel is filled
// twice: 3 by 3 gives 3 + 3 + 1 + 1 = 8 pixels.
void TCanvas::FrameRect(const TRect& r)
{
    if (r.IsEmpty() || Brush.Style == TBrushStyle::bsClear || !Apply())
        return;
    SetComposition(QPainter::CompositionMode_SourceOver);
    const QBrush brush = painter_->brush();
    painter_->fillRect(QRect(r.Left, r.Top, r.Width(), 1), brush);
    if (r.Height() > 1)
        painter_->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), brush);
    if (r.Height() > 2) {
        painter_->fillRect(QRect(r.Left, r.Top + 1, 1, r.Height() - 2), brush);
        if (r.Width() > 1)
            painter_->fillRect(QRect(r.Right - 1, r.Top + 1, 1, r.Height() - 2), brush);
    }
}

QRectF TCanvas::OutlineRect(const TRect& r) const
{
    // A pen that leaves no mark counts as width 0, any other as at least 1, which matches the
    // width Apply gives the Qt pen.
    const bool pen = Pen.Style != TPenStyle::psClear && Pen.Mode != TPenMode::pmNop;
    return gdi::OutlineRect(QRectF(r.ToQRect()), pen ? std::max(1, Pen.Width) : 0,
        Pen.Style == TPenStyle::psInsideFrame);
}

void TCanvas::Rectangle(const TRect& r)
{
    if (r.IsEmpty() || !Apply())
        return;
    // Apply has set both tools, so this one call fills and outlines.
    painter_->drawRect(OutlineRect(r));
}

namespace {
// GDI puts a pixel's centre on integer coordinates, Qt half a pixel further on, and Qt's
// aliased rasteriser settles ties its own way; small shapes then lose or gain a row. The
// shapes below are therefore scan-converted here, by GDI's rules, as runs of whole pixels.
struct canvas_Run {
    int y, x0, x1; // x1 inclusive
};

// Pixels (x, y) whose centre lies in the ellipse inscribed in the box's pixels, one run a row.
struct canvas_EllipseShape {
    double cx, cy, a, b; // centre and semi-axes in pixel-centre coordinates
    std::vector<canvas_Run> rows;

    // Rows are kept from `top` to `bottom` only (those that can be seen, and one beyond).
    canvas_EllipseShape(const QRectF& outline, int top, int bottom)
        : cx(outline.center().x())
        , cy(outline.center().y())
        , a(outline.width() / 2 + 0.5)
        , b(outline.height() / 2 + 0.5)
    {
        // Lets a pixel centre that lies right on the curve count as inside despite rounding.
        constexpr double eps = 1e-9;
        // The half pixel added to each semi-axis reaches the outer edge of the border pixels. A
        // box from 0 to 9 has centre 4.5 and semi-axis 5, so its rows run from ceil(-0.5) = 0 to
        // floor(9.5) = 9, ten in all. The limits are compared as doubles before the result becomes
        // an int.
        const int first = int(std::max<double>(top, std::ceil(cy - b - eps)));
        const int last = int(std::min<double>(bottom, std::floor(cy + b + eps)));
        for (int y = first; y <= last; ++y) {
            const double dy = (y - cy) / b;
            // At the topmost and bottommost rows rounding can push the difference just below zero,
            // and the root would then be NaN.
            const double half = a * std::sqrt(std::max(0.0, 1 - dy * dy));
            const int x0 = int(std::ceil(cx - half - eps));
            const int x1 = int(std::floor(cx + half + eps));
            if (x0 <= x1)
                rows.push_back({ y, x0, x1 });
        }
    }
    // Counter-clockwise on screen from 3 o'clock, in degrees, scaled to the unit circle so
    // that radials keep their meaning on wide and tall ellipses.
    double Angle(double x, double y) const
    {
        // The sign of y is turned because it grows downwards on screen: a point straight above the
        // centre gives 90.
        return std::atan2(-(y - cy) / b, (x - cx) / a) * 180.0 / std::numbers::pi;
    }
    const canvas_Run* Row(int y) const
    {
        if (rows.empty() || y < rows.front().y || y > rows.back().y)
            return nullptr;
        // The index holds because the rows are consecutive. The half-width grows towards the
        // middle, so a row too narrow to hold a pixel centre can be dropped only at the top or
        // bottom end.
        return &rows[std::size_t(y - rows.front().y)];
    }
    bool Contains(int x, int y) const
    {
        const canvas_Run* r = Row(y);
        return r != nullptr && x >= r->x0 && x <= r->x1;
    }
    // A pixel of the shape with a side-neighbour outside it: a thin, unbroken outline.
    bool OnEdge(int x, int y) const
    {
        return !Contains(x - 1, y) || !Contains(x + 1, y) || !Contains(x, y - 1)
            || !Contains(x, y + 1);
    }
    // The point where the radial at `degrees` crosses the pen's path, in whole pixels.
    TPoint Crossing(double degrees) const
    {
        const double t = degrees * std::numbers::pi / 180.0;
        // Taking off the half pixel that the constructor added leads back to the middle of the
        // outline pixels.
        return { int(std::lround(cx + (a - 0.5) * std::cos(t))),
            int(std::lround(cy - (b - 0.5) * std::sin(t))) };
    }
};

void canvas_FillRuns(QPainter& painter, const std::vector<canvas_Run>& runs, const QBrush& brush)
{
    for (const canvas_Run& r : runs)
        painter.fillRect(QRect(r.x0, r.y, r.x1 - r.x0 + 1, 1), brush);
}

bool canvas_InSweep(double angle, double from, double sweep)
{
    // The second test is for an angle that rounding puts just short of the start: its sweep would
    // come out near a full turn, and pixels on the starting radial would be lost.
    return gdi::CounterClockwiseSweep(from, angle) <= sweep + 1e-9
        || std::abs(std::remainder(angle - from, 360.0)) < 1e-9;
}
}

bool TCanvas::PixelExact() const
{
    // Runs of pixels are exact only where a pixel stays a pixel.
    const QTransform& t = painter_->worldTransform();
    // A shift by (10, 3) passes, one by (10.5, 3) does not, nor does scaling or rotation.
    return t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx())
        && t.dy() == std::round(t.dy());
}

void TCanvas::Ellipse(const TRect& r)
{
    ArcShape(r, {}, {}, kWholeEllipse);
}

// Common path of Ellipse, Arc, Pie and Chord. The start and end points only give directions from
// the centre, and the arc runs counter-clockwise from the first to the second. Each visible pixel
// of the ellipse is tested for membership and put with the outline or the inside; the inside is
// painted first, then the pen.
void TCanvas::ArcShape(const TRect& r, TPoint start, TPoint end, int kind)
{
    if (r.IsEmpty() || !Apply())
        return;
    const QRectF box = OutlineRect(r);
    const bool whole = kind == kWholeEllipse;
    // Only the pixels on the device are visited, so a huge shape costs what it shows.
    const QTransform& t = painter_->worldTransform();
    // The device's rectangle in the caller's coordinates: with a shift of 20, a device 100 wide
    // shows x from -20 to 79.
    const QRect seen
        = QRect(0, 0, device_->width(), device_->height()).translated(-int(t.dx()), -int(t.dy()));
    // One row beyond the visible ones on each side is kept, or OnEdge would take the first and
    // last visible rows for the shape's border.
    const canvas_EllipseShape shape(box, seen.top() - 1, seen.bottom() + 1);
    const double a0 = whole ? 0 : shape.Angle(start.X, start.Y);
    const double sweep = whole ? 360 : gdi::CounterClockwiseSweep(a0, shape.Angle(end.X, end.Y));
    const int s16 = int(std::lround(a0 * 16)); // Qt counts arcs in sixteenths of a degree
    const int n16 = int(std::lround(sweep * 16));
    auto qtShape = [&](const QRectF& path) {
        if (whole)
            painter_->drawEllipse(path);
        else if (kind == kArc)
            painter_->drawArc(path, s16, n16);
        else if (kind == kPie)
            painter_->drawPie(path, s16, n16);
        else
            painter_->drawChord(path, s16, n16);
    };
    if (!PixelExact()) {
        // Scaled or rotated drawing has no whole pixels to keep.
        qtShape(box);
        return;
    }

    const bool pen = painter_->pen().style() != Qt::NoPen;
    // A thin patterned pen is left out because runs of outline pixels would come out solid.
    const bool thinPen = pen && Pen.Width <= 1 && Pen.Style != TPenStyle::psDash
        && Pen.Style != TPenStyle::psDot && Pen.Style != TPenStyle::psDashDot
        && Pen.Style != TPenStyle::psDashDotDot;
    const bool fill = kind != kArc && painter_->brush().style() != Qt::NoBrush;
    const TPoint p0 = shape.Crossing(a0), p1 = shape.Crossing(a0 + sweep);
    // A full turn counts as whole: each pixel of the ellipse belongs, and no radials or chord are
    // drawn.
    const bool part = !whole && sweep < 360;
    const double chordX = p1.X - p0.X, chordY = p1.Y - p0.Y;
    // Whether a pixel of the ellipse belongs to the shape.
    auto member = [&](int x, int y) {
        if (!part)
            return true;
        // The sign of a cross product tells the side. With p0 (10,5) and p1 (0,5) the arc is the
        // upper half: pixel (5,2) gives -10 * -3 = 30 and is in, (5,8) gives -30 and is out.
        if (kind == kChord) // the arc's side of the chord from p0 to p1
            return chordX * (y - p0.Y) - chordY * (x - p0.X) >= -1e-9;
        // The centre has no direction of its own, so the kind decides: it belongs to a pie but not
        // to an arc.
        if (std::abs(x - shape.cx) < 1e-9 && std::abs(y - shape.cy) < 1e-9)
            return kind == kPie;
        return canvas_InSweep(shape.Angle(x, y), a0, sweep);
    };
    std::vector<canvas_Run> inside, outline;
    auto add = [](std::vector<canvas_Run>& runs, int x, int y) {
        // Pixels arrive row by row from left to right, so only the last run can grow. A gap in the
        // row starts a new one.
        if (!runs.empty() && runs.back().y == y && runs.back().x1 == x - 1)
            runs.back().x1 = x;
        else
            runs.push_back({ y, x, x });
    };
    for (const canvas_Run& row : shape.rows) {
        if (row.y < seen.top() || row.y > seen.bottom())
            continue;
        for (int x = std::max(row.x0, seen.left()); x <= std::min(row.x1, seen.right()); ++x) {
            if (!member(x, row.y))
                continue;
            const bool edge = shape.OnEdge(x, row.y);
            // With a thin pen an edge pixel goes to the outline alone, so the fill and the pen do
            // not both mix with it. With other pens, or none, it belongs to the fill, which then
            // also shows in the gaps of a dashed line.
            if (thinPen && edge)
                add(outline, x, row.y);
            else if (kind != kArc)
                add(inside, x, row.y);
        }
    }

    if (fill)
        canvas_FillRuns(*painter_, inside, painter_->brush());
    if (!pen)
        return;
    if (!thinPen) {
        // Wide and patterned pens stroke the path through the outline pixels' centres.
        painter_->save();
        // The inside has been filled already; with the brush left on, Qt would fill it a second
        // time.
        painter_->setBrush(Qt::NoBrush);
        qtShape(box.translated(0.5, 0.5));
        painter_->restore();
        return;
    }
    canvas_FillRuns(*painter_, outline, QBrush(painter_->pen().color()));
    const TPoint c { int(std::lround(shape.cx)), int(std::lround(shape.cy)) };
    if (kind == kPie && part) {
        // The order of the end points matters, as a thin segment leaves out its last pixel. The
        // first radial paints the centre and the second stops short of it, so the centre is
        // painted once.
        LineSegment(c, p0);
        LineSegment(p1, c);
    } else if (kind == kChord && part) {
        LineSegment(p1, p0);
    }
}

void TCanvas::Arc(const TRect& r, TPoint start, TPoint end)
{
    ArcShape(r, start, end, kArc);
}
void TCanvas::Pie(const TRect& r, TPoint start, TPoint end)
{
    ArcShape(r, start, end, kPie);
}
void TCanvas::Chord(const TRect& r, TPoint start, TPoint end)
{
    ArcShape(r, start, end, kChord);
}

// Closes the figure from the last point back to the first, so callers need not repeat the first.
// Fewer than two points draw nothing. The fill is worked out row by row, and the outline is drawn
// over it.
void TCanvas::Polygon(std::span<const TPoint> points)
{
    if (points.size() < 2 || !Apply())
        return;
    if (!PixelExact()) {
        QPolygon poly;
        poly.reserve(int(points.size()));
        for (const TPoint& pt : points)
            poly.append(QPoint(pt.X, pt.Y));
        painter_->drawPolygon(poly, Qt::OddEvenFill);
        return;
    }
    if (painter_->brush().style() != Qt::NoBrush) {
        // A pixel is inside when its centre is, counting a left or top edge in and a right or
        // bottom edge out, alternating between crossings.
        int top = points[0].Y, bottom = points[0].Y;
        for (const TPoint& pt : points)
            top = std::min(top, pt.Y), bottom = std::max(bottom, pt.Y);
        std::vector<canvas_Run> runs;
        std::vector<double> xs;
        const QTransform& t = painter_->worldTransform();
        const int deviceTop = -int(t.dy()), deviceBottom = deviceTop + device_->height();
        const int deviceLeft = -int(t.dx()), deviceRight = deviceLeft + device_->width() - 1;
        // Only rows on the device are visited. The bottom row is left out: a square with corners
        // (0,0) and (4,4) fills rows 0 to 3, each with crossings 0 and 4 and so pixels 0 to 3.
        for (int y = std::max(top, deviceTop); y < std::min(bottom, deviceBottom); ++y) {
            xs.clear();
            for (std::size_t i = 0; i < points.size(); ++i) {
                const TPoint a = points[i], b = points[(i + 1) % points.size()];
                // An edge holds its upper end but not its lower one, so a corner where two edges
                // continue downwards is counted once and the crossings in a row come in pairs.
                // Level edges are skipped, which also keeps the division below from having a zero
                // divisor.
                if (a.Y == b.Y || y < std::min(a.Y, b.Y) || y >= std::max(a.Y, b.Y))
                    continue;
                // In doubles: the differences of far-apart corners overflow an int.
                xs.push_back(a.X + (double(y) - a.Y) * (double(b.X) - a.X) / (double(b.Y) - a.Y));
            }
            // The crossings come in the order of the edges and must be sorted before they are
            // taken two by two.
            std::sort(xs.begin(), xs.end());
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
                const int x0 = std::max(deviceLeft, int(std::ceil(xs[i] - 1e-9)));
                const int x1 = std::min(deviceRight, int(std::ceil(xs[i + 1] - 1e-9)) - 1);
                if (x0 <= x1)
                    runs.push_back({ y, x0, x1 });
            }
        }
        canvas_FillRuns(*painter_, runs, painter_->brush());
    }
    if (painter_->pen().style() == Qt::NoPen)
        return;
    if (Pen.Width > 1) {
        painter_->save();
        painter_->setBrush(Qt::NoBrush);
        // The half pixel moves the path from pixel corners to pixel centres, in line with the
        // filled runs.
        QPolygonF poly;
        for (const TPoint& pt : points)
            poly.append(QPointF(pt.X + 0.5, pt.Y + 0.5));
        painter_->drawPolygon(poly);
        painter_->restore();
        return;
    }
    // Each segment leaves out its end, which the next one paints as its start; the index wraps
    // round to close the figure.
    for (std::size_t i = 0; i < points.size(); ++i)
        LineSegment(points[i], points[(i + 1) % points.size()]);
}

const QImage* TCanvas::DeviceImage() const
{
    if (device_ != nullptr && device_->devType() == QInternal::Image)
        return static_cast<const QImage*>(device_);
    return nullptr;
}

// Works only on an image device; other devices and places outside the image give the invalid
// colour. The coordinates are those of the image, without the painter's shift, and any
// transparency is dropped.
TColor TCanvas::Pixel(int x, int y) const
{
    const QImage* image = DeviceImage();
    if (image == nullptr || !image->valid(x, y))
        return TColor(-1); // CLR_INVALID
    const QRgb c = image->pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (!Apply())
        return;
    painter_->save();
    // The pixel is replaced outright, whatever mix mode the pen has.
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->setPen(QPen(canvas_QColor(color), 1));
    painter_->drawPoint(x, y);
    painter_->restore();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& from, const TRect& source)
{
    if (dest.IsEmpty() || source.IsEmpty())
        return;
    QImage part;
    if (const QImage* image = from.DeviceImage())
        part = image->copy(source.ToQRect()); // a deep copy: the source may be this canvas
    else if (from.device_ != nullptr && from.device_->devType() == QInternal::Pixmap)
        part = static_cast<QPixmap*>(from.device_)->copy(source.ToQRect()).toImage();
    else
        return;
    // The copied part has its own origin, so the source rectangle now starts at (0,0).
    // QImage::copy keeps the full size asked for even beyond the image's edge, so the scale to the
    // destination does not change.
    CopyImage(dest, part, Rect(0, 0, source.Width(), source.Height()));
}

void TCanvas::CopyImage(const TRect& dest, const QImage& from, const TRect& source)
{
    if (dest.IsEmpty() || source.IsEmpty() || !Apply())
        return;
    painter_->save();
    switch (CopyMode) {
    // These two need no source pixels, so the image is not read.
    case TCopyMode::cmBlackness:
    case TCopyMode::cmWhiteness:
        painter_->setCompositionMode(QPainter::CompositionMode_Source);
        painter_->fillRect(
            dest.ToQRect(), CopyMode == TCopyMode::cmBlackness ? Qt::black : Qt::white);
        break;
    default: {
        // A plain copy composes, so a bitmap's transparent pixels keep what lies below.
        const QPainter::CompositionMode mode = gdi::SourceBlitMode(canvas_CopyRop(CopyMode)).mode;
        painter_->setCompositionMode(
            mode == QPainter::CompositionMode_Source ? QPainter::CompositionMode_SourceOver : mode);
        painter_->drawImage(dest.ToQRect(), from, source.ToQRect());
        break;
    }
    }
    painter_->restore();
}

// Paints the graphic at its own size with its top left corner at (x, y). The graphic does the
// painting itself and gets this canvas to do it on.
void TCanvas::Draw(int x, int y, const TGraphic& graphic)
{
    if (graphic.Empty())
        return;
    graphic.Draw(*this, Rect(x, y, x + graphic.Width(), y + graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic& graphic)
{
    if (graphic.Empty())
        return;
    graphic.Draw(*this, r);
}

// Built from Font rather than the painter, so text can be measured even when the canvas cannot
// paint. With a device, its resolution counts.
QFontMetrics TCanvas::Metrics() const
{
    if (device_ != nullptr)
        return QFontMetrics(Font.ToQFont(), device_);
    return QFontMetrics(Font.ToQFont());
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    if (Apply()) {
        const QString s = canvas_Q(text);
        const QFontMetrics fm = painter_->fontMetrics();
        if (Brush.Style != TBrushStyle::bsClear)
            painter_->fillRect(
                QRect(x, y, fm.horizontalAdvance(s), fm.height()), canvas_QColor(Brush.Color));
        painter_->setPen(canvas_QColor(Font.Color));
        // Qt places text by its baseline while y is the top of the line, hence the ascent.
        painter_->drawText(QPoint(x, y + fm.ascent()), s);
    }
    // The position moves to the right end of the text even when nothing could be painted.
    penPos_ = { x + TextWidth(text), y };
}

int TCanvas::TextWidth(const std::string& text)
{
    return Metrics().horizontalAdvance(canvas_Q(text));
}

int TCanvas::TextHeight(const std::string& text)
{
    // One line's height for the current font, whatever the text holds, line breaks included.
    return Metrics().height();
}

// Translates the DT_ flags to Qt's, measures the text, then either only adjusts r (DT_CALCRECT) or
// paints. The result is the height of the text; empty text gives 0 and, when measuring, shrinks r
// to nothing.
int TCanvas::DrawText(const std::string& text, TRect& r, unsigned flags)
{
    if (text.empty()) {
        if ((flags & DT_CALCRECT) != 0) {
            r.Right = r.Left;
            r.Bottom = r.Top;
        }
        return 0;
    }
    QString s = canvas_Q(text);
    const bool single = (flags & DT_SINGLELINE) != 0;
    int qflags = 0;
    if ((flags & DT_CENTER) != 0)
        qflags |= Qt::AlignHCenter;
    else if ((flags & DT_RIGHT) != 0)
        qflags |= Qt::AlignRight;
    else
        qflags |= Qt::AlignLeft;
    // Vertical placement applies to a single line only.
    if (single && (flags & DT_VCENTER) != 0)
        qflags |= Qt::AlignVCenter;
    else if (single && (flags & DT_BOTTOM) != 0)
        qflags |= Qt::AlignBottom;
    else
        qflags |= Qt::AlignTop;
    if (single) {
        // The pair goes first, or one line break would turn into two spaces.
        s.replace("\r\n", " ");
        s.replace(QChar('\n'), QChar(' '));
        s.replace(QChar('\r'), QChar(' '));
    } else {
        s.replace("\r\n", "\n");
        if ((flags & DT_WORDBREAK) != 0)
            qflags |= Qt::TextWordWrap;
    }
    if ((flags & DT_NOPREFIX) == 0)
        qflags |= Qt::TextShowMnemonic;
    if ((flags & DT_EXPANDTABS) != 0)
        qflags |= Qt::TextExpandTabs;

    const QFontMetrics fm = Metrics();
    const bool wrap = (qflags & Qt::TextWordWrap) != 0;
    // Without wrapping the width is practically unlimited, as the height is in both cases. With
    // wrapping an empty or negative width counts as 1.
    const QRect layoutBox(r.Left, r.Top, wrap ? std::max(1, r.Width()) : 1 << 20, 1 << 20);
    // Only the size is wanted, so the text is measured from the top left whatever its alignment.
    const QRect measured = fm.boundingRect(layoutBox,
        (qflags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom))
            | Qt::AlignLeft | Qt::AlignTop,
        s);
    const int height = measured.height();

    if ((flags & DT_CALCRECT) != 0) {
        // Several lines keep the given width (a long word widens it); one line gets its own.
        const bool multiLine = height > fm.height();
        // With r 100 wide, wrapped lines at most 80 wide leave it at 100, while a word 130 wide
        // makes it 130. Text that fits one line shrinks r to its own width.
        if (wrap && multiLine)
            r.Right = std::max(r.Right, r.Left + measured.width());
        else
            r.Right = r.Left + measured.width();
        r.Bottom = r.Top + height;
        return height;
    }
    if (!Apply())
        return height;
    const bool clip = (flags & DT_NOCLIP) == 0;
    if (!clip)
        qflags |= Qt::TextDontClip;
    const QRect box = r.ToQRect();
    if (Brush.Style != TBrushStyle::bsClear) {
        // The background covers the box of the text, not the whole of r. It is measured unclipped
        // and then cut to r unless DT_NOCLIP is set.
        QRect back = fm.boundingRect(box, qflags | Qt::TextDontClip, s);
        if (clip)
            back &= box;
        painter_->fillRect(back, canvas_QColor(Brush.Color));
    }
    painter_->setPen(canvas_QColor(Font.Color));
    painter_->drawText(box, qflags, s);
    return height;
}

void TCanvas::DrawFocusRect(const TRect& r)
{
    if (r.IsEmpty() || !Apply())
        return;
    // Every other pixel of the border, inverted; drawing it again takes it away.
    QPolygon points;
    auto add = [&](int x, int y) {
        // Counted from the rectangle's own corner, so the same rectangle picks the same pixels
        // each time and its top left pixel is among them.
        if (((x - r.Left) + (y - r.Top)) % 2 == 0)
            points.append(QPoint(x, y));
    };
    // Each border pixel may be added only once, since inverting it twice would cancel out. Hence
    // the checks for a height or width of 1, and sides that skip the corner rows.
    for (int x = r.Left; x < r.Right; ++x) {
        add(x, r.Top);
        if (r.Height() > 1)
            add(x, r.Bottom - 1);
    }
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
        add(r.Left, y);
        if (r.Width() > 1)
            add(r.Right - 1, y);
    }
    painter_->save();
    painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_->setPen(QPen(Qt::white, 1));
    painter_->drawPoints(points);
    painter_->restore();
}
