#include "setup/view/backdrop.h"

#include "platform/graphics/canvas.h"
#include "platform/text/text.h"
#include "platform/ui/application.h"
#include "setup/run/messages.h"
#include "setup/run/setup_list.h"
#include "setup/run/setup_run.h"

#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace {
constexpr int kBandCount = 256;
constexpr int kTitleHeight = 97;
constexpr int kCreditHeight = 14;
// How long the start message waits for the backdrop's first paint: a window the window system
// never exposes must not hold the install back for good.
constexpr int kFirstPaintWaitMs = 1000;
const char* const kCredit = "SETUP.EXE version 1.26 (c) 1996 Velmora Works";

QLabel* makeLabel(QWidget* parent, const TFont& font, const QColor& color)
{
    auto* label = new QLabel(parent);
    label->setFont(font.ToQFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    return label;
}
}

std::vector<BackdropBand> BackdropBands(int width, int height)
{
    // Integer division by 255 for 256 bands, as the backdrop always did.
    const int step = std::max(height, 0) / 255;
    std::vector<BackdropBand> bands;
    bands.reserve(kBandCount + 1);
    for (int i = 0; i < kBandCount; ++i)
        bands.push_back({ Rect(0, i * step, width, (i + 1) * step), 255 - i });
    // The bands stop at 256 * step and this one fills what is left. A height of 600 gives step 2,
    // so the bands cover rows 0 to 511 and the rest is 88 rows of black. A height of 768 gives
    // step 3 and an empty rest. Below 255 the step is 0 and the whole window is black.
    bands.push_back({ Rect(0, kBandCount * step, width, height), 0 });
    return bands;
}

QEvent::Type StartMessageEventType()
{
    // Registered once, on the first call. Qt may give another number when the wanted one is taken,
    // so both the sender and customEvent must get the type from here.
    static const QEvent::Type type
        = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + kStartMessage));
    return type;
}

TfrmMain::TfrmMain(SetupRun& run, QWidget* parent)
    : QWidget(parent)
    , run_(run)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowMaximized);
    setFont(TFont().ToQFont());
    setWindowTitle(QString::fromStdString(Application::Title()));
    // Qt then does not clear the background before painting, so fill_mainform has to cover the
    // whole window.
    setAttribute(Qt::WA_OpaquePaintEvent);

    TFont titleFont;
    titleFont.Name = "Times New Roman";
    titleFont.Height = -40;
    titleFont.Style = fsBold | fsItalic;
    // The shadow first, so the white title is drawn over it.
    labShadow = makeLabel(this, titleFont, Qt::black);
    labShadow->setGeometry(12, 8, 521, kTitleHeight);
    labDesc = makeLabel(this, titleFont, Qt::white);
    labDesc->setGeometry(28, 20, 525, kTitleHeight);
    for (QLabel* label : { labShadow, labDesc })
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    TFont creditFont;
    creditFont.Name = "Arial";
    creditFont.Height = -11;
    creditFont.Style = fsItalic;
    Label1 = makeLabel(this, creditFont, Qt::white);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setText(kCredit);

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
}

void TfrmMain::FormCreate()
{
    run_.CreateLists();
}

void TfrmMain::FormDestroy()
{
    // The flag makes a second call do nothing, so the destructor may follow an earlier explicit
    // call without destroying the lists or restoring the window twice.
    if (destroyed_)
        return;
    destroyed_ = true;
    run_.DestroyLists();
    if (run_.ProgManWnd != 0 && run_.OnRestoreProgMan)
        run_.OnRestoreProgMan(run_.ProgManWnd);
}

void TfrmMain::FormShow()
{
    SetTitle();
    // Posted, not called directly, so the run begins from the event loop after showEvent has
    // returned. Qt owns the event from here on and deletes it.
    if (autoStart_)
        QCoreApplication::postEvent(this, new QEvent(StartMessageEventType()));
}

void TfrmMain::SetTitle()
{
    run_.AppName = ReadSetupValue("Options", "Appname", "Unknown Application");
    // Always the English word: the title is set before the language is chosen.
    const QString caption = QString::fromStdString(Cut255(run_.AppName + " Setup"));
    labDesc->setText(caption);
    labDesc->setGeometry(4, 4, width(), kTitleHeight);
    labShadow->setText(caption);
    // The shadow lies 4 pixels right of and below the title, at (8, 8) when the title is at (4,
    // 4).
    labShadow->setGeometry(labDesc->x() + 4, labDesc->y() + 4, labDesc->width(), kTitleHeight);
    LoadMessages(run_);
}

void TfrmMain::DrawTitlesAhead()
{
    // Drawn with a painter of its own, not through the labels: no paint event reaches the
    // window. The glyphs are kept by each font, whatever the painter draws on.
    for (const QLabel* label : { labShadow, labDesc, Label1 }) {
        if (label->text().isEmpty())
            continue;
        QImage scratch(label->size(), QImage::Format_RGB32);
        QPainter painter(&scratch);
        painter.setFont(label->font());
        painter.drawText(scratch.rect(), int(label->alignment()), label->text());
    }
}

void TfrmMain::fill_mainform(TCanvas& canvas)
{
    canvas.Brush.Style = TBrushStyle::bsSolid;
    for (const BackdropBand& band : BackdropBands(width(), height())) {
        if (band.rect.IsEmpty())
            continue;
        canvas.Brush.Color = RGB(0, 0, band.blue);
        canvas.FillRect(band.rect);
    }
}

void TfrmMain::FormPaint()
{
    TCanvas canvas(this);
    fill_mainform(canvas);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when the window is
    // restored after being minimised. They must not start the run again.
    if (!event->spontaneous())
        FormShow();
}

void TfrmMain::paintEvent(QPaintEvent* /*event*/)
{
    FormPaint();
    painted_ = true;
    if (startHeld_)
        ReleaseStart();
}

void TfrmMain::ReleaseStart()
{
    // Posted again, not run here: the run shows its dialogs from inside this paint otherwise.
    startHeld_ = false;
    QCoreApplication::postEvent(this, new QEvent(StartMessageEventType()));
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Label1->setGeometry(0, height() - kCreditHeight, width(), kCreditHeight);
    // The title spans the window as it is maximised.
    if (labDesc->x() == 4) {
        // An x of 4 tells that SetTitle has placed the labels, since the constructor puts the
        // title at 28. Before that, the first geometry is left alone.
        labDesc->resize(width(), kTitleHeight);
        labShadow->resize(width(), kTitleHeight);
    }
}

void TfrmMain::customEvent(QEvent* event)
{
    if (event->type() != StartMessageEventType()) {
        QWidget::customEvent(event);
        return;
    }
    // The backdrop is drawn before the run builds its first dialog: a person sees the window
    // at once, and the dialog (the icon theme read for its buttons) a moment later.
    if (!painted_ && !paintWaitOver_ && isVisible()) {
        if (!startHeld_) {
            startHeld_ = true;
            // While the window system maps the window, the main thread only waits: time to
            // make what the run shows first.
            if (OnPrepare && !(windowHandle() && windowHandle()->isExposed()))
                Application::Guard([this] { OnPrepare(); });
            QTimer::singleShot(kFirstPaintWaitMs, this, [this] {
                paintWaitOver_ = true;
                if (startHeld_)
                    ReleaseStart();
            });
        }
        return;
    }
    if (OnStart)
        Application::Guard([this] { OnStart(); });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!OnCloseRequest) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    OnCloseRequest();
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    if (OnCloseRequest && event->key() == Qt::Key_Escape) {
        OnCloseRequest();
        return;
    }
    QWidget::keyPressEvent(event);
}
