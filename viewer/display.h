#pragma once
// The full-size window: one picture at its own size, centred, under a File > Close menu.

#include <QDialog>

class QAction;
class QMenu;
class QMenuBar;
class QScrollArea;
class TFrameFit;
class TImage;

class Tdisplay : public QDialog {
public:
    explicit Tdisplay(QWidget* owner);

    TImage* Image2 = nullptr;
    QScrollArea* Scroller = nullptr; // holds Image2
    QMenuBar* MainMenu1 = nullptr;
    QMenu* File2 = nullptr;
    QAction* Exit1 = nullptr;

    void Exit1Click();

    // The window's size including its frame, caption and menu bar, cut to the screen's work
    // area; a larger picture scrolls inside the window.
    void SetOuterSize(QSize outer);
    QSize OuterSize() const;
    // The outer size that shows a picture of `picture` size whole.
    static QSize OuterSizeFor(QSize picture) { return picture + QSize(8, 60); }
    void CenterOnScreen();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFrameFit* frameFit_ = nullptr;
};
