#pragma once
// Mouse and key events sent straight to a control, and colours as image pixels, for the
// control suites.

#include "platform/graphics/color.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

inline void SendMouse(
    QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

inline void Press(QWidget& w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(w, QEvent::MouseButtonPress, at, button, button);
}

inline void SendKey(QWidget& w, QEvent::Type type, int key)
{
    QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
    QApplication::sendEvent(&w, &event);
}

inline void KeyClick(QWidget& w, int key)
{
    SendKey(w, QEvent::KeyPress, key);
    SendKey(w, QEvent::KeyRelease, key);
}

inline QRgb Rgb(TColor c)
{
    c = ColorToRGB(c);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Shown, painted and the active window, so focus changes take effect at once.
inline void ShowActive(QWidget& w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
}
