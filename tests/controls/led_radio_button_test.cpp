/*
 * Checks the radio buttons' behaviour first and their painted face second. Behaviour tests build a
 * `Group` of sibling buttons, send them mouse and key events, and compare the checked states and
 * recorded clicks with the rule of one checked button per group index and parent. Face tests call
 * DrawFace through `Face` on an image of the button's size and compare pixels, with `Contains`
 * searching the caption area for an exact colour.
 */
#include "controls/led_radio_button.h"
#include "controls/tiled_bitmap.h"
#include "tests/controls/input_events.h"

#include <QAccessible>
#include <QImage>
#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Both events go straight to the widget at a point inside it, so the window need not be shown. The
// release reports no held button, because Qt gives the state after the event.
void Click(QWidget& w)
{
    SendMouse(w, QEvent::MouseButtonPress, { 5, 5 }, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, { 5, 5 }, Qt::LeftButton, Qt::NoButton);
}

// Four buttons on one panel, as the fonts page has them, plus one on another panel; every
// OnClick is recorded by the button's number.
struct Group {
    // The window owns the panels and through them the buttons, so the raw pointers below must not
    // be deleted. It has to come first, because members are initialised in order and both panels
    // take its address.
    QWidget window;
    QWidget* panel = new QWidget(&window);
    QWidget* other = new QWidget(&window);
    std::array<TLEDRadioButton*, 4> buttons {};
    TLEDRadioButton* elsewhere = new TLEDRadioButton(other);
    std::vector<int> clicks;
    Group()
    {
        window.resize(300, 200);
        panel->setGeometry(0, 0, 150, 100);
        other->setGeometry(150, 0, 150, 100);
        for (int i = 0; i < 4; ++i) {
            buttons[std::size_t(i)] = new TLEDRadioButton(panel);
            buttons[std::size_t(i)]->setGeometry(41, 10 + 20 * i, 91, 17);
            buttons[std::size_t(i)]->SetCaption("Button " + std::to_string(i));
            buttons[std::size_t(i)]->OnClick = [this, i](TTogglerBase*) { clicks.push_back(i); };
        }
        elsewhere->OnClick = [this](TTogglerBase*) { clicks.push_back(99); };
        buttons[0]->SetChecked(true);
        elsewhere->SetChecked(true);
        // Drops whatever the two SetChecked calls recorded, so a test sees just the clicks it
        // causes itself.
        clicks.clear();
    }
    std::vector<bool> Checked() const
    {
        std::vector<bool> out;
        for (auto* b : buttons)
            out.push_back(b->GetChecked());
        return out;
    }
};

QImage Face(TLEDRadioButton& b)
{
    QImage image(b.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    TCanvas canvas(&image);
    canvas.Font = b.GetFont();
    canvas.Brush.Color = b.GetColor();
    b.DrawFace(canvas);
    return image;
}

// The callers pass 18, the left edge of the caption, as `fromX`, so the lamp's colours do not
// count.
bool Contains(const QImage& image, QRgb colour, int fromX)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

}

TEST(Toggler, ClickingACheckedButtonChangesNothing)
{
    Group g;
    Click(*g.buttons[0]);
    EXPECT_TRUE(g.buttons[0]->GetChecked());
    EXPECT_TRUE(g.clicks.empty());
}

TEST(Toggler, CheckingOneUnchecksItsGroupOnItsPanelOnly)
{
    Group g;
    // Button 3 leaves the others' group before it is checked, so buttons 0 and 3 are both checked
    // when button 2 is clicked. The click clears 0 but neither 3, which has another index, nor
    // `elsewhere`, which has another parent. Button 0 reports no click for being unchecked.
    g.buttons[3]->SetGroupIndex(1);
    g.buttons[3]->SetChecked(true);
    g.clicks.clear();
    Click(*g.buttons[2]);
    EXPECT_EQ(g.Checked(), (std::vector<bool> { false, false, true, true }));
    EXPECT_TRUE(g.elsewhere->GetChecked());
    EXPECT_EQ(g.clicks, std::vector<int> { 2 });
    // The tab stop follows the checked state.
    EXPECT_TRUE(g.buttons[2]->GetTabStop());
    EXPECT_FALSE(g.buttons[0]->GetTabStop());
}

TEST(Toggler, PressMoveOutReleaseDoesNotToggle)
{
    Group g;
    ShowActive(g.window);
    TLEDRadioButton& b = *g.buttons[1];
    SendMouse(b, QEvent::MouseButtonPress, { 5, 5 }, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(b.GetDown());
    // x 200 lies outside the 91-pixel button, so the release does not toggle it, yet it still ends
    // the pressed state.
    SendMouse(b, QEvent::MouseMove, { 200, 5 }, Qt::NoButton, Qt::LeftButton);
    SendMouse(b, QEvent::MouseButtonRelease, { 200, 5 }, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(b.GetChecked());
    EXPECT_FALSE(b.GetDown());
}

TEST(Toggler, SpaceTogglesUnlessAnotherKeyCancels)
{
    Group g;
    TLEDRadioButton& b = *g.buttons[1];
    SendKey(b, QEvent::KeyPress, Qt::Key_Space);
    SendKey(b, QEvent::KeyPress, Qt::Key_A);
    SendKey(b, QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_FALSE(b.GetChecked());
    KeyClick(b, Qt::Key_Space);
    EXPECT_TRUE(b.GetChecked());
    EXPECT_EQ(g.clicks, std::vector<int> { 1 });
}

TEST(Toggler, GroupIndexMovesIntoAGroupWithACheckedMember)
{
    Group g;
    g.buttons[3]->SetGroupIndex(5);
    g.buttons[3]->SetChecked(true);
    EXPECT_TRUE(g.buttons[0]->GetChecked());
    // Both groups hold a checked button at this point. The one moving in keeps its check, and
    // button 0, already in the group, loses it.
    g.buttons[3]->SetGroupIndex(0);
    EXPECT_EQ(g.Checked(), (std::vector<bool> { false, false, false, true }));
}

TEST(Toggler, Accelerator)
{
    EXPECT_TRUE(IsAccelerator("&Bold", U'b'));
    EXPECT_TRUE(IsAccelerator("It&alic", U'A'));
    EXPECT_FALSE(IsAccelerator("It&alic", U'I'));
    EXPECT_FALSE(IsAccelerator("Bold&", U'd'));
    EXPECT_FALSE(IsAccelerator("Bold", U'b'));

    Group g;
    g.window.show();
    g.buttons[1]->SetCaption("&Bold");
    EXPECT_FALSE(g.buttons[1]->DialogChar(U'x'));
    EXPECT_TRUE(g.buttons[1]->DialogChar(U'B'));
    EXPECT_TRUE(g.buttons[1]->GetChecked());
}

TEST(Toggler, ArrowKeyMovesTheFocusAndChecks)
{
    Group g;
    // A widget has the focus only in an active window, so the window must be shown and activated
    // first.
    ShowActive(g.window);
    g.buttons[0]->setFocus();
    KeyClick(*g.buttons[0], Qt::Key_Down);
    EXPECT_TRUE(g.buttons[1]->hasFocus());
    EXPECT_EQ(g.Checked(), (std::vector<bool> { false, true, false, false }));
    KeyClick(*g.buttons[1], Qt::Key_Up);
    KeyClick(*g.buttons[0], Qt::Key_Up); // wraps round
    EXPECT_TRUE(g.buttons[3]->hasFocus());
    EXPECT_EQ(g.clicks, (std::vector<int> { 1, 0, 3 }));
}

TEST(Toggler, AccessibleAsARadioButton)
{
    Group g;
    g.buttons[1]->SetCaption("&Bold");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(g.buttons[1]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::RadioButton);
    EXPECT_EQ(a->text(QAccessible::Name), "Bold");
    EXPECT_FALSE(a->state().checked);
    g.buttons[1]->SetChecked(true);
    EXPECT_TRUE(a->state().checked);
    EXPECT_TRUE(a->state().checkable);
}

TEST(LedFace, Geometry)
{
    EXPECT_EQ(LedRect(17), Rect(1, 2, 14, 15));
    // Two lines of 13 pixels on a 17-pixel button: centred on y 8, past both edges.
    EXPECT_EQ(LedCaptionRect(17, 80, 26), Rect(18, -5, 80, 21));
    // The middle is 17 / 2 = 8 and half of 15 is 7, so the caption runs from 1 to 16. The second
    // argument comes back as the right edge; it is not a width added to 18.
    EXPECT_EQ(LedCaptionRect(17, 50, 15), Rect(18, 1, 50, 16));
}

TEST(LedFace, CircleAndSquarePixels)
{
    TLEDRadioButton b;
    b.resize(91, 17);
    b.SetLitColor(clLime);
    b.SetChecked(true);
    QImage face = Face(b);
    EXPECT_EQ(face.pixel(7, 8), Rgb(clLime)); // the lamp
    EXPECT_EQ(face.pixel(16, 8), Rgb(clBtnFace)); // right of it
    EXPECT_EQ(face.pixel(11, 12), Rgb(BlendColor(clLime, -50))); // lower right bevel
    EXPECT_EQ(face.pixel(2, 4), Rgb(BlendColor(clLime, 50))); // upper left bevel
    // The lamp fills the 11 x 11 inside the bevel and touches it on every side.
    int left = 99, right = -1, top = 99, bottom = -1;
    // Finds the bounding box of the lamp colour left of the caption. The 1 is added below because
    // TRect's right and bottom lie just outside the area. Without a matching pixel the starting
    // values 99 and -1 remain and the comparison fails.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 16; ++x)
            if (face.pixel(x, y) == Rgb(clLime)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_EQ(Rect(left, top, right + 1, bottom + 1), Rect(2, 3, 13, 14));
    EXPECT_EQ(face.pixel(1, 8), Rgb(BlendColor(clLime, 50)));
    EXPECT_EQ(face.pixel(7, 2), Rgb(BlendColor(clLime, 50)));
    EXPECT_EQ(face.pixel(13, 8), Rgb(BlendColor(clLime, -50)));
    EXPECT_EQ(face.pixel(7, 14), Rgb(BlendColor(clLime, -50)));

    b.SetChecked(false);
    b.SetShape(TLEDShape::shSquare);
    face = Face(b);
    EXPECT_EQ(face.pixel(8, 9), Rgb(clMaroon));
    EXPECT_EQ(face.pixel(14, 8), Rgb(BlendColor(clMaroon, -50))); // right edge
    EXPECT_EQ(face.pixel(1, 8), Rgb(BlendColor(clMaroon, 50))); // left edge
    EXPECT_EQ(face.pixel(8, 2), Rgb(BlendColor(clMaroon, 50))); // top edge
}

TEST(LedFace, DisabledCaptionIsBlendedHalfwayToWhite)
{
    TLEDRadioButton b;
    b.resize(91, 17);
    b.SetCaption("Bold italic");
    TFont font;
    font.Name = "Arial";
    font.Height = -13;
    font.Style = fsBold;
    b.SetFont(font);
    // Halfway from 0 to 255, truncated, makes 127 in each channel.
    const QRgb grey = Rgb(BlendColor(clBlack, 50));
    EXPECT_TRUE(Contains(Face(b), qRgb(0, 0, 0), 18));
    b.setEnabled(false);
    QImage face = Face(b);
    EXPECT_TRUE(Contains(face, grey, 18));
    // `Face` starts from a black image, so this also requires DrawFace to cover the background
    // from x 18 on.
    EXPECT_FALSE(Contains(face, qRgb(0, 0, 0), 18));
    EXPECT_EQ(face.pixel(7, 8), Rgb(clMaroon)); // the lamp keeps its colour
    // The button stays disabled; this setting alone brings the plain caption back.
    b.SetIgnoreEnabled(true);
    face = Face(b);
    EXPECT_TRUE(Contains(face, qRgb(0, 0, 0), 18));
    EXPECT_FALSE(Contains(face, grey, 18));
}
