#include "viewer/main_window.h"

#include "controls/tiled_bitmap.h"
#include "dialogs/about_box.h"
#include "dialogs/copy_box.h"
#include "platform/graphics/canvas.h"
#include "platform/pictures/picture_formats.h"
#include "platform/ui/application.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/drive_combo_box.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/filter_combo_box.h"
#include "platform/widgets/frame_fit.h"
#include "platform/widgets/image.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/rz_label.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>

std::string savedir;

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

void SetButtonFont(QPushButton* button)
{
    button->setFont(TFont {}.ToQFont());
    // Black only while enabled: a disabled button must still look disabled.
    QPalette p = button->palette();
    p.setColor(QPalette::Active, QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    button->setPalette(p);
}

QPushButton* MakePageButton(QWidget* parent, const char* name, const char* text, QRect geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    SetButtonFont(button);
    return button;
}

TFont ArialFont(int height, TColor color, unsigned style)
{
    TFont font;
    font.Name = "Arial";
    font.Height = height;
    font.Style = style;
    font.Color = color;
    return font;
}

void ConnectClick(QPushButton* button, Tmain* form, void (Tmain::*handler)())
{
    QObject::connect(button, &QPushButton::clicked, form,
        [form, handler] { Application::Guard([&] { (form->*handler)(); }); });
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
    ClipartPage = new QWidget;
    IconsPage = new QWidget;
    FontsPage = new QWidget;
    TabbedNotebook1->addTab(ClipartPage, "Clipart");
    TabbedNotebook1->addTab(IconsPage, "Icons");
    TabbedNotebook1->addTab(FontsPage, "Fonts");

    BuildClipartPage();
    BuildIconsPage();
    BuildFontsPage();

    connect(TabbedNotebook1, &QTabWidget::currentChanged, this,
        [this](int) { Application::Guard([this] { TabbedNotebook1Click(); }); });

    resize(kOuterSize);
    move(144, 116);
    frameFit_ = new TFrameFit(this, kOuterSize);
    FormCreate();
}

Tmain::~Tmain() = default;

TPanel* Tmain::MakeHeading(
    QWidget* page, const char* text, int x, int y, int w, int h, TRzLabel*& label)
{
    auto* panel = new TPanel(page);
    panel->setGeometry(18, 8, 590, 43);
    label = new TRzLabel(panel);
    label->setGeometry(x, y, w, h);
    label->SetCaption(text);
    label->SetAlignment(DT_CENTER);
    return panel;
}

void Tmain::FormCreate()
{
    // The type filter starts on its first row.
    file1->SetMask(PictureFormats().front().Mask());
    Image1->SetStretch(true);
    // The links: the drive drives the directory list, which drives the file list, whose mask
    // the type filter sets. The handlers run after the linked controls have followed.
    drive1->DirList = direct1;
    direct1->DriveCombo = drive1;
    direct1->FileList = file1;
    filter1->FileList = file1;
    file1->SetDirectory(direct1->Directory());
    TabbedNotebook1->setCurrentIndex(0);
}

void Tmain::FormShow()
{
    checkcount();
    convertbuttons();
    savedir = direct1->Directory();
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
    if (CCopyBoxDlg1 && CCopyBoxDlg1->Running()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void Tmain::TabbedNotebook1Click()
{
    if (TabbedNotebook1->currentIndex() != 0)
        return;
    direct1->SetDirectory(savedir);
    // The open and save dialogs of the other pages may have moved the current directory.
    file1->Update();
    file1->setFocus();
}

void Tmain::Exit1Click()
{
    close();
}

void Tmain::About2Click()
{
    about1->Execute();
}

void Tmain::exitpictClick()
{
    close();
}

void Tmain::exiticonClick()
{
    close();
}

void Tmain::exitfontClick()
{
    close();
}
