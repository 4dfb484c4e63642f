/*
 * Shows the installed faces as a list, each name drawn in its own face, with a knob for the size
 * and LED buttons for the style. Nothing is listed until fontredrawClick hands Fonts to the list
 * box; the list then calls back to fontlistMeasureItem for row heights and fontlistDrawItem for
 * the rows. Heights use the size and style stored by that click, while drawing reads the knob and
 * buttons directly. Two caches that live as long as the program keep measured heights and glyph
 * checks, so refilling the list is cheap.
 */
#include "viewer/fonts_page.h"

#include "controls/led_label.h"
#include "controls/led_radio_button.h"
#include "controls/rotary_knob.h"
#include "platform/ui/application.h"
#include "platform/widgets/panel.h"
#include "viewer/help_windows.h"
#include "viewer/owner_draw_list_box.h"
#include "viewer/page_style.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr const char* kClickDisplay = "Click on Display fonts button";
constexpr const char* kNoFontSelected = "No font selected";

// A listed face as drawn: its own glyphs only, so a symbol face shows its symbols and not a
// substitute's letters. Measuring asks for the same font, so Qt looks each face up once.
QFont fonts_Face(const TFont& font)
{
    // NoFontMerging is added to the strategy flags already there, so whatever ToQFont chose stays
    // in force.
    QFont face = font.ToQFont();
    face.setStyleStrategy(QFont::StyleStrategy(face.styleStrategy() | QFont::NoFontMerging));
    return face;
}

// The text height by face, size and style: fonts do not change while the program runs, so
// a face is measured once however often the list is filled.
int fonts_CachedTextHeight(const TFont& font)
{
    static std::unordered_map<std::string, int> cache;
    // The NUL ends the name, so a face name that ends in digits cannot run into the numbers after
    // it. Height -13 with style 0 gives the name, NUL, then "-13/0".
    std::string key = font.Name;
    key += '\0';
    key += std::to_string(font.Height) + '/' + std::to_string(font.Style);
    const auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    const int height = QFontMetrics(fonts_Face(font)).height();
    cache.emplace(std::move(key), height);
    return height;
}

}

// Every letter of the name must have a glyph in the face itself: script faces without Latin
// letters and colour emoji faces have none and would draw a row of empty boxes.
bool FaceShowsItsName(const TFont& font)
{
    // Answers are kept by name and style. The size is left out because it does not change which
    // glyphs a face has.
    static std::unordered_map<std::string, bool> cache;
    std::string key = font.Name;
    key += '\0';
    key += std::to_string(font.Style);
    const auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    const QRawFont raw = QRawFont::fromFont(fonts_Face(font));
    // A face that cannot be loaded counts as not showing its name. Once one letter is missing the
    // answer stays false; spaces are skipped because they draw nothing, so a face without a space
    // glyph still passes.
    bool shows = raw.isValid();
    for (const QChar ch : QString::fromStdString(font.Name))
        if (shows && !ch.isSpace())
            shows = raw.supportsCharacter(ch);
    cache.emplace(std::move(key), shows);
    return shows;
}

namespace {

// The face an item is drawn and measured in: its own, or where that cannot show the name, the
// list's own font in the same style and size.
QFont fonts_ItemFace(TFont font, const QWidget& list)
{
    // Only the family changes here. The size and style asked for stay, so a substituted row still
    // follows the knob and the style buttons.
    if (!FaceShowsItsName(font))
        font.Name = list.font().family().toStdString();
    return fonts_Face(font);
}

QPushButton* fonts_Button(TPanel* panel, const char* name, const char* text, int y)
{
    return MakePageButton(panel, name, text, QRect(23, y, 129, 33));
}

}

const std::vector<std::string>& ScreenFonts()
{
    // The lambda runs once, at the first call; later calls return the same vector, so references
    // to it stay valid until the program ends.
    static const std::vector<std::string> names = [] {
        // Qt adds these generic names for whatever face fontconfig picks; they are not
        // installed faces, and a set without that face makes each of them a slow miss.
        static const QStringList generic = { "Serif", "Sans Serif", "Monospace" };
        std::vector<std::string> out;
        std::unordered_set<std::string> seen;
        // Taken by value because the foundry suffix is cut off in place below.
        for (QString family : QFontDatabase::families()) {
            if (QFontDatabase::isPrivateFamily(family) || generic.contains(family))
                continue;
            // "C059 [urw]": one face name, whichever foundries offer it.
            const qsizetype foundry = family.indexOf(" [");
            // Needs both " [" after at least one character and a closing "]". "C059 [urw]" has it
            // at index 4 and becomes "C059"; a name with a bracket elsewhere is kept whole.
            if (foundry > 0 && family.endsWith(QChar(']')))
                family.truncate(foundry);
            std::string name = family.toStdString();
            // Two foundries of one face give the same name after the cut, and the first one wins.
            // insert copies the name, so it can still be moved into the result, which keeps Qt's
            // order.
            if (seen.insert(name).second)
                out.push_back(std::move(name));
        }
        return out;
    }();
    return names;
}

// Controls made later on the same parent lie over earlier ones, so the order of creation matters
// for Label1 and fontinfo. Handlers are attached at the end, so setting the first style and knob
// position runs none of them. Fonts is a copy of ScreenFonts(), which a caller can replace without
// touching the shared list.
FontsPage::FontsPage(QWidget* tab, QWidget* window, THelpWindows& help)
    : TPage(tab)
    , Fonts(ScreenFonts())
    , window_(window)
    , help_(help)
{
    setObjectName("fontspage");
    QWidget* page = tab;
    Panel4 = MakeHeading(page, "Panel4", "RzLabel2", "Fonts installed in your system",
        QRect(85, 4, 419, 34), RzLabel2);
    Panel3 = new TPanel(page);
    Panel3->setObjectName("Panel3");
    Panel3->setGeometry(432, 66, 176, 303);
    TPanel* panel = Panel3;
    fontlist = new TOwnerDrawListBox(page);
    fontlist->setAccessibleName("Fonts installed in your system");
    fontlist->setObjectName("fontlist");
    fontlist->setGeometry(18, 66, 336, 243);
    fontlist->FontColor = clBlack;

    fontpanel = new TPanel(page);
    fontpanel->setObjectName("fontpanel");
    fontpanel->setGeometry(18, 328, 336, 41);
    fontpanel->SetFont(ArialFont(-16, clMaroon));
    fontpanel->SetCaption(kClickDisplay);

    const TFont buttonFont = ArialFont(-13, clBlack);
    auto styleButton = [&](TLEDRadioButton*& button, const char* name, const char* text, int y) {
        button = new TLEDRadioButton(panel);
        button->setObjectName(name);
        button->setGeometry(41, y, 91, 17);
        button->SetCaption(text);
        button->SetFont(buttonFont);
        button->SetLitColor(clLime);
    };
    styleButton(normal, "normal", "Normal", 10);
    styleButton(bold, "bold", "Bold", 30);
    styleButton(Italic, "Italic", "Italic", 49);
    styleButton(bolditalic, "bolditalic", "Bold italic", 69);
    normal->SetChecked(true);

    // Made after the buttons so that it lies over them.
    Label1 = new QLabel("Click on Display fonts to show the new font size", panel);
    Label1->setObjectName("Label1");
    Label1->setGeometry(37, 12, 101, 76);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setFont(ArialFont(-16, clMaroon).ToQFont());
    QPalette maroon = Label1->palette();
    maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
    Label1->setPalette(maroon);
    Label1->hide();

    rotary1 = new TRotaryKnob(panel);
    rotary1->setAccessibleName("Font size");
    rotary1->setObjectName("rotary1");
    rotary1->setGeometry(46, 113, 30, 30);
    rotary1->SetMin(8);
    rotary1->SetMax(24);
    rotary1->SetPosition(14);
    rotary1->SetColor(clSilver);
    rotary1->setCursor(Qt::ArrowCursor);

    LEDLabel1 = new TLEDLabel(panel);
    LEDLabel1->setObjectName("LEDLabel1");
    LEDLabel1->move(93, 113);
    LEDLabel1->SetColumns(2);
    LEDLabel1->SetUnlitColor(clBlack);
    // Set by hand to match the knob's starting position, because valueChanged is connected only
    // further down.
    LEDLabel1->SetCaption("14");

    fontredraw = fonts_Button(panel, "fontredraw", "Display fonts", 152);
    helpfont = fonts_Button(panel, "helpfont", "Help", 221);
    exitfont = fonts_Button(panel, "exitfont", "Exit", 261);

    // Last, so that it lies over the list while the fonts are read.
    fontinfo = new TPanel(page);
    fontinfo->setObjectName("fontinfo");
    fontinfo->setGeometry(208, 160, 209, 57);
    fontinfo->SetFont(ArialFont(-13, clMaroon));
    fontinfo->SetCaption("Reading fonts - please wait");
    fontinfo->hide();

    // Wraps a handler without parameters so that it fits callbacks with differing arguments, such
    // as clicked(bool): the arguments are dropped and the handler runs inside Application::Guard.
    auto guarded = [this](void (FontsPage::*handler)()) {
        return [this, handler](auto&&...) { Application::Guard([&] { (this->*handler)(); }); };
    };
    fontlist->OnMeasureItem = [this](TOwnerDrawListBox*, int index, int& height) {
        fontlistMeasureItem(index, height);
    };
    fontlist->OnDrawItem = [this](TOwnerDrawListBox*, int index, const TRect& r, unsigned state) {
        fontlistDrawItem(index, r, state);
    };
    fontlist->OnClick = guarded(&FontsPage::fontlistClick);
    normal->OnClick = guarded(&FontsPage::normalClick);
    bold->OnClick = guarded(&FontsPage::boldClick);
    Italic->OnClick = guarded(&FontsPage::ItalicClick);
    bolditalic->OnClick = guarded(&FontsPage::bolditalicClick);
    // The display follows the knob, then the page asks for "Display fonts".
    connect(rotary1, &QAbstractSlider::valueChanged, LEDLabel1, [this](int size) {
        LEDLabel1->SetCaption(size > 9 ? std::to_string(size) : "0" + std::to_string(size));
    });
    rotary1->OnChange = guarded(&FontsPage::rotary1Change);
    connect(fontredraw, &QPushButton::clicked, this, guarded(&FontsPage::fontredrawClick));
    connect(helpfont, &QPushButton::clicked, this, guarded(&FontsPage::helpfontClick));
    ConnectClick(exitfont, this, &FontsPage::exitfontClick);
}

// The tests run in turn and a later checked button overrides an earlier one. With none checked,
// the style of the last drawn item is kept.
unsigned FontsPage::CheckedStyle() const
{
    unsigned style = canvasStyle_;
    if (normal->GetChecked())
        style = 0;
    if (bold->GetChecked())
        style = fsBold;
    if (Italic->GetChecked())
        style = fsItalic;
    if (bolditalic->GetChecked())
        style = fsBold | fsItalic;
    return style;
}

// The buttons and Label1 share the same place on the panel, so exactly one of the two is shown.
void FontsPage::ShowStyleButtons(bool show)
{
    for (TLEDRadioButton* b : { normal, bold, Italic, bolditalic })
        b->setVisible(show);
    Label1->setVisible(!show);
}

void FontsPage::fontredrawClick()
{
    // The notice is painted at once with repaint(), because filling the list below keeps the event
    // loop from running until it is done.
    fontinfo->show();
    fontinfo->window()->repaint();
    // The selection is read before SetItems replaces the rows and put back afterwards. The
    // measuring size and style must also be stored before SetItems, since the measure callback
    // reads them.
    const int remembered = fontlist->ItemIndex();
    measureSize_ = rotary1->GetPosition();
    measureStyle_ = canvasStyle_;
    fontlist->SetItems(Fonts);
    ShowStyleButtons(true);
    fontlist->SetItemIndex(remembered);
    fontinfo->hide();
    fontlist->setFocus();
    // Replaces the opening prompt only. On later presses the panel keeps the name of the face last
    // clicked.
    if (fontpanel->Caption() == kClickDisplay)
        fontpanel->SetCaption(kNoFontSelected);
}

// Leaves the item's own font on the list's canvas, then swaps in the list's family on the local
// copy when the face cannot show its name, as fonts_ItemFace does for drawing. Substituted names
// thus share one cache entry per size and style. The row gets one pixel more than the text: a
// height of 22 gives 23.
void FontsPage::fontlistMeasureItem(int index, int& height)
{
    TFont font = fontlist->Canvas().Font;
    font.Name = fontlist->Items()[std::size_t(index)];
    font.SetSize(measureSize_);
    font.Style = measureStyle_;
    fontlist->Canvas().Font = font;
    if (!FaceShowsItsName(font))
        font.Name = fontlist->font().family().toStdString();
    height = fonts_CachedTextHeight(font) + 1;
}

void FontsPage::fontlistDrawItem(int index, const TRect& rect, unsigned)
{
    TCanvas& canvas = fontlist->Canvas();
    canvas.FillRect(rect);
    const std::string& name = fontlist->Items()[std::size_t(index)];
    canvas.Font.Name = name;
    canvas.Font.SetSize(rotary1->GetPosition());
    canvas.Font.Style = CheckedStyle();
    // Remembered for the next fontredrawClick, which measures with this style, and for
    // CheckedStyle when no button is checked.
    canvasStyle_ = canvas.Font.Style;
    const QFont face = fonts_ItemFace(canvas.Font, *fontlist);
    // ColorToRGB turns a symbolic system colour into real components before they are split for Qt.
    const TColor colour = ColorToRGB(canvas.Font.Color);
    QPainter& painter = canvas.Painter();
    painter.setFont(face);
    painter.setPen(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    // drawText takes the baseline, not the top edge. A row at 40 with an ascent of 18 is drawn at
    // 58, which puts the top of the text at the top of the row.
    painter.drawText(
        rect.Left, rect.Top + QFontMetrics(face).ascent(), QString::fromStdString(name));
}

void FontsPage::fontlistClick()
{
    // A negative index means no selection; the caption is then left as it is.
    const int index = fontlist->ItemIndex();
    if (index >= 0)
        fontpanel->SetCaption(fontlist->Items()[std::size_t(index)]);
}

// Shared by the four style buttons. It repaints the rows, so fontlistDrawItem picks up the newly
// checked style; the stored measuring size and style change only in fontredrawClick.
void FontsPage::StyleClick()
{
    fontlist->repaint();
    fontlist->setFocus();
}

void FontsPage::normalClick()
{
    StyleClick();
}

void FontsPage::boldClick()
{
    StyleClick();
}

void FontsPage::ItalicClick()
{
    StyleClick();
}

void FontsPage::bolditalicClick()
{
    StyleClick();
}

void FontsPage::rotary1Change()
{
    // Hides the style buttons behind the prompt in Label1 until fontredrawClick shows them again.
    ShowStyleButtons(false);
}

void FontsPage::helpfontClick()
{
    ShowHelpWindow(help_.fonthelp());
}

void FontsPage::exitfontClick()
{
    // Closes the window given to the constructor, not just the tab.
    window_->close();
}
