/*
 * Filters a window's events to refuse outside closes and undo minimising. CloseWindow raises
 * closing_ around close(), which delivers its event before returning, so the filter lets that one
 * through.
 */
#include "platform/widgets/modal_guard.h"

#include "platform/widgets/widgets_log.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

TModalGuard::TModalGuard(QWidget* window, bool frameMayClose)
    : QObject(window)
    , window_(window)
    , frameMayClose_(frameMayClose)
{
    window_->installEventFilter(this);
}

void TModalGuard::CloseWindow()
{
    closing_ = true;
    window_->close();
    closing_ = false;
}

bool TModalGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return false;
    if (event->type() == QEvent::Close && !frameMayClose_ && !closing_) {
        qCDebug(lcWidgets) << window_->objectName() << "refuses a close from outside";
        // Ignoring the event keeps the window open; returning true alone would leave it accepted.
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::WindowStateChange && window_->isMinimized()) {
        // Undone after the window manager has finished with the change.
        QTimer::singleShot(0, window_, [w = window_] {
            if (w->isMinimized()) {
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                w->show();
                w->raise();
                w->activateWindow();
            }
        });
    }
    return false;
}
