#pragma once
// Toggler buttons and the LED radio button (old unit Toggler): focusable buttons drawn by the
// program whose action follows a completed click, the space bar or the accelerator key.

#include "platform/graphics/canvas.h"
#include "platform/graphics/color.h"
#include "platform/graphics/types.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

enum class TLEDShape : std::uint8_t { shCircle, shSquare };

// The rectangle the caption is drawn in: from x 18 to the measured right edge, centred on
// the button's middle (it may reach past the top and bottom).
TRect LedCaptionRect(int height, int measuredRight, int measuredHeight);
// The LED's outer rectangle, bevel included.
TRect LedRect(int height);
// Whether `ch` is the caption's accelerator: the character after its first "&", which must
// not be the last character; case is ignored.
bool IsAccelerator(const std::string& caption, char32_t ch);

class TTogglerBase : public QWidget {
    Q_OBJECT

public:
    explicit TTogglerBase(QWidget* owner = nullptr);

    bool GetDown() const { return Down; }
    void SetDown(bool value);
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& value);
    const TFont& GetFont() const { return font_; }
    void SetFont(const TFont& value);
    TColor GetColor() const { return Color; }
    void SetColor(TColor value);
    bool GetTabStop() const { return focusPolicy() == Qt::StrongFocus; }
    void SetTabStop(bool value);
    bool CanFocus() const;

    // The accelerator (the old dialog-character message): true when handled.
    bool DialogChar(char32_t ch);

    std::function<void(TTogglerBase* sender)> OnPaint;
    std::function<void(TTogglerBase* sender)> OnClick;

    virtual void Toggle() = 0;

protected:
    void Click();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Arrow keys move the focus among the buttons of a group; the default has none.
    virtual void MoveFocusByArrow(bool forward) { }
    // Whether the focus arrives because an arrow key moved it here.
    static bool ArrowKeyHeld() { return arrowHeld_; }
    static void SetArrowKeyHeld(bool held) { arrowHeld_ = held; }

private:
    void UpdateShortcut();

    bool Down = false;
    bool clicked_ = false;
    std::string caption_;
    TFont font_;
    TColor Color = clBtnFace;
    int shortcutId_ = 0;
    static inline bool arrowHeld_ = false;
};

class TRadioCheckBase : public TTogglerBase {
    Q_OBJECT

public:
    using TTogglerBase::TTogglerBase;
    virtual bool GetChecked() const = 0;
    virtual void SetChecked(bool value) = 0;
};

class TRadioButtonBase : public TRadioCheckBase {
    Q_OBJECT
    // As Qt's buttons publish it, beside the old names.
    Q_PROPERTY(bool checked READ GetChecked WRITE SetChecked NOTIFY toggled)

public:
    explicit TRadioButtonBase(QWidget* owner = nullptr);

    void Toggle() override;
    bool GetChecked() const override { return Checked; }
    void SetChecked(bool value) override;
    std::int16_t GetGroupIndex() const { return GroupIndex; }
    void SetGroupIndex(std::int16_t value);
    // Unchecks the other buttons of this group on the same parent.
    void UncheckSiblings();

signals:
    // Whenever Checked changes, before the siblings are unchecked and OnClick runs.
    void toggled(bool checked);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void MoveFocusByArrow(bool forward) override;

private:
    bool Checked = false;
    std::int16_t GroupIndex = 0;
};

class TLEDRadioButton : public TRadioButtonBase {
    Q_OBJECT

public:
    explicit TLEDRadioButton(QWidget* owner = nullptr);

    bool GetIgnoreEnabled() const { return IgnoreEnabled; }
    void SetIgnoreEnabled(bool value);
    TColor GetLitColor() const { return LitColor; }
    void SetLitColor(TColor value);
    TLEDShape GetShape() const { return Shape; }
    void SetShape(TLEDShape value);
    TColor GetUnlitColor() const { return UnlitColor; }
    void SetUnlitColor(TColor value);

    // Draws the face on `canvas`, whose brush colour and font are the button's.
    void DrawFace(TCanvas& canvas);

    QSize sizeHint() const override { return { 113, 17 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Bevel(TCanvas& canvas, const TRect& r, TColor light, TColor dark);

    bool IgnoreEnabled = false;
    TColor LitColor = clRed;
    TLEDShape Shape = TLEDShape::shCircle;
    TColor UnlitColor = clMaroon;
};
