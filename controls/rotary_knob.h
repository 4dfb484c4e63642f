#pragma once
// Range control and rotary knob (old unit MMGadget): an integer between two bounds picked by
// pressing and dragging round a shaded knob, or with the arrow and page keys.

#include "platform/graphics/canvas.h"
#include "platform/graphics/color.h"
#include "platform/graphics/types.h"

#include <QPointer>
#include <QWidget>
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
// The next shading phase and step after one paint.
void AdvanceShadePhase(std::int16_t& phase, std::int16_t& step);

// An integer between Min and Max chosen with the mouse; descendants draw it and map points
// to values.
class TRangeControl : public QWidget {
    Q_OBJECT
    // As Qt's sliders publish them, beside the old names.
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(int position READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)

public:
    explicit TRangeControl(QWidget* owner = nullptr);

    std::function<void(TRangeControl* sender)> OnChange;

    std::int16_t GetMax() const { return Max; }
    void SetMax(std::int16_t value);
    std::int16_t GetMin() const { return Min; }
    void SetMin(std::int16_t value);
    std::int16_t GetPosition() const { return Position; }
    void SetPosition(std::int16_t value);
    // The linked control receives the position as its text (its "text" property). It is not
    // owned; when it is destroyed the link empties itself and nothing more is written.
    QWidget* GetControl() const { return Control; }
    void SetControl(QWidget* value);
    TColor GetColor() const { return Color; }
    void SetColor(TColor value);

    void Change();
    void UpdateControl();

    virtual void SetPositionFromPoint(TPoint point) = 0;
    virtual void RangeMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);
    virtual void RangeMouseMove(Qt::KeyboardModifiers shift, int X, int Y);
    virtual void DrawRange(TCanvas& canvas) = 0;
    virtual bool PointInside(TPoint point) = 0;

    // Whether the control holds the mouse (left button pressed on it and not yet released).
    bool HasCapture() const { return capture_; }

    int value() const { return Position; }
    void setValue(int value) { SetPosition(std::int16_t(value)); }
    int minimum() const { return Min; }
    void setMinimum(int value) { SetMin(std::int16_t(value)); }
    int maximum() const { return Max; }
    void setMaximum(int value) { SetMax(std::int16_t(value)); }

signals:
    // After every change of Position, with OnChange.
    void valueChanged(int value);

protected:
    void AdjustPosition(std::int16_t oldPosition);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QPointer<QWidget> Control;
    std::int16_t Max = 10;
    std::int16_t Min = 0;
    std::int16_t Position = 5;
    TColor Color = clBtnFace;
    bool capture_ = false;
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

private:
    TColor IndicatorColor = clRed;
    std::int16_t ShadePhase = 0;
    std::int16_t ShadeStep = 2;
};
