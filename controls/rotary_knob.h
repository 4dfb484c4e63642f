#pragma once
// Range control and rotary knob (old unit MMGadget): an integer between two bounds picked by
// pressing and dragging round a shaded knob, or with the keys and the wheel as on any slider.

#include "platform/graphics/canvas.h"
#include "platform/graphics/color.h"
#include "platform/graphics/types.h"

#include <QAbstractSlider>
#include <QPointer>
#include <cstdint>
#include <functional>

// The knob's face within a control of width x height (integer division truncates).
struct TKnobGeometry {
    int m = 0; // side of the face's bounding square
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    int R = 0; // radius
    int CX = 0, CY = 0; // centre
    friend bool operator==(const TKnobGeometry&, const TKnobGeometry&) = default;
};
TKnobGeometry GetKnobGeometry(int width, int height);

// Whether (x, y) lies on the face: the rounded distance from the centre is at most R.
bool KnobPointInside(const TKnobGeometry& g, int x, int y);
// The angle of (x, y) round the centre in degrees, clockwise on the screen from straight
// below: 0 below, 90 left, 180 above, 270 right (the old factor 57.3, not 180/pi).
int KnobAngle(const TKnobGeometry& g, int x, int y);
// The value a point stands for, before it is held within min..max.
int KnobValueAt(const TKnobGeometry& g, int min, int max, int x, int y);
// Centre of the indicator dot for a position, and its radius.
TPoint KnobIndicatorCentre(const TKnobGeometry& g, int min, int max, int position);
int KnobIndicatorRadius(const TKnobGeometry& g);
// Half-extents of the shading wedges' start points for a shading phase.
TPoint KnobShadeOffsets(const TKnobGeometry& g, int shadePhase);
// The next shading phase and step after one change of the face.
void AdvanceShadePhase(std::int16_t& phase, std::int16_t& step);

// An integer between Min and Max on Qt's slider model: keys, wheel, page step, clamping,
// valueChanged and what screen readers see come from QAbstractSlider; descendants draw it,
// hit-test it and map points to values. The old names (Min, Max, Position, OnChange) stay as
// the program's own API over the base's.
class TRangeControl : public QAbstractSlider {
    Q_OBJECT
    // The old name of the value, beside Qt's "value".
    Q_PROPERTY(int position READ value WRITE setValue)

public:
    explicit TRangeControl(QWidget* owner = nullptr);

    // After every change of Position, before the linked control is written.
    std::function<void(TRangeControl* sender)> OnChange;

    std::int16_t GetMax() const { return std::int16_t(maximum()); }
    // Min stays below Max: a Max at or under Min takes Min down to Max - 1.
    void SetMax(std::int16_t value);
    std::int16_t GetMin() const { return std::int16_t(minimum()); }
    // A Min at or over Max becomes Max - 1.
    void SetMin(std::int16_t value);
    std::int16_t GetPosition() const { return std::int16_t(value()); }
    // Held within Min..Max, as setValue holds it.
    void SetPosition(int value) { setValue(value); }
    // The linked control receives the position as its text (its "text" property). It is not
    // owned; when it is destroyed the link empties itself and nothing more is written.
    QWidget* GetControl() const { return Control; }
    void SetControl(QWidget* value);
    TColor GetColor() const { return Color; }
    void SetColor(TColor value);

    void UpdateControl();

    virtual void SetPositionFromPoint(TPoint point) = 0;
    virtual void RangeMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);
    virtual void RangeMouseMove(Qt::KeyboardModifiers shift, int X, int Y);
    virtual void DrawRange(TCanvas& canvas) = 0;
    virtual bool PointInside(TPoint point) = 0;

    // Whether the control holds the mouse (left button pressed on it and not yet released).
    bool HasCapture() const { return isSliderDown(); }

protected:
    // What a change of value or range means for the face; the base calls it for each.
    void sliderChange(SliderChange change) override;
    // A change the face shows (value or range): the knob moves its shading here.
    virtual void FaceChanged() { }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> Control;
    TColor Color = clBtnFace;
};

class TRotaryKnob : public TRangeControl {
    Q_OBJECT

public:
    explicit TRotaryKnob(QWidget* owner = nullptr);

    TColor GetIndicatorColor() const { return IndicatorColor; }
    void SetIndicatorColor(TColor value);
    std::int16_t GetShadePhase() const { return ShadePhase; }

    TKnobGeometry Geometry() const { return GetKnobGeometry(width(), height()); }

    void SetPositionFromPoint(TPoint point) override;
    void DrawRange(TCanvas& canvas) override;
    bool PointInside(TPoint point) override;

    QSize sizeHint() const override { return { 30, 30 }; }

protected:
    void FaceChanged() override;

private:
    TColor IndicatorColor = clRed;
    std::int16_t ShadePhase = 0;
    std::int16_t ShadeStep = 2;
};
