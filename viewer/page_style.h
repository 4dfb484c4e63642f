#pragma once
// The looks the three pages share (formerly part of the main window's unit): the page
// buttons, the caption fonts, the heading strip, and the guarded click of a page's handler.

#include "platform/graphics/canvas.h"
#include "platform/ui/application.h"

#include <QPushButton>
#include <QRect>

class QWidget;
class TPanel;
class TRzLabel;

// The button font of the pages: black System, height -13.
void SetButtonFont(QPushButton* button);
// A page button in that font, named and placed.
QPushButton* MakePageButton(QWidget* parent, const char* name, const char* text, QRect geometry);
// The pages' caption font: Arial of a pixel height (negative) and colour, bold by default.
TFont ArialFont(int height, TColor color, unsigned style = fsBold);
// The heading strip at the top of a page: a panel at 18,8 of 590 x 43 holding a centred 3-D
// label at `labelGeometry`.
TPanel* MakeHeading(QWidget* page, const char* text, QRect labelGeometry, TRzLabel*& label);

// Connects a button's click to a handler of a page, errors going to the error box.
template <class Page> void ConnectClick(QPushButton* button, Page* page, void (Page::*handler)())
{
    QObject::connect(button, &QPushButton::clicked, page,
        [page, handler] { Application::Guard([&] { (page->*handler)(); }); });
}
