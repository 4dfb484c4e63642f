#include "controls/led_label.h"
#include "controls/offscreen_paint.h"
#include "controls/rotary_knob.h"
#include "controls/tiled_bitmap.h"
#include "tests/controls/input_events.h"

#include <QImage>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The fonts page's knob: 30 x 30, 8 to 24, at 14, counting its change events.
struct Knob {
    TRotaryKnob knob;
    int changes = 0;
    Knob()
    {
        // The range is set before the position, because the setters correct the position to it.
        // OnChange is attached last, so none of this counts as a change.
        knob.SetMin(8);
        knob.SetMax(24);
        knob.SetPosition(14);
        knob.SetColor(clSilver);
        knob.OnChange = [this](TRangeControl*) { ++changes; };
    }
};

}

TEST(KnobGeometry, SquareAndOblong)
{
    // The face is the shorter side less 3, here 27. In the 40 x 30 control it moves right by (40 -
    // 30) / 2 = 5, which puts its centre at 5 + 13 = 18.
    EXPECT_EQ(GetKnobGeometry(30, 30), (TKnobGeometry { 27, 0, 0, 27, 27, 13, 13, 13 }));
    // The face stays round and centred in a control that is not square.
    EXPECT_EQ(GetKnobGeometry(40, 30), (TKnobGeometry { 27, 5, 0, 32, 27, 13, 18, 13 }));
}

TEST(KnobSetters, CorrectAndReportOnce)
{
    Knob k;
    k.knob.SetPosition(30);
    EXPECT_EQ(k.knob.GetPosition(), 24);
    EXPECT_EQ(k.changes, 1);

    k.knob.SetMax(5); // under Min 8
    // Min gives way to the new Max and ends one below it, at 5 - 1 = 4. The position falls from 24
    // to 5, which is reported as one change.
    EXPECT_EQ(k.knob.GetMin(), 4);
    EXPECT_EQ(k.knob.GetMax(), 5);
    EXPECT_EQ(k.knob.GetPosition(), 5);
    EXPECT_EQ(k.changes, 2);
}

TEST(KnobSetters, ValuesBeyondSixteenBitsAreHeldNotWrapped)
{
    Knob k;
    k.knob.setValue(40000);
    EXPECT_EQ(k.knob.GetPosition(), 24);
    k.knob.setValue(-40000);
    EXPECT_EQ(k.knob.GetPosition(), 8);
    EXPECT_EQ(k.changes, 2);
    // Qt's own range setters keep Min under Max too: the face divides by the span.
    k.knob.setRange(30, 30);
    EXPECT_LT(k.knob.minimum(), k.knob.maximum());
}

// Counts the paints a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

TEST(KnobSetters, ChangesScheduleAPaintAndMoveTheShadeOnce)
{
    Knob k;
    ShowActive(k.knob);
    PaintCounter counter;
    k.knob.installEventFilter(&counter);
    QApplication::processEvents(); // what the showing left to paint
    counter.paints = 0;
    const std::int16_t phase = k.knob.GetShadePhase();
    k.knob.SetPosition(14); // no change: nothing at all
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(k.knob.GetShadePhase(), phase);
    EXPECT_EQ(k.changes, 0);

    k.knob.SetPosition(15);
    EXPECT_EQ(counter.paints, 0); // queued, not painted inside the setter
    std::int16_t next = phase, step = 2;
    AdvanceShadePhase(next, step);
    EXPECT_EQ(k.knob.GetShadePhase(), next);
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(k.changes, 1);
    // Painting again leaves the shade where the change put it.
    k.knob.repaint();
    k.knob.repaint();
    EXPECT_EQ(k.knob.GetShadePhase(), next);
}

TEST(KnobIndicator, DotCentres)
{
    const TKnobGeometry g = GetKnobGeometry(30, 30);
    EXPECT_EQ(KnobIndicatorCentre(g, 8, 24, 8), (TPoint { 8, 20 }));
    EXPECT_EQ(KnobIndicatorCentre(g, 8, 24, 16), (TPoint { 13, 4 }));
    EXPECT_EQ(KnobIndicatorCentre(g, 8, 24, 24), (TPoint { 18, 20 }));
    EXPECT_EQ(KnobIndicatorRadius(g), 2);
}

TEST(KnobShading, PhaseSwingsBetween45And37Degrees)
{
    std::int16_t phase = 0, step = 2;
    std::vector<int> angles;
    // The phase runs 0, 2, 4, 6, 8 and back. The step turns round at both ends, so neither 37 nor
    // 45 comes twice in a row.
    for (int i = 0; i < 10; ++i) {
        angles.push_back(45 - phase);
        AdvanceShadePhase(phase, step);
    }
    EXPECT_EQ(angles, (std::vector<int> { 45, 43, 41, 39, 37, 39, 41, 43, 45, 43 }));
}

struct PressCase {
    const char* name;
    QPoint at;
    int expected;
};

class KnobPress : public ::testing::TestWithParam<PressCase> { };

TEST_P(KnobPress, SetsTheValueUnderThePointer)
{
    Knob k;
    Press(k.knob, GetParam().at);
    EXPECT_EQ(k.knob.GetPosition(), GetParam().expected);
}

// The seam of the dial lies straight below the centre (13, 13): x 13 gives Min and x 14 gives Max.
// Left and right are mirror images yet give 11 and 20, 5 below and 4 above the middle value 16, so
// a change of rounding would show here.
INSTANTIATE_TEST_SUITE_P(Table, KnobPress,
    ::testing::Values(PressCase { "Left", { 2, 13 }, 11 }, PressCase { "Above", { 13, 2 }, 16 },
        PressCase { "Right", { 24, 13 }, 20 }, PressCase { "Below", { 13, 24 }, 8 },
        PressCase { "JustRightOfBelow", { 14, 25 }, 24 }),
    [](const ::testing::TestParamInfo<PressCase>& p) { return p.param.name; });

TEST(KnobMouse, CornerPressDoesNothingButTheDragTurns)
{
    Knob k;
    // This corner is about 18 pixels from the centre, outside the face, so the value stays, but
    // the press still captures the mouse. During the drag the distance no longer matters: far out
    // to the right gives 20, as a press on the right of the face does.
    Press(k.knob, { 0, 0 });
    EXPECT_EQ(k.knob.GetPosition(), 14);
    EXPECT_TRUE(k.knob.HasCapture());
    // Dragged far outside the control, to the right of the centre.
    SendMouse(k.knob, QEvent::MouseMove, { 200, 13 }, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(k.knob.GetPosition(), 20);
    SendMouse(k.knob, QEvent::MouseButtonRelease, { 200, 13 }, Qt::LeftButton, Qt::NoButton);
    SendMouse(k.knob, QEvent::MouseMove, { 2, 13 }, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(k.knob.GetPosition(), 20);
}

TEST(KnobMouse, RightButtonIsIgnored)
{
    Knob k;
    Press(k.knob, { 24, 13 }, Qt::RightButton);
    SendMouse(k.knob, QEvent::MouseMove, { 2, 13 }, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(k.knob.GetPosition(), 14);
    EXPECT_EQ(k.changes, 0);
}

TEST(KnobKeyboard, ArrowsPagesHomeAndEnd)
{
    Knob k;
    KeyClick(k.knob, Qt::Key_Right);
    EXPECT_EQ(k.knob.GetPosition(), 15);
    KeyClick(k.knob, Qt::Key_Down);
    KeyClick(k.knob, Qt::Key_Down);
    EXPECT_EQ(k.knob.GetPosition(), 13);
    // A page is 2 steps. Up at Max and PageDown at Min change nothing, so the six changes counted
    // are 15, 14, 13, 15, 24 and 8.
    KeyClick(k.knob, Qt::Key_PageUp);
    EXPECT_EQ(k.knob.GetPosition(), 15);
    KeyClick(k.knob, Qt::Key_End);
    KeyClick(k.knob, Qt::Key_Up);
    EXPECT_EQ(k.knob.GetPosition(), 24);
    KeyClick(k.knob, Qt::Key_Home);
    KeyClick(k.knob, Qt::Key_PageDown);
    EXPECT_EQ(k.knob.GetPosition(), 8);
    EXPECT_EQ(k.changes, 6);
}

TEST(KnobKeyboard, WheelTurnsItAtMostAPage)
{
    Knob k;
    QWheelEvent up(QPointF(13, 13), k.knob.mapToGlobal(QPointF(13, 13)), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&k.knob, &up);
    EXPECT_GT(k.knob.GetPosition(), 14);
    EXPECT_LE(k.knob.GetPosition(), 14 + k.knob.pageStep());
    EXPECT_EQ(k.changes, 1);
}

TEST(KnobLink, LabelFollowsEveryChangeAndIsDroppedWhenDestroyed)
{
    Knob k;
    auto led = std::make_unique<TLEDLabel>();
    k.knob.SetControl(led.get());
    EXPECT_EQ(led->GetCaption(), "14");
    Press(k.knob, { 24, 13 });
    EXPECT_EQ(led->GetCaption(), "20");
    k.knob.SetMin(22); // drags the position up with it
    EXPECT_EQ(led->GetCaption(), "22");
    k.knob.SetMax(12); // and Min down under the new Max
    EXPECT_EQ(led->GetCaption(), "12");
    led.reset();
    EXPECT_EQ(k.knob.GetControl(), nullptr);
    // The Max of 12 moved Min to 11, so 11 is still in range. The knob has to accept it without
    // reaching for the destroyed label.
    k.knob.SetPosition(11);
    EXPECT_EQ(k.knob.GetPosition(), 11);
}

TEST(KnobPaint, FaceShadingOutlineAndDot)
{
    Knob k;
    k.knob.SetPosition(8);
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        TCanvas canvas(&image);
        k.knob.DrawRange(canvas);
    }
    EXPECT_EQ(image.pixel(0, 29), Rgb(clSilver)); // background
    EXPECT_EQ(image.pixel(28, 16), Rgb(BlendColor(clBtnShadow, -25))); // drop shadow
    EXPECT_EQ(image.pixel(16, 6), Rgb(clBtnShadow)); // wedge from 45 to 90 degrees
    EXPECT_EQ(image.pixel(6, 10), Rgb(clBtnHighlight)); // wedge from 135 to 180 degrees
    EXPECT_EQ(image.pixel(19, 11), Rgb(clBtnFace)); // unshaded face
    EXPECT_EQ(image.pixel(13, 0), Rgb(BlendColor(clBtnShadow, -50))); // outline
    EXPECT_EQ(image.pixel(8, 20), Rgb(clRed)); // the dot at Min
    // The highlight wedge keeps inside the outline.
    EXPECT_EQ(image.pixel(3, 4), Rgb(BlendColor(clBtnShadow, -50)));
    EXPECT_EQ(image.pixel(2, 5), Rgb(clSilver));
    // The dot is round: its 4 x 4 box without the corners.
    std::string dot;
    // Reads 6 x 6 pixels, one more on each side than the dot of radius 2 around (8, 20), which
    // covers x 6 to 9 and y 18 to 21.
    for (int y = 17; y < 23; ++y) {
        for (int x = 5; x < 11; ++x)
            dot += image.pixel(x, y) == Rgb(clRed) ? '#' : '.';
        dot += '\n';
    }
    EXPECT_EQ(dot,
        "......\n"
        "..##..\n"
        ".####.\n"
        ".####.\n"
        "..##..\n"
        "......\n");
}

// On a screen of two device pixels a unit the face is drawn at that resolution: its curves
// have steps of one device pixel, not of two.
TEST(KnobPaint, DrawnAtTheScreensPixelRatio)
{
    Knob k;
    QImage screen(60, 60, QImage::Format_RGB32);
    screen.setDevicePixelRatio(2);
    screen.fill(Qt::black);
    PaintOffscreen(&screen, 30, 30, [&](TCanvas& canvas) { k.knob.DrawRange(canvas); });
    EXPECT_EQ(screen.pixel(0, 58), Rgb(clSilver)); // the background, all of it
    EXPECT_EQ(screen.pixel(59, 0), Rgb(clSilver));
    int split = 0; // 2 x 2 blocks of more than one colour
    for (int y = 0; y < 60; y += 2)
        for (int x = 0; x < 60; x += 2) {
            const QRgb c = screen.pixel(x, y);
            split += screen.pixel(x + 1, y) != c || screen.pixel(x, y + 1) != c
                || screen.pixel(x + 1, y + 1) != c;
        }
    EXPECT_GT(split, 20);
}
