#pragma once
// A start-up benchmark's hook: with VELMORA_EXIT_AFTER_FIRST_PAINT set, the process ends as
// soon as the given window has been drawn once, without tearing anything down. A window
// installed under a name waits for the variable to be that name instead (setup's "dialog":
// the destination dialog, the first window a person acts in). Nothing else reads the variable.

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

class FirstPaintExit : public QObject {
public:
    // Watches `window` when the variable is set (to `name`, when one is given); does nothing
    // otherwise.
    static void Install(QWidget& window, const char* name = nullptr)
    {
        const char* kVariable = "VELMORA_EXIT_AFTER_FIRST_PAINT";
        if (!qEnvironmentVariableIsSet(kVariable))
            return;
        const QByteArray value = qgetenv(kVariable);
        if (name ? value == name : value != QByteArray("dialog"))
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
            // The figure is the time to the first drawn window: tearing the windows down
            // after it is not part of it, for the program or for its yardstick.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    std::fflush(nullptr);
                    std::_Exit(0);
                },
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
