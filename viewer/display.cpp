#include "viewer/display.h"

#include "platform/graphics/canvas.h"
#include "platform/widgets/image.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

Tdisplay::Tdisplay(QWidget* owner)
    : QDialog(owner,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName("display");
    setWindowTitle("display");
    setFont(TFont {}.ToQFont());

    MainMenu1 = new QMenuBar(this);
    File2 = MainMenu1->addMenu("File");
    Exit1 = File2->addAction("Close");
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });

    Image2 = new TImage(this);
    Image2->SetCenter(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(Image2);
    // The picture decides the size, not the menu bar.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(1, 1);
    FitFrame();
}

void Tdisplay::Exit1Click()
{
    close();
}

void Tdisplay::SetOuterSize(QSize outer)
{
    outer_ = outer;
    FitFrame();
}

void Tdisplay::FitFrame()
{
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(outer_ - frame);
}

void Tdisplay::CenterOnScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(0, 0), outer_);
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
}

void Tdisplay::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The frame is known only once the window is on the screen.
    FitFrame();
    CenterOnScreen();
}
