/*
 * Shows how far the install has come: a gauge that paints its own bar and percentage, and the
 * fixed-size dialog around it. The install reports through ShowProgress, which reaches the dialog
 * by the global frmProgress, refreshes caption, action text and gauge, and repaints at once. While
 * that pointer is null the reports do nothing.
 */
#include "setup/progress.h"

#include "platform/graphics/canvas.h"
#include "setup/setup_state.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <algorithm>

TfrmProgress* frmProgress = nullptr;

TGauge::TGauge(QWidget* parent)
    : QWidget(parent)
{
}

void TGauge::SetMaxValue(int value)
{
    if (value == max_)
        return;
    max_ = value;
    update();
}

void TGauge::SetProgress(int value)
{
    // A value out of range is ignored, not clamped: at 90 of 100, a call with 105 leaves 90. The
    // maximum therefore has to be set before the progress that needs it.
    if (value < min_ || value > max_ || value == progress_)
        return;
    progress_ = value;
    update();
}

int TGauge::PercentDone() const
{
    // 64-bit arithmetic keeps the multiplication by 100 from overflowing: 30,000,000 times 100 no
    // longer fits an int. An empty range gives 0 instead of a division by zero.
    const long long range = static_cast<long long>(max_) - min_;
    if (range <= 0)
        return 0;
    const long long done = (static_cast<long long>(progress_) - min_) * 100 / range;
    // Lowering the maximum does not touch progress_, which may then exceed it; the clamp holds the
    // result at 100.
    return static_cast<int>(std::clamp(done, 0LL, 100LL));
}

int GaugeBarWidth(int width, int percent)
{
    // Rounds down: 247 pixels at 50 percent give 123.
    return static_cast<int>(static_cast<long long>(std::max(width, 0)) * percent / 100);
}

void TGauge::paintEvent(QPaintEvent* /*event*/)
{
    TCanvas canvas(this);
    const int percent = PercentDone();
    const int bar = GaugeBarWidth(width(), percent);
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = BackColor;
    // Rect takes the right and bottom edges, while the QRect used for clipping below takes width
    // and height.
    canvas.FillRect(Rect(bar, 0, width(), height()));
    if (bar > 0) {
        canvas.Brush.Color = ForeColor;
        canvas.FillRect(Rect(0, 0, bar, height()));
    }
    // The percentage in black over the background and in the background colour over the bar.
    const QString text = QString::number(percent) + "%";
    QPainter& painter = canvas.Painter();
    painter.setFont(font());
    // The same text is drawn twice in the same place, each time clipped to one side of the bar's
    // end, so a digit lying across it changes colour there.
    painter.setClipRect(QRect(bar, 0, width() - bar, height()));
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(rect(), Qt::AlignCenter, text);
    painter.setClipRect(QRect(0, 0, bar, height()));
    const TColor back = ColorToRGB(BackColor);
    painter.setPen(QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
    painter.drawText(rect(), Qt::AlignCenter, text);
}

namespace {
QFrame* loweredPanel(QWidget* parent, int x, int y)
{
    auto* panel = new QFrame(parent);
    // The one-pixel frame leaves 247 by 23 inside, exactly the gauge's size at (1, 1).
    panel->setGeometry(x, y, 249, 25);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    return panel;
}
}

TfrmProgress::TfrmProgress(QWidget* parent)
    : QDialog(parent)
{
    // No system menu and no close box: the run hides the dialog itself.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(406, 110);
    setFont(TFont().ToQFont());
    setWindowTitle("Install Progress");

    // Each widget is given a parent, which deletes it, so the plain pointers need no cleanup.
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(8, 4, 389, 97);
    labProgLabel = new QLabel("Progress", GroupBox1);
    labProgLabel->move(12, 60);
    Panel1 = loweredPanel(GroupBox1, 128, 20);
    labAction = new QLabel(Panel1);
    labAction->setGeometry(5, 4, 240, 16);
    labAcLabel = new QLabel("Action", GroupBox1);
    labAcLabel->move(12, 24);
    Panel2 = loweredPanel(GroupBox1, 128, 56);
    TotalGauge = new TGauge(Panel2);
    TotalGauge->setGeometry(1, 1, 247, 23);
}

std::string TfrmProgress::Caption() const
{
    return windowTitle().toStdString();
}

void TfrmProgress::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

// QDialog's close() also goes through reject(), so it has no effect on the visible dialog either;
// hide() still works.
void TfrmProgress::reject()
{
    // Esc must not hide the progress of a running install.
}

void ShowDiskCaption()
{
    if (frmProgress)
        frmProgress->SetCaption(MsgTable[23] + " " + std::to_string(DiskNumber));
}

void ShowProgress(const std::string& Text, std::int32_t Position)
{
    if (!frmProgress)
        return;
    ShowDiskCaption();
    frmProgress->labAction->setText(QString::fromStdString(Text));
    frmProgress->TotalGauge->SetProgress(Position);
    // repaint() draws immediately, where update() would wait for the event loop while the install
    // is busy.
    frmProgress->repaint();
}
