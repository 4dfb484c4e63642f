#pragma once
// An image control: shows a picture scaled to its area (Stretch) or at its own size, centred
// (Center) or at the top left.

#include "platform/pictures/picture.h"

#include <QWidget>

class TImage : public QWidget {
public:
    explicit TImage(QWidget* parent = nullptr);

    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);
    bool Center() const { return center_; }
    void SetCenter(bool center);

    // Where a picture of `picture` size goes in an area of `area` size. Pictures larger than
    // the area are cut at its edges.
    static TRect DestRect(QSize area, QSize picture, bool stretch, bool center);
    TRect DestRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPicture picture_;
    bool stretch_ = false;
    bool center_ = false;
};
