#include "platform/widgets/panel.h"

#include "platform/widgets/widget_accessibility.h"

#include <QAccessible>

namespace {

// Top and left in `light`, bottom and right in `dark`, one pixel wide.
void panel_Bevel(TCanvas& canvas, const TRect& r, TColor light, TColor dark)
{
    canvas.Brush.Color = light;
    canvas.FillRect(Rect(r.Left, r.Top, r.Right, r.Top + 1));
    canvas.FillRect(Rect(r.Left, r.Top, r.Left + 1, r.Bottom));
    // Drawn after the light edges, so dark takes the top right and bottom left corner pixels.
    canvas.Brush.Color = dark;
    canvas.FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
    canvas.FillRect(Rect(r.Right - 1, r.Top, r.Right, r.Bottom));
}

TRect panel_Inset(const TRect& r, int by)
{
    return { r.Left + by, r.Top + by, r.Right - by, r.Bottom - by };
}

}

TPanel::TPanel(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    InstallWidgetAccessibility();
}

void TPanel::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    // A status line read out as it changes.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    update();
}

void TPanel::SetColor(TColor color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void TPanel::SetFont(const TFont& font)
{
    font_ = font;
    update();
}

TRect TPanel::InnerRect() const
{
    // One pixel for each bevel plus the border: a 100x40 panel leaves 3 to 97 across and 3 to 37
    // down.
    return panel_Inset(Rect(0, 0, width(), height()), 2 + BorderWidth);
}

void TPanel::paintEvent(QPaintEvent*)
{
    TCanvas canvas(this);
    const TRect all = Rect(0, 0, width(), height());
    canvas.Brush.Color = color_;
    canvas.FillRect(all);
    panel_Bevel(canvas, all, clBtnHighlight, clBtnShadow);
    // Swapping the two colours makes this bevel look lowered.
    panel_Bevel(canvas, panel_Inset(all, 1 + BorderWidth), clBtnShadow, clBtnHighlight);
    if (caption_.empty())
        return;
    canvas.Font = font_;
    canvas.Brush.Style = TBrushStyle::bsClear;
    TRect r = InnerRect();
    canvas.DrawText(caption_, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
