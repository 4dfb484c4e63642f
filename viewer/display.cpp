#include "viewer/display.h"

#include "platform/graphics/canvas.h"
#include "platform/widgets/frame_fit.h"
#include "platform/widgets/image.h"

#include <QMenuBar>
#include <QScrollArea>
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

    Scroller = new QScrollArea(this);
    Scroller->setFrameShape(QFrame::NoFrame);
    Scroller->setWidgetResizable(true);
    Image2 = new TImage;
    Image2->SetCenter(true);
    Scroller->setWidget(Image2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(Scroller);
    // The picture decides the size, not the menu bar.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(1, 1);
    frameFit_ = new TFrameFit(this, QSize(199, 143));
    frameFit_->Center = false;
    frameFit_->KeepInWorkArea = true;
    frameFit_->Apply();
}

void Tdisplay::Exit1Click()
{
    close();
}

void Tdisplay::SetOuterSize(QSize outer)
{
    frameFit_->SetOuterSize(outer);
}

QSize Tdisplay::OuterSize() const
{
    return frameFit_->OuterSize();
}

void Tdisplay::CenterOnScreen()
{
    // From now on every fit, also the one once the frame is known, centres the window.
    frameFit_->Center = true;
    frameFit_->Apply();
}

void Tdisplay::showEvent(QShowEvent* event)
{
    // Below its own size the picture scrolls; above it, it is centred.
    Image2->setMinimumSize(Image2->Picture().Width(), Image2->Picture().Height());
    QDialog::showEvent(event);
}
