/*
 * Shows how far a copy run has come and takes the user's wish to stop it. ShowFile and SetProgress
 * store the new state and mark it pending; Flush moves it into the labels and gauge and paints.
 * Drawing is limited to once per kDrawInterval, except when Flush is called directly, as the
 * engine does before a message box.
 */
#include "dialogs/copy_progress.h"

#include "platform/graphics/canvas.h"
#include "platform/widgets/gauge.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

QLabel* copyProgress_Label(QWidget* parent, const char* text, int left, int top)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -11;
    font.Color = clBlack;
    label->setFont(font.ToQFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->move(left, top);
    return label;
}

} // namespace

TCCopyBox::TCCopyBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Copying..."));
    setFixedSize(357, 152);
    setModal(false);
    TFont formFont;
    setFont(formFont.ToQFont());

    Panel1 = new QFrame(this);
    Panel1->setGeometry(10, 8, 337, 93);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);

    Label1 = copyProgress_Label(Panel1, "Sourcefile:", 12, 12);
    Label1->adjustSize();
    SourceLabel = copyProgress_Label(Panel1, "Source", 68, 12);
    SourceLabel->resize(249, 13);
    Label2 = copyProgress_Label(Panel1, "Targetfile:", 12, 28);
    Label2->adjustSize();
    TargetLabel = copyProgress_Label(Panel1, "Target", 68, 28);
    TargetLabel->resize(249, 13);
    TargetLabel->setWordWrap(true);
    TargetLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Gauge = new TGauge(Panel1);
    Gauge->setGeometry(24, 56, 285, 21);

    BitBtn1 = new QPushButton(
        style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    BitBtn1->setGeometry(134, 112, 89, 29);
    // Keeps Enter from pressing Cancel just because the button is in a dialog.
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - rect().center());
    }
}

void TCCopyBox::BitBtn1Click()
{
    // Only a request: the engine looks for one before each file, so the current file is finished
    // first.
    CancelPressed = true;
}

void TCCopyBox::ShowFile(const std::string& source, const std::string& target)
{
    source_ = source;
    target_ = target;
    // Back to 0 for the new file, so a following SetProgress(0) changes nothing and returns early.
    percent_ = 0;
    pending_ = true;
    DrawWhenDue();
}

void TCCopyBox::SetProgress(int percent)
{
    if (percent == percent_)
        return;
    percent_ = percent;
    pending_ = true;
    DrawWhenDue();
}

void TCCopyBox::DrawWhenDue()
{
    // The first update draws at once because the timer has not started. One that comes too soon
    // stays pending until a later update is due or Flush is called.
    if (!sinceDraw_.isValid() || sinceDraw_.elapsed() >= kDrawInterval)
        Flush();
}

void TCCopyBox::Flush()
{
    if (!pending_)
        return;
    pending_ = false;
    // Restarted on direct calls too, so the interval counts from the last real draw.
    sinceDraw_.start();
    const QString source = QString::fromStdString(source_);
    const QString target = QString::fromStdString(target_);
    if (SourceLabel->text() != source)
        SourceLabel->setText(source);
    if (TargetLabel->text() != target)
        TargetLabel->setText(target);
    Gauge->SetProgress(percent_);
    // Painted now: within a file no messages are processed until its last block.
    Panel1->repaint();
}

// Escape ends up here; it acts as the Cancel button and leaves the form open.
void TCCopyBox::reject()
{
    BitBtn1->click();
}

void TCCopyBox::closeEvent(QCloseEvent* event)
{
    // The form stays until its owner deletes it, as the engine still reports to it during the run.
    event->ignore();
}
