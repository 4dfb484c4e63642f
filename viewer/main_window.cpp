#include "viewer/main_window.h"

#include "controls/tiled_bitmap.h"
#include "dialogs/about_box.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/application.h"
#include "platform/widgets/frame_fit.h"
#include "viewer/clipart_page.h"
#include "viewer/fonts_page.h"
#include "viewer/icons_page.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>

namespace {

constexpr QSize kOuterSize(643, 457);

// The client area: the backdrop and the notebook both fill it, the notebook on top.
class mainwin_ClientArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        for (QObject* child : children())
            if (auto* w = qobject_cast<QWidget*>(child))
                w->setGeometry(QRect(QPoint(0, 0), event->size()));
    }
};

}

// Q_INIT_RESOURCE declares its initialiser at the enclosing scope, so not in a namespace.
static void mainwin_InitResources()
{
    Q_INIT_RESOURCE(backdrop);
}

Tmain::Tmain(QWidget* parent)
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
    File2 = MainMenu1->addMenu("File");
    Exit1 = File2->addAction("Exit");
    Help1 = MainMenu1->addMenu("Help");
    About2 = Help1->addAction("About");
    connect(
        Exit1, &QAction::triggered, this, [this] { Application::Guard([this] { Exit1Click(); }); });
    connect(About2, &QAction::triggered, this,
        [this] { Application::Guard([this] { About2Click(); }); });
    about1 = new TAboutBoxDlg(this);
    about1->ProductName = "Pictavine";
    about1->Version = "Version 1.2";
    about1->Copyright = "Written by Velmora Works";
    about1->Comments = "Copyright \u00A9 2026 Velmora Works";

    auto* client = new mainwin_ClientArea(this);
    setCentralWidget(client);
    // The window's colour is navy; the menu bar keeps the desktop's colours.
    QPalette navy = client->palette();
    navy.setColor(QPalette::Window, QColor(0, 0, 128));
    client->setPalette(navy);
    client->setAutoFillBackground(true);
    TiledBitmap3 = new TTiledBitmap(client);
    const QImage backdrop(":/viewer/backdrop.bmp");
    if (!backdrop.isNull())
        TiledBitmap3->Bitmap().Assign(backdrop);

    TabbedNotebook1 = new QTabWidget(client);
    TabbedNotebook1->setObjectName("TabbedNotebook1");
    TFont tabFont;
    tabFont.Name = "Arial";
    tabFont.Height = -13;
    TabbedNotebook1->tabBar()->setFont(tabFont.ToQFont());
    // Transparent pages let the backdrop show around the controls.
    TabbedNotebook1->setStyleSheet(
        "QTabWidget::pane { border: 1px solid silver; background: transparent; }"
        "QTabBar::tab { color: maroon; background: silver; border: 1px solid gray;"
        " border-bottom: none; padding: 3px 12px; margin-right: 1px; }"
        "QTabBar::tab:selected { background: white; }");
    ClipartTab = new QWidget;
    IconsTab = new QWidget;
    FontsTab = new QWidget;
    TabbedNotebook1->addTab(ClipartTab, "Clipart");
    TabbedNotebook1->addTab(IconsTab, "Icons");
    TabbedNotebook1->addTab(FontsTab, "Fonts");

    clipartpage = new ClipartPage(ClipartTab, this);
    iconspage = new IconsPage(IconsTab, this);
    fontspage = new FontsPage(FontsTab, this);

    connect(TabbedNotebook1, &QTabWidget::currentChanged, this,
        [this](int) { Application::Guard([this] { TabbedNotebook1Click(); }); });

    resize(kOuterSize);
    move(144, 116);
    frameFit_ = new TFrameFit(this, kOuterSize);
    FormCreate();
}

Tmain::~Tmain() = default;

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
    about1->Execute();
}
