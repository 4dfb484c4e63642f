#include "platform/widgets/frame_fit.h"

#include "platform/widgets/widgets_log.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

TFrameFitResult FitOuterFrame(QSize outer, QMargins frame, QRect workArea, bool keepInWorkArea)
{
    if (keepInWorkArea && workArea.isValid())
        outer = outer.boundedTo(workArea.size());
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    TFrameFitResult result;
    // An outer 400x300 with margins 4, 24, 4, 4 leaves a client of 392x272. The client never falls
    // below 1x1, even if the frame is larger than the outer size.
    result.client = (outer - frameSize).expandedTo(QSize(1, 1));
    if (workArea.isValid()) {
        QRect placed(QPoint(0, 0), outer);
        // In a 1024x768 area at the origin, a 400x300 frame lands at (312, 234).
        placed.moveCenter(workArea.center());
        // A frame larger than the area keeps its caption on the screen.
        result.framePos = QPoint(
            std::max(placed.left(), workArea.left()), std::max(placed.top(), workArea.top()));
    }
    return result;
}

TFrameFit::TFrameFit(QWidget* window, QSize outer)
    : QObject(window)
    , window_(window)
    , outer_(outer)
{
    window_->installEventFilter(this);
}

void TFrameFit::SetOuterSize(QSize outer)
{
    outer_ = outer;
    Apply();
}

QSize TFrameFit::OuterSize() const
{
    const QRect area = WorkArea();
    return KeepInWorkArea && area.isValid() ? outer_.boundedTo(area.size()) : outer_;
}

QMargins TFrameFit::CurrentFrame() const
{
    const QRect outer = window_->frameGeometry();
    const QRect inner = window_->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
        outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

QRect TFrameFit::WorkArea() const
{
    const QScreen* screen
        = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void TFrameFit::Apply()
{
    fitted_ = CurrentFrame();
    const TFrameFitResult fit = FitOuterFrame(outer_, fitted_, WorkArea(), KeepInWorkArea);
    qCDebug(lcWidgets) << window_->objectName() << "frame" << fitted_ << "client" << fit.client;
    if (FixedSize)
        window_->setFixedSize(fit.client);
    else
        window_->resize(fit.client);
    if (Center)
        window_->move(fit.framePos);
}

bool TFrameFit::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        // Once framed, the frame stays as it is and a person's resizing is left alone.
        if (watched == window_ && window_->isVisible() && CurrentFrame() != fitted_)
            Apply();
        break;
    default:
        break;
    }
    return false;
}
