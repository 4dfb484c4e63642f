/*
 * Answers metric queries with constants, except the screen size, which comes from the primary
 * display.
 */
#include "platform/graphics/types.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
QSize graphics_ScreenSize()
{
    // Without a GUI application object or a primary screen, the size falls back to 1024 by 768.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->size();
    }
    return QSize(1024, 768);
}
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CYHSCROLL:
        return 17;
    case SM_CXSCREEN:
        return graphics_ScreenSize().width();
    case SM_CYSCREEN:
        return graphics_ScreenSize().height();
    default:
        return 0;
    }
}
