/*
 * Turns mouse positions and keys into an integer between two bounds and paints it as a dot on a
 * round shaded face. The free functions hold the geometry: point to angle to value for input,
 * value to angle to dot for drawing. Mouse and key handlers end in SetPosition, which stores the
 * value and leaves AdjustPosition to restore the bounds, notify listeners and repaint.
 * AdjustPosition pushes Min below Max because both mappings divide by their difference. Painting
 * also changes state, since DrawRange moves the shading on for the next paint.
 */
#include "controls/rotary_knob.h"

#include "controls/control_accessibility.h"
#include "controls/offscreen_paint.h"
#include "controls/tiled_bitmap.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr long double kDegree = std::numbers::pi_v<long double> / 180.0L;

}

TKnobGeometry GetKnobGeometry(int width, int height)
{
    TKnobGeometry g;
    // Three pixels stay free at the right and bottom for the shadow, which DrawRange paints
    // shifted by 3. A 30 x 30 control gives m = 27, R = 13 and centre (13, 13).
    g.m = std::min(width - 3, height - 3);
    g.X0 = ((width - 3) - g.m) / 2;
    g.Y0 = ((height - 3) - g.m) / 2;
    g.R = g.m / 2;
    g.CX = g.X0 + g.R;
    g.CY = g.Y0 + g.R;
    g.X1 = g.X0 + g.m;
    g.Y1 = g.Y0 + g.m;
    return g;
}

bool KnobPointInside(const TKnobGeometry& g, int x, int y)
{
    const long double dx = x - g.CX, dy = y - g.CY;
    return Round(std::sqrt(dx * dx + dy * dy)) <= g.R;
}

int KnobAngle(const TKnobGeometry& g, int x, int y)
{
    const int dx = x - g.CX;
    const int dy = y - g.CY;
    // A vertical line would divide by zero below; the centre itself counts as straight below, 0.
    if (dx == 0)
        return dy < 0 ? 180 : 0;
    const int a = int(std::llabs(
        Round(std::atan(static_cast<long double>(dy) / static_cast<long double>(dx)) * 57.3L)));
    // a is the angle from the horizontal, 0 to 90, and the signs pick the quadrant. With y growing
    // downwards, dx = 1, dy = 1 gives 45 + 270 = 315, and dx = -1, dy = -1 gives 45 + 90 = 135.
    if (dx > 0)
        return dy > 0 ? a + 270 : 270 - a;
    return dy < 0 ? a + 90 : 90 - a;
}

int KnobValueAt(const TKnobGeometry& g, int min, int max, int x, int y)
{
    const std::int32_t theta = KnobAngle(g, x, y);
    const std::int32_t span = std::int16_t(max - min);
    // The scale runs from 35 to 325 degrees, leaving a gap at the bottom. For 0..10, 180 gives 145
    // * 10 / 290 = 5; in the gap, 0 gives -1 and 360 gives 11, so the caller must clamp.
    return min + ((theta - 35) * span) / 290;
}

TPoint KnobIndicatorCentre(const TKnobGeometry& g, int min, int max, int position)
{
    float t = float(static_cast<long double>(position - min) * 290.0L
            / static_cast<long double>(std::int16_t(max - min))
        + 35.0L);
    // Turns an angle from straight below into one from the right, as cos and sin expect. Position
    // 5 of 0..10 is 180, becomes 270 and puts the dot above the centre.
    t = t > 270.0f ? t - 270.0f : t + 90.0f;
    const long double radians = static_cast<long double>(t) * kDegree;
    const long double reach = static_cast<long double>(g.R) * 0.7L;
    return { g.CX + int(Round(std::cos(radians) * reach)),
        g.CY + int(Round(std::sin(radians) * reach)) };
}

int KnobIndicatorRadius(const TKnobGeometry& g)
{
    return std::max(1, g.R / 6);
}

TPoint KnobShadeOffsets(const TKnobGeometry& g, int shadePhase)
{
    const long double angle = static_cast<long double>(45 - shadePhase) * kDegree;
    const long double r = g.R;
    return { int(std::llabs(Round(r * std::cos(angle)))),
        int(std::llabs(Round(r * std::sin(angle)))) };
}

// The phase swings 0, 2, 4, 6, 8, 6, 4, 2, 0: the 10 after 8 is replaced by 6 and the -2 after 0
// by 2, so neither end is shown twice running.
void AdvanceShadePhase(std::int16_t& phase, std::int16_t& step)
{
    phase = std::int16_t(phase + step);
    if (phase > 9) {
        phase = 6;
        step = -2;
    } else if (phase < 0) {
        phase = 2;
        step = 2;
    }
}

TRangeControl::TRangeControl(QWidget* owner)
    : QWidget(owner)
{
    // Qt then does not clear the background, so DrawRange must cover the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Keyboard turning: a person without a mouse must be able to set the value.
    setFocusPolicy(Qt::StrongFocus);
    InstallControlAccessibility();
}

void TRangeControl::SetMax(std::int16_t value)
{
    if (value == Max)
        return;
    Max = value;
    // Position is passed as its own old value, so listeners hear of it only if the new bound moves
    // it: lowering Max from 10 to 3 at Position 5 reports 3.
    AdjustPosition(Position);
}

void TRangeControl::SetMin(std::int16_t value)
{
    if (value == Min)
        return;
    Min = value;
    // A Min at or above Max does not raise Max: with Max 10, SetMin(20) ends as 9. To move a range
    // upwards, set Max first.
    AdjustPosition(Position);
}

void TRangeControl::SetPosition(std::int16_t value)
{
    if (value == Position)
        return;
    const std::int16_t old = Position;
    Position = value;
    AdjustPosition(old);
}

void TRangeControl::SetControl(QWidget* value)
{
    if (value == Control.data())
        return;
    Control = value;
    UpdateControl();
}

void TRangeControl::SetColor(TColor value)
{
    if (value == Color)
        return;
    Color = value;
    update();
}

void TRangeControl::AdjustPosition(std::int16_t oldPosition)
{
    // Max wins over Min, and the bounds are settled before Position is clamped to them.
    if (Min >= Max)
        Min = std::int16_t(Max - 1);
    if (Position > Max)
        Position = Max;
    if (Position < Min)
        Position = Min;
    if (Position != oldPosition) {
        Change();
        UpdateControl();
    }
    repaint();
}

void TRangeControl::Change()
{
    if (OnChange)
        OnChange(this);
    // Position is read anew after OnChange, so if that handler sets it, the signal carries the
    // later value.
    emit valueChanged(Position);
    QAccessibleValueChangeEvent changed(this, int(Position));
    QAccessible::updateAccessibility(&changed);
}

void TRangeControl::UpdateControl()
{
    if (Control)
        Control->setProperty("text", QString::number(Position));
}

void TRangeControl::RangeMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int X, int Y)
{
    if (button == Qt::LeftButton && PointInside({ X, Y }))
        SetPositionFromPoint({ X, Y });
}

void TRangeControl::RangeMouseMove(Qt::KeyboardModifiers, int X, int Y)
{
    // The face is not tested here: while the button is held the angle alone counts, even outside
    // the knob.
    if (capture_)
        SetPositionFromPoint({ X, Y });
}

void TRangeControl::paintEvent(QPaintEvent*)
{
    PaintOffscreen(this, width(), height(), [this](TCanvas& canvas) {
        DrawRange(canvas);
        // Drawn last, because DrawRange fills the whole area and would cover it.
        if (hasFocus())
            canvas.DrawFocusRect(Rect(0, 0, width(), height()));
    });
}

void TRangeControl::mousePressEvent(QMouseEvent* event)
{
    // Qt keeps sending moves to the pressed widget wherever the pointer goes.
    if (event->button() == Qt::LeftButton)
        capture_ = true;
    const QPoint p = event->position().toPoint();
    RangeMouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TRangeControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    RangeMouseMove(event->modifiers(), p.x(), p.y());
}

void TRangeControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        capture_ = false;
}

void TRangeControl::keyPressEvent(QKeyEvent* event)
{
    // Clockwise (towards Max) with Right and Up, back with Left and Down; a page is an
    // eighth of the range.
    const int page = std::max(1, (int(Max) - int(Min)) / 8);
    // An int has room beyond the 16-bit limits, so a step past 32767 is clamped instead of
    // wrapping.
    int target = Position;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        target += 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        target -= 1;
        break;
    case Qt::Key_PageUp:
        target += page;
        break;
    case Qt::Key_PageDown:
        target -= page;
        break;
    case Qt::Key_Home:
        target = Min;
        break;
    case Qt::Key_End:
        target = Max;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    SetPosition(std::int16_t(std::clamp(target, int(Min), int(Max))));
}

void TRangeControl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TRangeControl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

TRotaryKnob::TRotaryKnob(QWidget* owner)
    : TRangeControl(owner)
{
    resize(30, 30);
}

void TRotaryKnob::SetIndicatorColor(TColor value)
{
    if (value == IndicatorColor)
        return;
    IndicatorColor = value;
    update();
}

bool TRotaryKnob::PointInside(TPoint point)
{
    return KnobPointInside(Geometry(), point.X, point.Y);
}

void TRotaryKnob::SetPositionFromPoint(TPoint point)
{
    const int value = KnobValueAt(Geometry(), GetMin(), GetMax(), point.X, point.Y);
    // Clamping sends the bottom gap to the nearer end: its left half to Min, its right half to
    // Max.
    SetPosition(std::int16_t(std::clamp(value, int(GetMin()), int(GetMax()))));
}

void TRotaryKnob::DrawRange(TCanvas& canvas)
{
    const TKnobGeometry g = Geometry();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = GetColor();
    canvas.Pen.Style = TPenStyle::psClear;
    canvas.Pen.Width = 1;
    canvas.FillRect(Rect(0, 0, width(), height()));

    canvas.Brush.Color = BlendColor(clBtnShadow, -25);
    canvas.Ellipse(Rect(g.X0 + 3, g.Y0 + 3, g.X1 + 3, g.Y1 + 3));
    canvas.Brush.Color = clBtnFace;
    const TRect face = Rect(g.X0, g.Y0, g.X1, g.Y1);
    canvas.Ellipse(face);

    const TPoint s = KnobShadeOffsets(g, ShadePhase);
    canvas.Brush.Color = clBtnShadow;
    canvas.Pie(face, { g.CX + s.X, g.CY - s.Y }, { g.CX, g.Y0 });
    canvas.Pie(face, { g.CX - s.X, g.CY + s.Y }, { g.CX, g.Y1 });
    canvas.Brush.Color = clBtnHighlight;
    canvas.Pie(face, { g.CX - s.X, g.CY - s.Y }, { g.X0, g.CY });
    canvas.Pie(face, { g.CX + s.X, g.CY + s.Y }, { g.X1, g.CY });

    canvas.Pen.Style = TPenStyle::psSolid;
    // With a clear brush the outline leaves the wedges beneath it visible.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Pen.Color = BlendColor(clBtnShadow, -50);
    canvas.Ellipse(face);

    const TPoint dot = KnobIndicatorCentre(g, GetMin(), GetMax(), GetPosition());
    const int r = KnobIndicatorRadius(g);
    canvas.Pen.Color = IndicatorColor;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = IndicatorColor;
    canvas.Ellipse(Rect(dot.X - r, dot.Y - r, dot.X + r, dot.Y + r));

    // Each paint turns the wedges a little, so even a repaint for focus or colour changes the
    // shading.
    AdvanceShadePhase(ShadePhase, ShadeStep);
}
