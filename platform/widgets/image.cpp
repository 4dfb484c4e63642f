#include "platform/widgets/image.h"

#include "platform/widgets/widget_accessibility.h"

TImage::TImage(QWidget* parent)
    : QWidget(parent)
{
    InstallWidgetAccessibility();
    picture_.OnChange = [this](TPicture*) { update(); };
}

void TImage::SetStretch(bool stretch)
{
    if (stretch == stretch_)
        return;
    stretch_ = stretch;
    update();
}

void TImage::SetCenter(bool center)
{
    if (center == center_)
        return;
    center_ = center;
    update();
}

TRect TImage::DestRect(QSize area, QSize picture, bool stretch, bool center)
{
    if (stretch)
        return Rect(0, 0, area.width(), area.height());
    int left = 0;
    int top = 0;
    if (center) {
        // Negative for a larger picture: 300 wide in an area of 100 starts at -100, losing 100
        // pixels on each side.
        left = (area.width() - picture.width()) / 2;
        top = (area.height() - picture.height()) / 2;
    }
    return Rect(left, top, left + picture.width(), top + picture.height());
}

TRect TImage::DestRect() const
{
    return DestRect(size(), QSize(picture_.Width(), picture_.Height()), stretch_, center_);
}

void TImage::paintEvent(QPaintEvent*)
{
    if (!picture_.Graphic() || picture_.Graphic()->Empty())
        return;
    TCanvas canvas(this);
    picture_.Draw(canvas, DestRect());
}
