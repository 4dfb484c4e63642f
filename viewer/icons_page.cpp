// The Icons page: open a module or icon file, show its icons in the grid, save the chosen
// one as an icon or bitmap file.

#include "controls/icon_list_box.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/picture.h"
#include "platform/ui/ui_service.h"
#include "platform/widgets/file_dialogs.h"
#include "platform/widgets/panel.h"
#include "viewer/help_windows.h"
#include "viewer/icons_command.h"
#include "viewer/main_window.h"

#include <QPushButton>

namespace {

QPushButton* icons_Button(QWidget* page, const char* name, const char* text, int y)
{
    return MakePageButton(page, name, text, QRect(487, y, 121, 49));
}

}

void Tmain::BuildIconsPage()
{
    QWidget* page = IconsPage;
    Panel1 = MakeHeading(page, "Icon locater and copier", 136, 5, 318, 34, RzLabel3);

    SaveDialog1 = new TSaveDialog(this);
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->Filter = "EXE files|*.EXE|DLL files|*.DLL|ICL files|*.ICL|ICO files|*.ICO|"
                          "NIL files|*.NIL|VBX files|*.VBX|All files|*.*";

    iconlistbox = new TIconListBox(page);
    iconlistbox->setObjectName("iconlistbox");
    iconlistbox->move(18, 66);
    iconlistbox->SetXIcons(12);
    iconlistbox->SetYIcons(6);

    iconpanel = new TPanel(page);
    iconpanel->setObjectName("iconpanel");
    iconpanel->setGeometry(18, 328, 458, 41);
    TFont status;
    status.Name = "Arial";
    status.Height = -16;
    status.Style = fsBold;
    status.Color = clMaroon;
    iconpanel->SetFont(status);
    iconpanel->SetCaption("Click on Load file button");

    loadico = icons_Button(page, "loadico", "Load file", 64);
    saveico = icons_Button(page, "saveico", "Save as ICO", 128);
    savebmp = icons_Button(page, "savebmp", "Save as BMP", 192);
    helpicon = icons_Button(page, "helpicon", "Help", 256);
    saveico->setEnabled(false);
    savebmp->setEnabled(false);
    ConnectClick(loadico, this, &Tmain::loadicoClick);
    ConnectClick(saveico, this, &Tmain::saveicoClick);
    ConnectClick(savebmp, this, &Tmain::savebmpClick);
    ConnectClick(helpicon, this, &Tmain::helpiconClick);

    exiticon = icons_Button(page, "exiticon", "Exit", 320);
    ConnectClick(exiticon, this, &Tmain::exiticonClick);
}

void Tmain::loadicoClick()
{
    if (OpenDialog1->Execute())
        iconlistbox->SetFileName(OpenDialog1->FileName);
    ShowIconCount();
}

void Tmain::OpenIconFile(const std::string& dosName)
{
    OpenDialog1->FileName = dosName;
    iconlistbox->SetFileName(dosName);
    ShowIconCount();
}

void Tmain::ShowIconCount()
{
    const int count = iconlistbox->ItemCount();
    iconpanel->SetCaption(IconsStatusText(count, OpenDialog1->FileName));
    saveico->setEnabled(count > 0);
    savebmp->setEnabled(count > 0);
    if (count > 0)
        iconlistbox->setFocus();
}

const TIcon* Tmain::ChooseIconSaveName(const char* mask, const char* defaultExt)
{
    SaveDialog1->FileName = mask;
    SaveDialog1->DefaultExt = defaultExt;
    if (!SaveDialog1->Execute())
        return nullptr;
    return iconlistbox->GetIcon(iconlistbox->ItemIndex());
}

void Tmain::saveicoClick()
{
    const TIcon* icon = ChooseIconSaveName("*.ICO", "ICO");
    if (icon == nullptr)
        return;
    TPicture picture;
    picture.Assign(*icon);
    if (SaveIconAsIco(*picture.Icon(), SaveDialog1->FileName))
        ShowMessage("This icon has been saved as " + ExtractFileName(SaveDialog1->FileName));
}

void Tmain::savebmpClick()
{
    const TIcon* icon = ChooseIconSaveName("*.BMP", "BMP");
    if (icon == nullptr)
        return;
    TPicture picture;
    picture.Assign(*icon);
    if (SaveIconAsBmp(*picture.Icon(), SaveDialog1->FileName))
        ShowMessage(
            "This icon has been saved as BMP file " + ExtractFileName(SaveDialog1->FileName));
}

void Tmain::helpiconClick()
{
    ShowHelpWindow(iconhelp);
    const bool any = iconlistbox->ItemCount() > 0;
    saveico->setEnabled(any);
    savebmp->setEnabled(any);
    if (any)
        iconlistbox->setFocus();
}
