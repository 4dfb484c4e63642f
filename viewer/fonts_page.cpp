// The Fonts page: heading strip and the Exit button; the font list, knob, LED and style
// buttons build on these.

#include "viewer/main_window.h"
#include "platform/widgets/panel.h"

#include <QPushButton>

void Tmain::BuildFontsPage()
{
    Panel4 = MakeHeading(FontsPage, "Fonts installed in your system", 85, 4, 419, 34, RzLabel2);

    Panel3 = new TPanel(FontsPage);
    Panel3->setGeometry(432, 66, 176, 303);

    exitfont = new QPushButton("Exit", Panel3);
    exitfont->setObjectName("exitfont");
    exitfont->setGeometry(23, 261, 129, 33);
    SetButtonFont(exitfont);
    ConnectClick(exitfont, this, &Tmain::exitfontClick);
}
