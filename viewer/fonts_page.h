#pragma once
// The Fonts page (formerly part of the main window's unit): the installed faces listed by name,
// each drawn in its own face at the size the knob chooses and in the style the LED buttons
// choose.

#include "platform/graphics/canvas.h"
#include "viewer/page_style.h"

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;
class THelpWindows;
class TLEDLabel;
class TLEDRadioButton;
class TOwnerDrawListBox;
class TPanel;
class TRotaryKnob;
class TRzLabel;

// The face names the desktop's font configuration offers, read once on first use (at start,
// when the page is built) and kept: fonts installed later appear after a restart.
const std::vector<std::string>& ScreenFonts();

// Whether `font`'s own face has a glyph for every letter of its name; the list draws other
// names in its own font.
bool FaceShowsItsName(const TFont& font);

// The page's own controls and handlers. `tab` holds the heading, the list and the status
// panels, Panel3 the style buttons, the knob and its display, and the buttons.
class FontsPage : public TPage {
    Q_OBJECT

public:
    // Builds the page's controls on `tab`; `window` is closed by Exit; `help` holds its help
    // window.
    FontsPage(QWidget* tab, QWidget* window, THelpWindows& help);

    // The names "Display fonts" lists; ScreenFonts() unless a caller puts others here.
    std::vector<std::string> Fonts;

    void fontredrawClick();
    void fontlistMeasureItem(int index, int& height);
    void fontlistDrawItem(int index, const TRect& rect, unsigned state);
    void fontlistClick();
    void normalClick();
    void boldClick();
    void ItalicClick();
    void bolditalicClick();
    void rotary1Change();
    // The Help button: the Fonts help window, modally.
    void helpfontClick();
    void exitfontClick();

    // The font style of the checked style button.
    unsigned CheckedStyle() const;

private:
    void StyleClick();
    void ShowStyleButtons(bool show);

    // Heights are measured when first needed, with the size and style in force when the
    // items were added, so a lazy measure gives what an eager one would have.
    int measureSize_ = 14;
    unsigned measureStyle_ = 0;
    // The style the last drawn item left on the canvas, which measuring keeps.
    unsigned canvasStyle_ = 0;
    // The page's controls, under their form names.
    TPanel* Panel4 = nullptr;
    TRzLabel* RzLabel2 = nullptr;
    TPanel* Panel3 = nullptr;
    TOwnerDrawListBox* fontlist = nullptr;
    TPanel* fontpanel = nullptr;
    TPanel* fontinfo = nullptr;
    TLEDRadioButton* normal = nullptr;
    TLEDRadioButton* bold = nullptr;
    TLEDRadioButton* Italic = nullptr;
    TLEDRadioButton* bolditalic = nullptr;
    QLabel* Label1 = nullptr;
    TRotaryKnob* rotary1 = nullptr;
    TLEDLabel* LEDLabel1 = nullptr;
    QPushButton* fontredraw = nullptr;
    QPushButton* helpfont = nullptr;
    QPushButton* exitfont = nullptr;

    QWidget* window_;
    THelpWindows& help_;
};
