/*
 * Builds the controls of the Icons page and runs its commands: loading a file into the grid,
 * saving the selected icon, help and exit. Both ways of loading end in ShowIconCount, which sets
 * the caption and the save buttons from the grid's count. Both save commands go through
 * ChooseIconSaveName, which shows the one shared save dialog and returns the icon; the dialog's
 * type row then decides which writer runs. A writer that returns false leaves the user without a
 * message.
 */
#include "viewer/icons_page.h"

#include "controls/icon_list_box.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/picture.h"
#include "platform/ui/ui_service.h"
#include "platform/widgets/file_dialogs.h"
#include "platform/widgets/panel.h"
#include "viewer/help_windows.h"
#include "viewer/icons_command.h"
#include "viewer/page_style.h"
#include "viewer/picture_export.h"

#include <QPushButton>
#include <algorithm>

namespace {

QPushButton* icons_Button(QWidget* page, const char* name, const char* text, int y)
{
    return MakePageButton(page, name, text, QRect(487, y, 121, 49));
}

}

IconsPage::IconsPage(QWidget* tab, QWidget* window, THelpWindows& help)
    : TPage(tab)
    , window_(window)
    , help_(help)
{
    setObjectName("iconspage");
    QWidget* page = tab;
    Panel1 = MakeHeading(
        page, "Panel1", "RzLabel3", "Icon locater and copier", QRect(136, 5, 318, 34), RzLabel3);

    SaveDialog1 = new TSaveDialog(window);
    SaveDialog1->setObjectName("SaveDialog1");
    OpenDialog1 = new TOpenDialog(window);
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->Filter = "EXE files|*.EXE|DLL files|*.DLL|ICL files|*.ICL|ICO files|*.ICO|"
                          "NIL files|*.NIL|VBX files|*.VBX|All files|*.*";

    iconlistbox = new TIconListBox(page);
    iconlistbox->setAccessibleName("Icons");
    iconlistbox->setObjectName("iconlistbox");
    iconlistbox->move(18, 66);
    iconlistbox->SetXIcons(12);
    iconlistbox->SetYIcons(6);

    iconpanel = new TPanel(page);
    iconpanel->setObjectName("iconpanel");
    iconpanel->setGeometry(18, 328, 458, 41);
    iconpanel->SetFont(ArialFont(-16, clMaroon));
    iconpanel->SetCaption("Click on Load file button");

    loadico = icons_Button(page, "loadico", "Load file", 64);
    saveico = icons_Button(page, "saveico", "Save as ICO", 128);
    savebmp = icons_Button(page, "savebmp", "Save as BMP", 192);
    helpicon = icons_Button(page, "helpicon", "Help", 256);
    // Nothing is loaded yet, so saving stays off until ShowIconCount finds at least one icon.
    saveico->setEnabled(false);
    savebmp->setEnabled(false);
    ConnectClick(loadico, this, &IconsPage::loadicoClick);
    ConnectClick(saveico, this, &IconsPage::saveicoClick);
    ConnectClick(savebmp, this, &IconsPage::savebmpClick);
    ConnectClick(helpicon, this, &IconsPage::helpiconClick);

    exiticon = icons_Button(page, "exiticon", "Exit", 320);
    ConnectClick(exiticon, this, &IconsPage::exiticonClick);
}

// A cancelled dialog leaves the grid's file alone, but the caption and buttons are still refreshed
// from the current count.
void IconsPage::loadicoClick()
{
    if (OpenDialog1->Execute())
        iconlistbox->SetFileName(OpenDialog1->FileName);
    ShowIconCount();
}

void IconsPage::OpenIconFile(const std::string& dosName)
{
    // ShowIconCount takes the name for its caption from the dialog, so it must be set here even
    // though no dialog is shown.
    OpenDialog1->FileName = dosName;
    iconlistbox->SetFileName(dosName);
    ShowIconCount();
}

void IconsPage::ShowIconCount()
{
    const int count = iconlistbox->ItemCount();
    iconpanel->SetCaption(IconsStatusText(count, OpenDialog1->FileName));
    saveico->setEnabled(count > 0);
    savebmp->setEnabled(count > 0);
    if (count > 0)
        iconlistbox->setFocus();
}

// Sets pngIndex_ for the dialog it shows, so ChosePng is meaningful only after this call.
const TIcon* IconsPage::ChooseIconSaveName(
    const char* mask, const char* defaultExt, const std::string& moreTypes)
{
    SaveDialog1->FileName = mask;
    SaveDialog1->DefaultExt = defaultExt;
    // Each command's own format comes first; PNG, last, is the one today's programs read with
    // the icon's transparency.
    SaveDialog1->Filter
        = std::string(defaultExt) + " files|" + mask + moreTypes + "|PNG files|*.PNG";
    // Rows count from 1 and each extra type adds two bars. With no extra types PNG is row 2; the
    // one extra row of saveicoClick has two bars, giving 2 + 2 / 2 = 3.
    pngIndex_ = 2 + int(std::count(moreTypes.begin(), moreTypes.end(), '|')) / 2;
    // The dialog is reused, so the row chosen last time is put back to the command's own format.
    SaveDialog1->FilterIndex = 1;
    if (!SaveDialog1->Execute())
        return nullptr;
    return iconlistbox->GetIcon(iconlistbox->ItemIndex());
}

bool IconsPage::ChosePng() const
{
    return SaveDialog1->FilterIndex == pngIndex_;
}

void IconsPage::SaveChosenPng(const TIcon& icon)
{
    if (SaveIconAsPng(icon, SaveDialog1->FileName))
        ShowMessage(
            "This icon has been saved as PNG file " + ExtractFileName(SaveDialog1->FileName));
}

void IconsPage::saveicoClick()
{
    // Beside the old 32 x 32, 16-colour icon: the icon as the file holds it, every image kept.
    const TIcon* icon = ChooseIconSaveName("*.ICO", "ICO", "|Icon file, all images (ico)|*.ICO");
    if (icon == nullptr)
        return;
    // PNG is tested first; what remains is row 1, the 16-colour icon, or row 2, the whole group.
    if (ChosePng()) {
        SaveChosenPng(*icon);
        return;
    }
    if (SaveDialog1->FilterIndex == 2) {
        // The group is read again from the source file by name and index, because the writer needs
        // every image and not just the selected TIcon.
        if (SaveIconGroupAsIco(
                iconlistbox->FileName(), iconlistbox->ItemIndex(), SaveDialog1->FileName))
            ShowMessage("This icon has been saved as " + ExtractFileName(SaveDialog1->FileName));
        return;
    }
    TPicture picture;
    picture.Assign(*icon);
    if (SaveIconAsIco(*picture.Icon(), SaveDialog1->FileName))
        ShowMessage("This icon has been saved as " + ExtractFileName(SaveDialog1->FileName));
}

void IconsPage::savebmpClick()
{
    // No extra types are passed, so the rows are BMP (1) and PNG (2).
    const TIcon* icon = ChooseIconSaveName("*.BMP", "BMP");
    if (icon == nullptr)
        return;
    if (ChosePng()) {
        SaveChosenPng(*icon);
        return;
    }
    TPicture picture;
    picture.Assign(*icon);
    if (SaveIconAsBmp(*picture.Icon(), SaveDialog1->FileName))
        ShowMessage(
            "This icon has been saved as BMP file " + ExtractFileName(SaveDialog1->FileName));
}

// Showing help also sets the save buttons again from the grid's count and, if there are icons,
// gives the grid the focus.
void IconsPage::helpiconClick()
{
    ShowHelpWindow(help_.iconhelp());
    const bool any = iconlistbox->ItemCount() > 0;
    saveico->setEnabled(any);
    savebmp->setEnabled(any);
    if (any)
        iconlistbox->setFocus();
}

void IconsPage::exiticonClick()
{
    // This is a request: the main window's closeEvent ignores it while the clipart page is
    // copying.
    window_->close();
}
