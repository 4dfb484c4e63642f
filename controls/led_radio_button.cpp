/*
 * Turns mouse, keyboard, shortcut and accessibility input into one call, Toggle, and draws a radio
 * button as an LED with a caption. For a radio button Toggle leads to SetChecked, which unchecks
 * the buttons of the same parent and group and then runs Click. Arrow keys move the focus within
 * the group, and the button that gains it that way checks itself in focusInEvent. SetChecked also
 * moves the tab stop along with the check mark. TLEDRadioButton adds the colours, the shape and
 * the painting.
 */
#include "controls/led_radio_button.h"

#include "controls/offscreen_paint.h"
#include "controls/tiled_bitmap.h"
#include "platform/text/text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <mutex>

namespace {

// Assistive tools see the button as a native radio button: its caption, checked state and a
// press/toggle action.
class toggler_Accessible : public QAccessibleWidget {
public:
    explicit toggler_Accessible(TRadioButtonBase* button)
        : QAccessibleWidget(button, QAccessible::RadioButton)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        return QString::fromStdString(Button()->GetCaption()).remove(QChar('&'));
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = Button()->GetChecked();
        return s;
    }

    QStringList actionNames() const override { return { pressAction(), toggleAction() }; }

    void doAction(const QString& name) override
    {
        if (name == pressAction() || name == toggleAction())
            Button()->Toggle();
    }

private:
    TRadioButtonBase* Button() const { return static_cast<TRadioButtonBase*>(widget()); }
};

QAccessibleInterface* toggler_AccessibleFactory(const QString&, QObject* object)
{
    if (auto* button = dynamic_cast<TRadioButtonBase*>(object))
        return new toggler_Accessible(button);
    return nullptr;
}

bool toggler_IsArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

}

// Centres the measured text: height 17 and text height 13 give top 8 - 6 = 2 and bottom 15. Text
// taller than the control starts above it, with a negative top. The left edge of 18 leaves room
// for the LED, which ends at 14.
TRect LedCaptionRect(int height, int measuredRight, int measuredHeight)
{
    const int top = height / 2 - measuredHeight / 2;
    return Rect(18, top, measuredRight, top + measuredHeight);
}

TRect LedRect(int height)
{
    return Rect(1, height / 2 - 6, 14, height / 2 + 7);
}

// Only the character after the first ampersand counts, and case is ignored: "&Left" answers to l
// and L. A caption with no ampersand, or with one only at its end, has no accelerator.
bool IsAccelerator(const std::string& caption, char32_t ch)
{
    const std::u32string text = QString::fromStdString(caption).toStdU32String();
    const std::size_t amp = text.find(U'&');
    if (amp == std::u32string::npos || amp + 1 >= text.size())
        return false;
    return QString::fromUcs4(&text[amp + 1], 1).toCaseFolded()
        == QString::fromUcs4(&ch, 1).toCaseFolded();
}

TTogglerBase::TTogglerBase(QWidget* owner)
    : QWidget(owner)
{
    resize(113, 17);
    // The face covers every pixel; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void TTogglerBase::SetDown(bool value)
{
    if (value == Down)
        return;
    Down = value;
    update();
}

void TTogglerBase::SetCaption(const std::string& value)
{
    std::string cut = Cut255(value);
    if (cut == caption_)
        return;
    caption_ = std::move(cut);
    UpdateShortcut();
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    update();
}

void TTogglerBase::SetFont(const TFont& value)
{
    font_ = value;
    update();
}

void TTogglerBase::SetColor(TColor value)
{
    if (value == Color)
        return;
    Color = value;
    update();
}

void TTogglerBase::SetTabStop(bool value)
{
    // Off the tab chain, but a click or an arrow key still gives the focus.
    setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TTogglerBase::CanFocus() const
{
    return isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus;
}

bool TTogglerBase::DialogChar(char32_t ch)
{
    if (!IsAccelerator(caption_, ch) || !CanFocus())
        return false;
    Toggle();
    setFocus(Qt::ShortcutFocusReason);
    return true;
}

void TTogglerBase::Click()
{
    if (OnClick)
        OnClick(this);
}

void TTogglerBase::UpdateShortcut()
{
    // An id of 0 stands for no shortcut. The old one is released first, or the former letter would
    // stay grabbed.
    if (shortcutId_ != 0)
        releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    const QKeySequence key = QKeySequence::mnemonic(QString::fromStdString(caption_));
    if (!key.isEmpty())
        shortcutId_ = grabShortcut(key);
}

bool TTogglerBase::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->shortcutId() == shortcutId_) {
            // A key such as Alt+L becomes the text "Alt+L", and the part after the last plus sign,
            // L, goes to DialogChar. The event counts as handled even when DialogChar refuses it.
            const QString keyText = shortcut->key().toString(QKeySequence::PortableText);
            const QString last = keyText.section('+', -1);
            if (!last.isEmpty())
                DialogChar(last.at(0).unicode());
            return true;
        }
    }
    return QWidget::event(event);
}

void TTogglerBase::paintEvent(QPaintEvent*)
{
    TCanvas canvas(this);
    canvas.Font = font_;
    canvas.Brush.Color = Color;
    if (OnPaint)
        OnPaint(this);
}

void TTogglerBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (CanFocus()) {
        setFocus(Qt::MouseFocusReason);
        SetDown(rect().contains(event->position().toPoint()));
    }
    // Set even when the button cannot take the focus, so a release inside still toggles it.
    clicked_ = true;
    QWidget::mousePressEvent(event);
}

void TTogglerBase::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) != 0 && clicked_ && hasFocus())
        SetDown(rect().contains(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void TTogglerBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (clicked_) {
        // Cleared before Toggle, which can run the owner's OnClick handler. A release outside the
        // control ends the press without a toggle.
        clicked_ = false;
        if (rect().contains(event->position().toPoint()))
            Toggle();
    }
    SetDown(false);
    QWidget::mouseReleaseEvent(event);
}

void TTogglerBase::keyPressEvent(QKeyEvent* event)
{
    // Any other key pressed while space is held clears Down, and keyReleaseEvent then does not
    // toggle.
    if (event->key() == Qt::Key_Space)
        SetDown(true);
    else if (Down)
        SetDown(false);
    if (toggler_IsArrow(event->key())) {
        MoveFocusByArrow(event->key() == Qt::Key_Right || event->key() == Qt::Key_Down);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TTogglerBase::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat sends releases while the key is still held; ignoring them leaves the toggle to
    // the real one.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && Down) {
        SetDown(false);
        Toggle();
    }
    QWidget::keyReleaseEvent(event);
}

void TTogglerBase::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TTogglerBase::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

TRadioButtonBase::TRadioButtonBase(QWidget* owner)
    : TRadioCheckBase(owner)
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(toggler_AccessibleFactory); });
}

void TRadioButtonBase::Toggle()
{
    SetChecked(true);
}

// UncheckSiblings and Click run only for a true value, so the calls with false made on the
// siblings go no deeper and run no OnClick. A value that is already set changes nothing, so
// toggling a checked button is silent.
void TRadioButtonBase::SetChecked(bool value)
{
    if (value == Checked)
        return;
    Checked = value;
    SetTabStop(value);
    update();
    QAccessible::State changed;
    // Marks which state changed, not its new value, so it is true on unchecking as well.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    // Sent before the siblings are unchecked, so a slot that runs at once can still find another
    // button of the group checked.
    emit toggled(value);
    if (value) {
        UncheckSiblings();
        Click();
    }
}

void TRadioButtonBase::SetGroupIndex(std::int16_t value)
{
    if (value == GroupIndex)
        return;
    GroupIndex = value;
    if (Checked)
        UncheckSiblings();
}

void TRadioButtonBase::UncheckSiblings()
{
    QWidget* parent = parentWidget();
    if (parent == nullptr)
        return;
    for (QObject* child : parent->children()) {
        auto* other = dynamic_cast<TRadioButtonBase*>(child);
        if (other != nullptr && other != this && other->GroupIndex == GroupIndex)
            other->SetChecked(false);
    }
}

void TRadioButtonBase::focusInEvent(QFocusEvent* event)
{
    // Moving onto a radio button with an arrow key checks it.
    if (ArrowKeyHeld())
        Toggle();
    TRadioCheckBase::focusInEvent(event);
}

void TRadioButtonBase::MoveFocusByArrow(bool forward)
{
    QWidget* parent = parentWidget();
    if (parent == nullptr)
        return;
    std::vector<TRadioButtonBase*> group;
    for (QObject* child : parent->children()) {
        auto* b = dynamic_cast<TRadioButtonBase*>(child);
        // This button is taken in even if it cannot have the focus, since its place is needed
        // below. Buttons that SetTabStop took off the tab chain keep Qt::ClickFocus, so CanFocus
        // still accepts them.
        if (b != nullptr && b->GroupIndex == GroupIndex && (b == this || b->CanFocus()))
            group.push_back(b);
    }
    const auto at = std::find(group.begin(), group.end(), this);
    if (group.size() < 2 || at == group.end())
        return;
    const std::size_t i = std::size_t(at - group.begin());
    const std::size_t n = group.size();
    // Wraps at both ends: of three buttons, forward from 2 goes to 0, and back from 0 gives (0 + 3
    // - 1) % 3 = 2. Adding n keeps the unsigned index from going below zero.
    TRadioButtonBase* next = group[forward ? (i + 1) % n : (i + n - 1) % n];
    // The flag is up just for the setFocus call, so that focusInEvent checks the button reached by
    // arrow and not one reached by a later Tab or click.
    SetArrowKeyHeld(true);
    next->setFocus(Qt::OtherFocusReason);
    SetArrowKeyHeld(false);
}

TLEDRadioButton::TLEDRadioButton(QWidget* owner)
    : TRadioButtonBase(owner)
{
}

void TLEDRadioButton::SetIgnoreEnabled(bool value)
{
    if (value == IgnoreEnabled)
        return;
    IgnoreEnabled = value;
    if (!isEnabled())
        update();
}

void TLEDRadioButton::SetLitColor(TColor value)
{
    if (value == LitColor)
        return;
    LitColor = value;
    if (GetChecked())
        update();
}

void TLEDRadioButton::SetShape(TLEDShape value)
{
    if (value == Shape)
        return;
    Shape = value;
    update();
}

void TLEDRadioButton::SetUnlitColor(TColor value)
{
    if (value == UnlitColor)
        return;
    UnlitColor = value;
    if (!GetChecked())
        update();
}

void TLEDRadioButton::Bevel(TCanvas& canvas, const TRect& r, TColor light, TColor dark)
{
    if (Shape == TLEDShape::shCircle) {
        canvas.Pen.Color = dark;
        // The two arcs share their end corners in swapped order, so each covers the half the other
        // leaves.
        canvas.Arc(r, { r.Left, r.Bottom }, { r.Right, r.Top });
        canvas.Pen.Color = light;
        canvas.Arc(r, { r.Right, r.Top }, { r.Left, r.Bottom });
        return;
    }
    canvas.Pen.Color = dark;
    canvas.MoveTo(r.Right, r.Top);
    canvas.LineTo(r.Right, r.Bottom);
    canvas.LineTo(r.Left - 1, r.Bottom);
    canvas.Pen.Color = light;
    canvas.MoveTo(r.Right, r.Top);
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(r.Left, r.Bottom + 1);
}

void TLEDRadioButton::DrawFace(TCanvas& canvas)
{
    const int W = width(), H = height();
    const TColor led = GetChecked() ? LitColor : UnlitColor;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(Rect(0, 0, W, H));

    // The text is first measured without drawing, wrapped to the space right of 18, because its
    // height is needed to centre it.
    TRect measured = Rect(18, 0, W, 0);
    canvas.DrawText(GetCaption(), measured, DT_CALCRECT | DT_WORDBREAK);
    TRect T = LedCaptionRect(H, measured.Right, measured.Height());
    if (hasFocus())
        canvas.DrawFocusRect(Rect(T.Left - 1, T.Top, T.Right + 1, T.Bottom + 1));
    // Keeps the text from painting a box behind itself; the solid style is set again afterwards
    // for filling the LED.
    canvas.Brush.Style = TBrushStyle::bsClear;
    if (!isEnabled() && !IgnoreEnabled)
        canvas.Font.Color = BlendColor(canvas.Font.Color, 50);
    canvas.DrawText(GetCaption(), T, DT_WORDBREAK);
    canvas.Brush.Style = TBrushStyle::bsSolid;

    const TColor light = BlendColor(led, 50);
    const TColor dark = BlendColor(led, -50);
    TRect L = LedRect(H);
    canvas.Pen.Style = TPenStyle::psSolid;
    auto shrink = [&L] { L = Rect(L.Left + 1, L.Top + 1, L.Right - 1, L.Bottom - 1); };
    if (Shape == TLEDShape::shCircle) {
        canvas.Pen.Width = 2;
        Bevel(canvas, L, light, dark);
        canvas.Pen.Width = 1;
        shrink();
    } else {
        Bevel(canvas, L, light, dark);
        shrink();
        Bevel(canvas, L, light, dark);
    }
    canvas.Brush.Color = led;
    canvas.Pen.Style = TPenStyle::psClear;
    if (Shape == TLEDShape::shCircle) {
        canvas.Ellipse(L);
    } else {
        // At height 17 the inner bevel lies on (2, 3, 13, 14) and the fill goes to (3, 4, 14, 15),
        // so its top left starts just inside the bevel.
        L = Rect(L.Left + 1, L.Top + 1, L.Right + 1, L.Bottom + 1);
        canvas.Rectangle(L);
    }
}

void TLEDRadioButton::paintEvent(QPaintEvent*)
{
    PaintOffscreen(this, width(), height(), [this](TCanvas& canvas) {
        // DrawFace takes its font and background from the canvas, so both must be set before the
        // call.
        canvas.Font = GetFont();
        canvas.Brush.Color = GetColor();
        DrawFace(canvas);
    });
}
