#pragma once
// The looks the three pages share (formerly part of the main window's unit): the page
// buttons, the caption fonts, the heading strip, and the guarded click of a page's handler.

#include "platform/graphics/canvas.h"
#include "platform/ui/application.h"

#include <QObject>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <stdexcept>

class QWidget;
class TPanel;
class TRzLabel;

// A page of the notebook: it builds its controls on its tab and keeps them to itself. The
// window and the tests reach a control by its form name ("file1", "saveico") through
// Control(); a page's handlers are its public face.
class TPage : public QObject {
public:
    // The page's control of that name (on the tab, or a component the page owns); throws
    // when the page has none of that name and type.
    template <class T> T* Control(const QString& name) const
    {
        T* found = tab_->findChild<T*>(name);
        if (!found)
            found = findChild<T*>(name);
        if (!found)
            throw std::logic_error("the page has no control " + name.toStdString());
        return found;
    }

protected:
    explicit TPage(QWidget* tab)
        : QObject(tab)
        , tab_(tab)
    {
    }
    QWidget* Tab() const { return tab_; }

private:
    QWidget* tab_;
};

// The button font of the pages: black System, height -13; Enter clicks the button.
void SetButtonFont(QPushButton* button);
// A page button in that font, named and placed.
QPushButton* MakePageButton(QWidget* parent, const char* name, const char* text, QRect geometry);
// The pages' caption font: Arial of a pixel height (negative) and colour, bold by default.
TFont ArialFont(int height, TColor color, unsigned style = fsBold);
// The heading strip at the top of a page: a panel at 18,8 of 590 x 43 holding a centred 3-D
// label at `labelGeometry`, both named.
TPanel* MakeHeading(QWidget* page, const char* panelName, const char* labelName, const char* text,
    QRect labelGeometry, TRzLabel*& label);

// Connects a button's click to a handler of a page, errors going to the error box.
template <class Page> void ConnectClick(QPushButton* button, Page* page, void (Page::*handler)())
{
    QObject::connect(button, &QPushButton::clicked, page,
        [page, handler] { Application::Guard([&] { (page->*handler)(); }); });
}
