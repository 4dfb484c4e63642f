#pragma once
// Keeps a top-level window's outer frame (border, caption, menu bar included) at a designed
// size. A window manager frames the window only after it is shown, so the frame is measured
// again whenever it may have changed; with no window manager there is no frame and the
// client gets the whole size.

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

struct TFrameFitResult {
    QSize client;
    QPoint framePos; // where the outer frame's top left goes when centring
};

// The client size and centred frame position for `outer` around `frame`. With
// `keepInWorkArea`, an outer size larger than `workArea` is cut to it.
TFrameFitResult FitOuterFrame(QSize outer, QMargins frame, QRect workArea, bool keepInWorkArea);

class TFrameFit : public QObject {
public:
    // Watches `window` (a top-level widget), which owns this object.
    TFrameFit(QWidget* window, QSize outer);

    void SetOuterSize(QSize outer);
    // The designed outer size, after the cut to the work area when that is on.
    QSize OuterSize() const;
    // Centres the frame on the screen's work area at each fit.
    bool Center = true;
    bool KeepInWorkArea = false;
    // The window keeps the fitted size: it cannot be resized, so no window manager offers to
    // maximise it.
    bool FixedSize = false;

    // Fits now with the frame known so far.
    void Apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMargins CurrentFrame() const;
    QRect WorkArea() const;

    QWidget* window_;
    QSize outer_;
    QMargins fitted_ { -1, -1, -1, -1 };
};
