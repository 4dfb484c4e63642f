#pragma once
// A start-up benchmark's hook: with VELMORA_EXIT_AFTER_FIRST_PAINT set, the program ends as
// soon as the given window has been drawn once. Nothing else reads the variable.

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

class FirstPaintExit : public QObject {
public:
    // Watches `window` when the variable is set; does nothing otherwise.
    static void Install(QWidget& window)
    {
        if (qEnvironmentVariableIsSet("VELMORA_EXIT_AFTER_FIRST_PAINT"))
            QCoreApplication::instance()->installEventFilter(new FirstPaintExit(window));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Any widget of the window: opaque children may leave the window itself nothing to
        // paint. The window's widgets are drawn in one pass, and the quit is queued after it.
        if (event->type() == QEvent::Paint && !quitting_ && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == &window_) {
            quitting_ = true;
            // exit, not quit: quit would first ask every window to close.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit FirstPaintExit(QWidget& window)
        : QObject(&window)
        , window_(window)
    {
    }
    QWidget& window_;
    bool quitting_ = false;
};
