/*
 * Shows the disk, the current action and a gauge in a small dialog that its caller shows, updates
 * and hides. ShowProgress sets all three and paints them before it returns, so the display keeps
 * up even when no event loop runs between updates. Closing does nothing until AllowClose stores a
 * callback; from then on a close attempt runs the callback and the dialog itself stays up.
 */
#include "setup/view/progress_dialog.h"

#include "platform/graphics/canvas.h"
#include "setup/run/setup_run.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>

namespace {
QFrame* loweredPanel(QWidget* parent, int x, int y)
{
    auto* panel = new QFrame(parent);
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
    // The panel is 249 x 25 with a frame one pixel wide, so 247 x 23 at (1, 1) fills its inside
    // exactly.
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

// The close box and Alt+F4 come here too, through QDialog's close event. As the base reject is not
// called the dialog stays visible, and QDialog then ignores the close.
void TfrmProgress::reject()
{
    // Esc must not hide the progress of a running install; while a task runs it asks to end.
    if (onClose_)
        onClose_();
}

void TfrmProgress::AllowClose(std::function<void()> onClose)
{
    // Read before the move below, after which onClose no longer tells whether a callback was
    // given.
    const bool closable = static_cast<bool>(onClose);
    onClose_ = std::move(onClose);
    // When the close box is already as wanted only the callback changes, and the window is not
    // taken down for nothing.
    if (closable == windowFlags().testFlag(Qt::WindowCloseButtonHint))
        return;
    // New flags take a shown window down: it comes back where it was.
    const bool shown = isVisible();
    const QPoint at = pos();
    setWindowFlag(Qt::WindowCloseButtonHint, closable);
    if (shown) {
        move(at);
        show();
    }
}

void TfrmProgress::ApplyCaptions(const TMessageTable& table)
{
    labAcLabel->setText(QString::fromStdString(table[Msg::ActionLabel]));
    labProgLabel->setText(QString::fromStdString(table[Msg::ProgressLabel]));
}

void TfrmProgress::ShowDisk(const TMessageTable& table, int disk)
{
    SetCaption(table[Msg::ProgressCaption] + " " + std::to_string(disk));
}

void TfrmProgress::ShowProgress(
    const TMessageTable& table, int disk, const std::string& text, std::int32_t position)
{
    ShowDisk(table, disk);
    labAction->setText(QString::fromStdString(text));
    TotalGauge->SetProgress(position);
    // update() would only queue the paint for an event loop; repaint draws now.
    repaint();
}
