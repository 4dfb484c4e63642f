/*
 * Paints a bar whose width is the truncated percentage of the widget's width, with the same figure
 * as centred text. The setters store a value and ask for a repaint only when it changes, and
 * paintEvent derives the rest from PercentDone and GaugeBarWidth.
 */
#include "platform/widgets/gauge.h"

#include "platform/graphics/canvas.h"

#include <QPaintEvent>
#include <algorithm>

TGauge::TGauge(QWidget* parent)
    : QWidget(parent)
{
}

void TGauge::SetMaxValue(int value)
{
    if (value == max_)
        return;
    // The position is kept: at 80, lowering the maximum to 50 gives 160 per cent, which
    // PercentDone clamps to 100.
    max_ = value;
    update();
}

void TGauge::SetProgress(int value)
{
    if (value < min_ || value > max_ || value == progress_)
        return;
    progress_ = value;
    update();
}

int TGauge::PercentDone() const
{
    const long long range = static_cast<long long>(max_) - min_;
    if (range <= 0)
        return 0;
    // Widened to 64 bits so the product cannot overflow. Division truncates, so 999 of 1000 shows
    // 99 per cent.
    const long long done = (static_cast<long long>(progress_) - min_) * 100 / range;
    return static_cast<int>(std::clamp(done, 0LL, 100LL));
}

int GaugeBarWidth(int width, int percent)
{
    return static_cast<int>(static_cast<long long>(std::max(width, 0)) * percent / 100);
}

void TGauge::paintEvent(QPaintEvent* /*event*/)
{
    TCanvas canvas(this);
    const int percent = PercentDone();
    const int bar = GaugeBarWidth(width(), percent);
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = BackColor;
    canvas.FillRect(Rect(bar, 0, width(), height()));
    if (bar > 0) {
        canvas.Brush.Color = ForeColor;
        canvas.FillRect(Rect(0, 0, bar, height()));
    }
    // The percentage in black over the background and in the background colour over the bar.
    const QString text = QString::number(percent) + "%";
    QPainter& painter = canvas.Painter();
    painter.setFont(font());
    // The text is drawn twice at the same place under complementary clips, so a digit crossing the
    // bar's edge changes colour exactly there.
    painter.setClipRect(QRect(bar, 0, width() - bar, height()));
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(rect(), Qt::AlignCenter, text);
    painter.setClipRect(QRect(0, 0, bar, height()));
    const TColor back = ColorToRGB(BackColor);
    painter.setPen(QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
    painter.drawText(rect(), Qt::AlignCenter, text);
}
