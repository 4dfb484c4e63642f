/*
 * Builds the three help dialogs from one base form and shows them modally. Each derived class
 * supplies only its layout and text to THelpForm, which makes the memo, the button and the
 * colours. THelpWindows creates all three at the first request and then hands out references to
 * the same objects, so a window keeps its state between showings. ShowHelpWindow starts a showing,
 * and Button1Click ends it through the form's guard.
 */
#include "viewer/help_windows.h"

#include "platform/graphics/canvas.h"
#include "platform/ui/ui_service.h"
#include "platform/widgets/frame_fit.h"
#include "platform/widgets/modal_guard.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

// Closing paragraph that helpWindows_Text puts under each of the three texts.
constexpr char kMaker[]
    = "Pictavine was written and is published by Velmora Works. Write to us at Velmora "
      "Works, 14 Lantern Yard, Kestrel Street, Harlow Moor HM4 2QT, England. We are glad to "
      "hear what you make of the program and what you would like it to do next.";

// A raw string, so line breaks reach the memo as typed. Each paragraph stays on one source line
// because the memo wraps to its own width; a break inside one would show as a broken line.
constexpr char kClipartText[]
    = R"(This page is for looking at clipart, copying it and converting it.

The directory list on the left chooses where to look; the picture files of that directory are listed in the centre, and the first of them is shown on the right. Click another file to see it.

Windows metafiles (WMF) are listed at first. To see bitmaps (BMP) or icons (ICO) instead, choose them in the file type list above the file list.

Pictures are fitted to the window on the right. Uncheck "Adjust to fit" to see a picture at its true size. Icons cannot be fitted: they always appear at their true size.

"Full size" opens a window of its own with the picture at full size. Close it through its File menu's Close command.

To copy some of the files, hold down the Ctrl key while you click each one you want, then click "Copy some files". "Copy all files" copies every file in the list. Either way a window asks for the destination directory; its Help button does nothing. Files cannot be copied into their own directory, and you are asked before a file of the same name in the destination is replaced.

Selected metafiles can be converted to bitmaps with "WMF to BMP", selected icons with "ICO to BMP". Each bitmap is stored in the same directory as the file it was made from.)";

constexpr char kIconsText[]
    = R"(This page finds the icons inside files and saves them as icon files or as bitmap files.

"Load file" opens the standard open dialog. Its file type list offers programs (EXE), libraries (DLL and VBX), icon files (ICO), icon libraries (ICL) and NIL icon libraries; each of these can hold one icon or many.

The icons found in the file appear in the window on this page, with a scroll bar when they do not all fit.

Click an icon, then click "Save as ICO" to save it as an icon file of its own, or "Save as BMP" to save it as a small bitmap. Both are 32 x 32 pixels. The save dialog lets you choose the directory and the file name.)";

// The range of 8 to 24 points repeats the knob's limits set in FontsPage, and the quoted button
// name repeats its caption. Change them together.
constexpr char kFontsText[]
    = R"(This page shows the fonts installed on your computer. It does not install fonts: that is done with the system's Control Panel.

"Display fonts" shows each font name in its own design. The panel below the list gives the plain name of the selected font, which is useful for symbol fonts, whose own design shows pictures instead of letters.

The buttons on the right choose normal, bold, italic or bold italic.

The rotary control sets the size, from 8 to 24 points: turn it with the mouse button held down. Then click "Display fonts" to see the list at the new size.)";

std::string helpWindows_Text(const char* body)
{
    return std::string(body) + "\n\n" + kMaker;
}

}

// The window flags ask for a title bar but no close button. The form sets its colours first, then
// builds the memo and button at fixed places, and last attaches the helpers that place the window
// and control its closing.
THelpForm::THelpForm(QWidget* owner, const Layout& layout, const char* text)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QString::fromLatin1(layout.objectName));
    setWindowTitle(QString::fromLatin1(layout.caption));
    TFont formFont;
    formFont.Color = layout.whiteFont ? clWhite : clBlack;
    setFont(formFont.ToQFont());
    QPalette palette = this->palette();
    // Navy background for the whole form. WindowText follows the layout's font colour, as the
    // form's own font does above.
    palette.setColor(QPalette::Window, QColor(0, 0, 128));
    palette.setColor(QPalette::WindowText, layout.whiteFont ? Qt::white : Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(layout.memo);
    TFont memoFont;
    memoFont.Name = "Arial";
    memoFont.Height = -13;
    Memo1->setFont(memoFont.ToQFont());
    // The memo and its scroll bars keep the desktop's colours, not the window's font colour
    // (white arrows on a white scroll bar vanish): every role is set here, so none is taken
    // from the window.
    const QPalette desktop = QApplication::palette(Memo1);
    // Built role by role because setColor marks a role as set, and unmarked roles are inherited
    // from the parent. Passing on a plain copy of the desktop palette would carry only the marks
    // that palette already has.
    QPalette memoPalette;
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            memoPalette.setColor(group, role, desktop.color(group, role));
        }
    // Must follow the loop, which would otherwise overwrite both. Without a group argument
    // setColor covers all colour groups, so the text is black on white under a dark desktop theme
    // too.
    memoPalette.setColor(QPalette::Base, Qt::white);
    memoPalette.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(memoPalette);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setPlainText(QString::fromUtf8(helpWindows_Text(text).c_str()));
    // Editable, but Tab goes on to the button rather than into the text.
    Memo1->setTabChangesFocus(true);

    button1 = new QPushButton("Close", this);
    button1->setObjectName("button1");
    button1->setGeometry(layout.button);
    // The caption's colour is fixed here, so the white font of the icons window does not reach the
    // button.
    QPalette buttonPalette = button1->palette();
    buttonPalette.setColor(QPalette::ButtonText, Qt::black);
    button1->setPalette(buttonPalette);
    connect(button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    setGeometry(layout.window);
    // The designed size is the outer frame's, placed in the centre of the screen when shown.
    frameFit_ = new TFrameFit(this, layout.window.size());
    // Its memo and button stand where they were designed: a larger window would only show
    // navy around them, and no maximise box is to be offered.
    frameFit_->FixedSize = true;
    // No border icons: only the "Close" button ends the showing.
    guard_ = new TModalGuard(this, false);
}

// Goes through guard_, which controls how a showing may end. The form is not destroyed, so text
// edited in the memo is still there next time.
void THelpForm::Button1Click()
{
    guard_->CloseWindow();
}

void THelpForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred at every showing, wherever it was moved to the last time.
    if (!event->spontaneous())
        frameFit_->Apply();
}

// The layout gives object name, caption, window, memo, button and font colour in that order. Memo
// and button must not overlap: here the memo ends at 26 + 393 = 419, above the button at 453.
Tpicthelp::Tpicthelp(QWidget* owner)
    : THelpForm(owner,
        { "picthelp", "Clipart help screen", QRect(83, 36, 643, 534), QRect(24, 26, 585, 393),
            QRect(257, 453, 121, 33), false },
        kClipartText)
{
}

// The one layout with a white window font. Memo and button set their own text colours, so both
// stay black.
Ticonhelp::Ticonhelp(QWidget* owner)
    : THelpForm(owner,
        { "iconhelp", "Icons help screen", QRect(98, 75, 643, 457), QRect(73, 18, 488, 345),
            QRect(253, 382, 129, 33), true },
        kIconsText)
{
}

Tfonthelp::Tfonthelp(QWidget* owner)
    : THelpForm(owner,
        { "fonthelp", "Fonts help screen", QRect(158, 108, 643, 457), QRect(70, 24, 493, 345),
            QRect(257, 385, 121, 33), false },
        kFontsText)
{
}

// Makes no window yet; the owner is only remembered for Make.
THelpWindows::THelpWindows(QWidget* owner)
    : owner_(owner)
{
}

void THelpWindows::Make()
{
    // Made() looks at iconhelp_ alone, which is enough because the three are created together
    // here. Returning early keeps the existing windows, with any edited text, instead of adding a
    // second set to the owner.
    if (Made())
        return;
    iconhelp_ = new Ticonhelp(owner_);
    fonthelp_ = new Tfonthelp(owner_);
    picthelp_ = new Tpicthelp(owner_);
}

// Like the two getters below, creates all three windows if needed. The owner holds them as
// children, so the reference must not outlive it.
Tpicthelp& THelpWindows::picthelp()
{
    Make();
    return *picthelp_;
}

Ticonhelp& THelpWindows::iconhelp()
{
    Make();
    return *iconhelp_;
}

Tfonthelp& THelpWindows::fonthelp()
{
    Make();
    return *fonthelp_;
}

void ShowHelpWindow(THelpForm& form)
{
    // Shown through the UI service rather than by calling exec() on the dialog here.
    Ui().ShowModal(form);
}
