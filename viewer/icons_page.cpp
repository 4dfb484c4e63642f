// The Icons page: heading strip and the Exit button; its icon grid and commands build on
// these.

#include "viewer/main_window.h"
#include "viewer/panel.h"

#include <QPushButton>

void Tmain::BuildIconsPage()
{
    Panel1 = MakeHeading(IconsPage, "Icon locater and copier", 136, 5, 318, 34, RzLabel3);

    exiticon = new QPushButton("Exit", IconsPage);
    exiticon->setObjectName("exiticon");
    exiticon->setGeometry(487, 320, 121, 49);
    SetButtonFont(exiticon);
    ConnectClick(exiticon, this, &Tmain::exiticonClick);
}
