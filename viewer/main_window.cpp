#include "viewer/main_window.h"

#include "controls/tiled_bitmap.h"
#include "dialogs/about_box.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/style.h"
#include "platform/widgets/frame_fit.h"
#include "viewer/clipart_page.h"
#include "viewer/fonts_page.h"
#include "viewer/icons_page.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QImageReader>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>

namespace {

constexpr QSize kOuterSize(643, 457);

// The client area: the backdrop fills it and the notebook lies on top at the designed size (the
// window's fixed size less its menu bar), centred when the window is made larger anyway (full
// screen), rather than left in the top-left corner.
class mainwin_ClientArea : public QWidget {
public:
    using QWidget::QWidget;
    QWidget* Notebook = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        const QRect all(QPoint(0, 0), event->size());
        const QSize designed
            = window()->maximumSize() - (window()->size() - event->size()).expandedTo({ 0, 0 });
        QRect notebook(QPoint(0, 0), designed.boundedTo(all.size()).expandedTo({ 1, 1 }));
        notebook.moveCenter(all.center());
        for (QObject* child : children())
            if (auto* w = qobject_cast<QWidget*>(child))
                w->setGeometry(w == Notebook ? notebook : all);
    }
};

// The notebook's pane: a silver line right below the tabs around the pages, nothing filled, and
// the pages just inside the line.
class mainwin_NotebookStyle : public TStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        if (element != PE_FrameTabWidget) {
            TStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setPen(QColor(192, 192, 192));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
    QRect subElementRect(
        SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option);
        if (frame && frame->shape == QTabBar::RoundedNorth
            && (element == SE_TabWidgetTabPane || element == SE_TabWidgetTabContents)) {
            const QRect pane = frame->rect.adjusted(0, frame->tabBarSize.height(), 0, 0);
            return element == SE_TabWidgetTabPane ? pane : pane.adjusted(1, 1, -1, -1);
        }
        return TStyle::subElementRect(element, option, widget);
    }
};

// The notebook's tabs: silver, the chosen one white, a grey line on three sides, a pixel apart,
// with the caption in maroon padded 12 pixels across and 3 down.
class mainwin_TabStyle : public TStyle {
public:
    static constexpr int kPadX = 12, kPadY = 3, kGap = 1;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget) const override
    {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (type != CT_TabBarTab || !tab || !widget)
            return TStyle::sizeFromContents(type, option, size, widget);
        const QSize text = widget->fontMetrics().size(Qt::TextShowMnemonic, tab->text);
        return { text.width() + 2 * kPadX + 2 + kGap, text.height() + 2 * kPadY + 1 };
    }
    int pixelMetric(
        PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_TabBarTabOverlap:
        case PM_TabBarTabShiftHorizontal:
        case PM_TabBarTabShiftVertical:
        case PM_TabBarBaseOverlap:
            return 0;
        default:
            return TStyle::pixelMetric(metric, option, widget);
        }
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        if (element == PE_FrameTabBarBase)
            return;
        TStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (element != CE_TabBarTab || !tab) {
            TStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QRect r = tab->rect.adjusted(0, 0, -kGap, 0);
        painter->save();
        painter->fillRect(
            r, (tab->state & State_Selected) ? QColor(255, 255, 255) : QColor(192, 192, 192));
        painter->setPen(QColor(128, 128, 128));
        painter->drawLine(r.topLeft(), r.bottomLeft());
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.topRight(), r.bottomRight());
        const QRect text = r.adjusted(1 + kPadX, 1 + kPadY, -1 - kPadX, -kPadY);
        painter->setPen(QColor(128, 0, 0));
        painter->setFont(widget ? widget->font() : painter->font());
        painter->drawText(text, Qt::AlignCenter | Qt::TextShowMnemonic, tab->text);
        painter->restore();
        if (tab->state & State_HasFocus) {
            // The style's focus frame inside the caption's box, as it draws it on its own tabs.
            const int inset = 1 + pixelMetric(PM_DefaultFrameWidth, option, widget);
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(*tab);
            focus.rect.setRect(text.left() + 1 + inset, text.top() + inset,
                text.width() - 2 - 2 * inset, text.height() - 2 * inset);
            drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
        }
    }
};

// Queues its work at the first paint of any widget of the window (opaque children may leave
// the window itself nothing to paint), then goes.
class mainwin_AfterPaint : public QObject {
public:
    mainwin_AfterPaint(QWidget& window, std::function<void()> work)
        : QObject(&window)
        , window_(window)
        , work_(std::move(work))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == &window_) {
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const std::function<void()> work = std::move(work_);
                    deleteLater();
                    Application::Guard(work);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& window_;
    std::function<void()> work_;
};

// Keeps the notebook on the desktop's palette and font as they change while the program runs
// (a theme change): they are set on it in full, so Qt would not pass the change on by itself.
// Qt tells the windows of the change, so the notebook's window is watched.
class mainwin_FollowDesktop : public QObject {
public:
    explicit mainwin_FollowDesktop(QWidget* notebook)
        : QObject(notebook)
        , notebook_(notebook)
    {
        Apply();
        notebook->window()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == notebook_->window()
            && (event->type() == QEvent::ApplicationPaletteChange
                || event->type() == QEvent::ApplicationFontChange))
            Apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void Apply()
    {
        QPalette palette = QApplication::palette();
        palette.setResolveMask(~QPalette::ResolveMask(0));
        notebook_->setPalette(palette);
        QFont font = QApplication::font();
        font.setResolveMask(QFont::AllPropertiesResolved);
        notebook_->setFont(font);
    }

    QWidget* notebook_;
};

// Widgets made under a tab that is already shown stay hidden until shown: a page built late
// shows what it did not hide itself, as a page built before the first show would be.
template <typename Page> Page* mainwin_Shown(Page* page, QWidget* tab)
{
    if (tab->isVisible())
        for (QWidget* child : tab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
    return page;
}

}

// Q_INIT_RESOURCE declares its initialiser at the enclosing scope, so not in a namespace.
static void mainwin_InitResources()
{
    Q_INIT_RESOURCE(backdrop);
}

Tmain::Tmain(QWidget* parent, Build build)
    : QMainWindow(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    mainwin_InitResources();
    setObjectName("main");
    setWindowTitle("Velmora Works");
    setFont(TFont {}.ToQFont());

    MainMenu1 = new QMenuBar(this);
    setMenuBar(MainMenu1);
    // The accelerators of the old menus: Alt+F, Alt+H, then X and A; F10 enters the bar.
    File2 = MainMenu1->addMenu("&File");
    Exit1 = File2->addAction("E&xit");
    Help1 = MainMenu1->addMenu("&Help");
    About2 = Help1->addAction("&About");
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this,
        [this] { MainMenu1->setActiveAction(File2->menuAction()); });
    connect(
        Exit1, &QAction::triggered, this, [this] { Application::Guard([this] { Exit1Click(); }); });
    connect(About2, &QAction::triggered, this,
        [this] { Application::Guard([this] { About2Click(); }); });

    auto* client = new mainwin_ClientArea(this);
    setCentralWidget(client);
    // The window's colour is navy; the menu bar keeps the desktop's colours.
    QPalette navy = client->palette();
    navy.setColor(QPalette::Window, QColor(0, 0, 128));
    client->setPalette(navy);
    client->setAutoFillBackground(true);
    TiledBitmap3 = new TTiledBitmap(client);
    // Read as the BMP it is: letting Qt guess loads every image format plugin to ask.
    QImageReader backdropReader(":/viewer/backdrop.bmp", "bmp");
    backdropReader.setAutoDetectImageFormat(false);
    const QImage backdrop = backdropReader.read();
    if (!backdrop.isNull())
        TiledBitmap3->Bitmap().Assign(backdrop);

    TabbedNotebook1 = new QTabWidget(client);
    client->Notebook = TabbedNotebook1;
    TabbedNotebook1->setObjectName("TabbedNotebook1");
    TFont tabFont;
    tabFont.Name = "Arial";
    tabFont.Height = -13;
    TabbedNotebook1->tabBar()->setFont(tabFont.ToQFont());
    // Transparent pages let the backdrop show around the controls. The tabs and the pane are
    // drawn by two small styles rather than a style sheet, which would style every control of
    // the pages through it. The pages take the desktop's palette and font, not the window's navy
    // and System face, as they did under a style sheet, and follow them when they change.
    auto* notebookStyle = new mainwin_NotebookStyle;
    notebookStyle->setParent(TabbedNotebook1);
    TabbedNotebook1->setStyle(notebookStyle);
    new mainwin_FollowDesktop(TabbedNotebook1);
    auto* tabStyle = new mainwin_TabStyle;
    tabStyle->setParent(TabbedNotebook1);
    TabbedNotebook1->tabBar()->setStyle(tabStyle);
    ClipartTab = new QWidget;
    IconsTab = new QWidget;
    FontsTab = new QWidget;
    TabbedNotebook1->addTab(ClipartTab, "Clipart");
    TabbedNotebook1->addTab(IconsTab, "Icons");
    TabbedNotebook1->addTab(FontsTab, "Fonts");

    clipartpage = new ClipartPage(ClipartTab, this, helpWindows_);
    iconspage.SetMaker(
        [this] { return mainwin_Shown(new IconsPage(IconsTab, this, helpWindows_), IconsTab); });
    fontspage.SetMaker(
        [this] { return mainwin_Shown(new FontsPage(FontsTab, this, helpWindows_), FontsTab); });
    if (build == Build::AtOnce) {
        iconspage.get();
        fontspage.get();
        AboutBox();
    }

    connect(TabbedNotebook1, &QTabWidget::currentChanged, this, [this](int index) {
        // A page is built before its tab is first drawn.
        if (TabbedNotebook1->widget(index) == IconsTab)
            iconspage.get();
        else if (TabbedNotebook1->widget(index) == FontsTab)
            fontspage.get();
        Application::Guard([this] { TabbedNotebook1Click(); });
    });

    resize(kOuterSize);
    move(144, 116);
    frameFit_ = new TFrameFit(this, kOuterSize);
    // Fixed before the window manager first sees the window, which decides its buttons then.
    frameFit_->FixedSize = true;
    frameFit_->Apply();
    FormCreate();
}

Tmain::~Tmain() = default;

TAboutBoxDlg* Tmain::AboutBox()
{
    if (!about1_) {
        about1_ = new TAboutBoxDlg(this);
        about1_->ProductName = "Pictavine";
        about1_->Version = "Version 1.2";
        about1_->Copyright = "Written by Velmora Works";
        about1_->Comments = "Copyright \u00A9 2026 Velmora Works";
    }
    return about1_;
}

void Tmain::AfterFirstPaint(std::function<void()> work)
{
    new mainwin_AfterPaint(*this, std::move(work));
}

void Tmain::FormCreate()
{
    clipartpage->FormCreate();
    TabbedNotebook1->setCurrentIndex(0);
}

void Tmain::FormShow()
{
    clipartpage->FormShow();
}

void Tmain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    Application::Guard([this] { FormShow(); });
}

void Tmain::closeEvent(QCloseEvent* event)
{
    if (clipartpage->CopyRunning()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void Tmain::TabbedNotebook1Click()
{
    if (TabbedNotebook1->currentIndex() != 0)
        return;
    // The open and save dialogs of the other pages may have moved the current directory.
    clipartpage->ReturnToPage();
}

void Tmain::Exit1Click()
{
    close();
}

void Tmain::About2Click()
{
    AboutBox()->Execute();
}
