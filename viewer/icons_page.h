#pragma once
// The Icons page (formerly part of the main window's unit): open a module or icon file, show its
// icons in the grid, save the chosen one as an icon, bitmap or PNG file.

#include "viewer/page_style.h"

#include <string>

class QPushButton;
class QWidget;
class TIcon;
class THelpWindows;
class TIconListBox;
class TOpenDialog;
class TPanel;
class TRzLabel;
class TSaveDialog;

class IconsPage : public TPage {
    Q_OBJECT

public:
    // Builds the page's controls on `tab`; `window` owns the file dialogs and is closed by Exit;
    // `help` holds its help window.
    IconsPage(QWidget* tab, QWidget* window, THelpWindows& help);

    void loadicoClick();
    // Shows the icons of a file, as a confirmed open dialog would.
    void OpenIconFile(const std::string& dosName);
    void saveicoClick();
    void savebmpClick();
    void helpiconClick();
    void exiticonClick();

private:
    // The icon count of the file just opened, and the save buttons that follow it.
    void ShowIconCount();
    // The save dialog for one of the save commands, offering its own format, `moreTypes`
    // ("|label|mask" rows) and PNG; the selected icon, or null when the user cancelled or
    // nothing is selected.
    const TIcon* ChooseIconSaveName(
        const char* mask, const char* defaultExt, const std::string& moreTypes = {});
    // Whether the user chose the PNG file type in the save dialog just shown.
    bool ChosePng() const;
    // Saves `icon` as a 32 x 32 PNG with its transparency under the chosen name, and says so.
    void SaveChosenPng(const TIcon& icon);

    // The page's controls, under their form names.
    TPanel* Panel1 = nullptr;
    TRzLabel* RzLabel3 = nullptr;
    TPanel* iconpanel = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TIconListBox* iconlistbox = nullptr;
    QPushButton* loadico = nullptr;
    QPushButton* saveico = nullptr;
    QPushButton* savebmp = nullptr;
    QPushButton* helpicon = nullptr;
    QPushButton* exiticon = nullptr;

    int pngIndex_ = 2; // the PNG row of the save dialog's type list
    QWidget* window_;
    THelpWindows& help_;
};
