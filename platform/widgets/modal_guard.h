#pragma once
// Keeps a modal window where a person can finish with it. Window managers may ignore the hints
// that take a frame's close and minimise boxes away (openbox does), and a modal window that
// is minimised leaves its owner blocked with nothing on the screen.

#include <QObject>

class QWidget;

class TModalGuard : public QObject {
public:
    // Watches `window` (a top-level widget), which owns this object. With `frameMayClose`
    // false, only CloseWindow closes it.
    TModalGuard(QWidget* window, bool frameMayClose);

    // Closes the window on the program's own behalf (its "Close" or "OK" button).
    void CloseWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool frameMayClose_;
    bool closing_ = false;
};
