/*
 * Holds an integer range on Qt's slider model and turns mouse points into values and values into a
 * painted knob. A press or drag becomes an angle round the centre, then a value that the slider
 * clamps; a real change moves the shading, requests a repaint, runs OnChange and writes the linked
 * control. Hit test, mapping and painting each derive the geometry from the widget's current size,
 * so they agree. The range covers 290 degrees, from 35 to 325, and the arithmetic relies on the
 * span that sliderChange keeps between 1 and 32767.
 */
#include "controls/rotary_knob.h"

#include "controls/control_accessibility.h"
#include "controls/offscreen_paint.h"
#include "controls/tiled_bitmap.h"

#include <QMouseEvent>
#include <QVariant>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace {

constexpr long double kDegree = std::numbers::pi_v<long double> / 180.0L;

}

TKnobGeometry GetKnobGeometry(int width, int height)
{
    // Three pixels stay free at the right and bottom for the shadow, which DrawRange paints
    // shifted by 3. A 30 x 30 control gives m 27, R 13 and centre (13, 13).
    TKnobGeometry g;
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
    if (dx == 0)
        return dy < 0 ? 180 : 0;
    // The absolute arctangent covers only 0 to 90, so the signs of dx and dy choose the quadrant:
    // dx 5, dy 5 gives 45, then 315. Just right of straight below the result can round to 360,
    // whereas dx 0 gives 0.
    const int a = int(std::llabs(
        Round(std::atan(static_cast<long double>(dy) / static_cast<long double>(dx)) * 57.3L)));
    if (dx > 0)
        return dy > 0 ? a + 270 : 270 - a;
    return dy < 0 ? a + 90 : 90 - a;
}

int KnobValueAt(const TKnobGeometry& g, int min, int max, int x, int y)
{
    const std::int32_t theta = KnobAngle(g, x, y);
    const std::int32_t span = std::int16_t(max - min);
    // Division truncates, so with 0..10 an angle of 180 gives 1450 / 290 = 5, but 324 gives 9; the
    // maximum needs the full 325.
    return min + ((theta - 35) * span) / 290;
}

TPoint KnobIndicatorCentre(const TKnobGeometry& g, int min, int max, int position)
{
    float t = float(static_cast<long double>(position - min) * 290.0L
            / static_cast<long double>(std::int16_t(max - min))
        + 35.0L);
    // Turns the knob's angle, zero at the bottom, into one with zero at the right, as cos and sin
    // expect with y growing downward. Position 5 of 0..10 goes from 180 to 270, straight above the
    // centre.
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

void AdvanceShadePhase(std::int16_t& phase, std::int16_t& step)
{
    phase = std::int16_t(phase + step);
    // The phase bounces between the ends: from 0 with step 2 it runs 2, 4, 6, 8, 6, 4, 2, 0, 2.
    if (phase > 9) {
        phase = 6;
        step = -2;
    } else if (phase < 0) {
        phase = 2;
        step = 2;
    }
}

TRangeControl::TRangeControl(QWidget* owner)
    : QAbstractSlider(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Keyboard turning: a person without a mouse must be able to set the value.
    setFocusPolicy(Qt::StrongFocus);
    setOrientation(Qt::Horizontal);
    // While this constructor runs, FaceChanged is still the base's empty one, so these initial
    // settings leave a knob's shading phase alone.
    setRange(0, 10);
    setValue(5);
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (OnChange)
            OnChange(this);
        // Reads the value afresh, so if OnChange moved the position, the linked control still ends
        // with the final one.
        UpdateControl();
    });
    InstallControlAccessibility();
}

void TRangeControl::SetMax(std::int16_t value)
{
    if (value == maximum())
        return;
    // One above the 16-bit floor, which leaves room for Min at Max - 1.
    const int max = std::max<int>(value, INT16_MIN + 1);
    setRange(std::min(minimum(), max - 1), max);
}

void TRangeControl::SetMin(std::int16_t value)
{
    if (value == minimum())
        return;
    setRange(std::min<int>(value, maximum() - 1), maximum());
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

void TRangeControl::sliderChange(SliderChange change)
{
    if (change == SliderRangeChange) {
        // Min stays under Max and the span within 16 bits, whoever set the range: the face's
        // arithmetic divides by it.
        const int max = std::clamp(maximum(), INT16_MIN + 1, int(INT16_MAX));
        // The lower bound caps the span at 32767, because the knob casts it to 16 bits: Max 32767
        // with Min -100 raises Min to 0.
        const int min = std::clamp(minimum(), max - INT16_MAX, max - 1);
        if (min != minimum() || max != maximum()) {
            setRange(min, max); // comes back here with the range put right
            return;
        }
        // A page is an eighth of the range.
        setPageStep(std::max(1, (max - min) / 8));
    }
    // Other changes, such as the page step set above, repaint without moving the shading.
    if (change == SliderRangeChange || change == SliderValueChange)
        FaceChanged();
    QAbstractSlider::sliderChange(change); // update()
}

void TRangeControl::UpdateControl()
{
    if (Control)
        Control->setProperty("text", QString::number(value()));
}

void TRangeControl::RangeMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int X, int Y)
{
    // A left press beside the face sets no value, but it still captures the mouse, so a drag begun
    // there does.
    if (button == Qt::LeftButton && PointInside({ X, Y }))
        SetPositionFromPoint({ X, Y });
}

void TRangeControl::RangeMouseMove(Qt::KeyboardModifiers, int X, int Y)
{
    // The face is not tested here, so a drag may leave the knob and keep turning it by angle.
    if (HasCapture())
        SetPositionFromPoint({ X, Y });
}

void TRangeControl::paintEvent(QPaintEvent*)
{
    PaintOffscreen(this, width(), height(), [this](TCanvas& canvas) {
        DrawRange(canvas);
        // Drawn after the face, which would otherwise cover it.
        if (hasFocus())
            canvas.DrawFocusRect(Rect(0, 0, width(), height()));
    });
}

void TRangeControl::mousePressEvent(QMouseEvent* event)
{
    // Qt keeps sending moves to the pressed widget wherever the pointer goes.
    if (event->button() == Qt::LeftButton)
        setSliderDown(true);
    const QPoint p = event->position().toPoint();
    RangeMouseDown(event->button(), event->modifiers(), p.x(), p.y());
    event->accept();
}

void TRangeControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    RangeMouseMove(event->modifiers(), p.x(), p.y());
    event->accept();
}

void TRangeControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setSliderDown(false);
    event->accept();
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
    // Points in the gap at the bottom fall outside the range and are clamped: with 0..10, angle 0
    // gives -1 and becomes 0, angle 360 gives 11 and becomes 10.
    SetPosition(KnobValueAt(Geometry(), GetMin(), GetMax(), point.X, point.Y));
}

void TRotaryKnob::FaceChanged()
{
    // The shading shifts a little with every change, as the old knob's did with each repaint.
    AdvanceShadePhase(ShadePhase, ShadeStep);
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

    // Each wedge joins a fixed point at the top, bottom, left or right to a diagonal point that
    // shifts with the phase. With R 13 the offsets are (9, 9) at phase 0 and (10, 8) at phase 8.
    const TPoint s = KnobShadeOffsets(g, ShadePhase);
    canvas.Brush.Color = clBtnShadow;
    canvas.Pie(face, { g.CX + s.X, g.CY - s.Y }, { g.CX, g.Y0 });
    canvas.Pie(face, { g.CX - s.X, g.CY + s.Y }, { g.CX, g.Y1 });
    canvas.Brush.Color = clBtnHighlight;
    canvas.Pie(face, { g.CX - s.X, g.CY - s.Y }, { g.X0, g.CY });
    canvas.Pie(face, { g.CX + s.X, g.CY + s.Y }, { g.X1, g.CY });

    canvas.Pen.Style = TPenStyle::psSolid;
    // The outline repeats the face's ellipse, so a filled brush would wipe out the wedges.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Pen.Color = BlendColor(clBtnShadow, -50);
    canvas.Ellipse(face);

    const TPoint dot = KnobIndicatorCentre(g, GetMin(), GetMax(), GetPosition());
    const int r = KnobIndicatorRadius(g);
    canvas.Pen.Color = IndicatorColor;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = IndicatorColor;
    canvas.Ellipse(Rect(dot.X - r, dot.Y - r, dot.X + r, dot.Y + r));
}
