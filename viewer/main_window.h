#pragma once
// The viewer's main window: a tiled backdrop under a notebook of three pages (Clipart, Icons,
// Fonts). Each page's controls and handlers live in a source file of their own
// (clipart_page.cpp, clipart_commands.cpp, icons_page.cpp, fonts_page.cpp).

#include "platform/graphics/canvas.h"

#include <QMainWindow>
#include <QRect>
#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QWidget;
class TAboutBoxDlg;
class TCCopyBoxDlg;
class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TFrameFit;
class TFilterComboBox;
class TFontsPage;
class TIconListBox;
class TOpenDialog;
class TSaveDialog;
class TIcon;
class TImage;
class TPanel;
class TRzLabel;
class TTiledBitmap;

// The Clipart directory the page returns to: set at the first show and at the start of each
// copy command, read on return to the page and at the end of a copy command.
extern std::string savedir;

class Tmain : public QMainWindow {
public:
    explicit Tmain(QWidget* parent = nullptr);
    ~Tmain() override;

    // Components, in declaration order. Controls of pages still to be built are added by
    // their page (iconlistbox, iconpanel, SaveDialog1, OpenDialog1 with the Icons page; the
    // Fonts page's list, knob, LED label and style buttons are held by fontspage). CCopyBoxDlg1
    // is made by the copy commands (clipart_commands.cpp) on first use, owned by this window.
    QTabWidget* TabbedNotebook1 = nullptr;
    TDirectoryListBox* direct1 = nullptr;
    TDriveComboBox* drive1 = nullptr;
    TFileListBox* file1 = nullptr;
    TPanel* pictpanel = nullptr;
    TImage* Image1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* check = nullptr;
    TPanel* Panel2 = nullptr;
    TRzLabel* RzLabel1 = nullptr;
    TFilterComboBox* filter1 = nullptr;
    TAboutBoxDlg* about1 = nullptr;
    TCCopyBoxDlg* CCopyBoxDlg1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* File2 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About2 = nullptr;
    TPanel* iconpanel = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TIconListBox* iconlistbox = nullptr;
    TPanel* Panel3 = nullptr;
    TPanel* Panel4 = nullptr;
    TRzLabel* RzLabel2 = nullptr;
    TPanel* Panel1 = nullptr;
    TRzLabel* RzLabel3 = nullptr;
    TTiledBitmap* TiledBitmap3 = nullptr;
    TPanel* infopanel = nullptr;
    QPushButton* copysome = nullptr;
    QPushButton* copyall = nullptr;
    QPushButton* helppict = nullptr;
    QPushButton* wmftobmp = nullptr;
    QPushButton* icotobmp = nullptr;
    QPushButton* exitpict = nullptr;
    QPushButton* fullsize = nullptr;
    QPushButton* loadico = nullptr;
    QPushButton* saveico = nullptr;
    QPushButton* savebmp = nullptr;
    QPushButton* helpicon = nullptr;
    QPushButton* exiticon = nullptr;
    QPushButton* exitfont = nullptr;
    TFontsPage* fontspage = nullptr; // fonts_page.h

    // The three pages of TabbedNotebook1, for the page builders.
    QWidget* ClipartPage = nullptr;
    QWidget* IconsPage = nullptr;
    QWidget* FontsPage = nullptr;

    // Window.
    void FormCreate();
    void FormShow();
    void TabbedNotebook1Click();
    void Exit1Click();
    void About2Click();
    void exitpictClick();
    void exiticonClick();
    void exitfontClick();

    // Clipart page (clipart_page.cpp).
    void checkcount();
    void convertbuttons();
    void drive1Change();
    void direct1Change();
    void filter1Change();
    void file1Click();
    void checkClick();
    void fullsizeClick();
    void helppictClick();

    // Clipart copy and conversion commands (clipart_commands.cpp).
    void copysomeClick();
    void copyallClick();
    void wmftobmpClick();
    void icotobmpClick();

    // Icons page (icons_page.cpp).
    void loadicoClick();
    // Shows the icons of a file, as a confirmed open dialog would.
    void OpenIconFile(const std::string& dosName);
    void saveicoClick();
    void savebmpClick();
    void helpiconClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Refused while the copy box runs: its run pumps messages, and the window manager's close
    // would otherwise end the program under it.
    void closeEvent(QCloseEvent* event) override;

private:
    // The icon count of the file just opened, and the save buttons that follow it.
    void ShowIconCount();
    // The page builders; each fills its own page of TabbedNotebook1.
    void BuildClipartPage();
    void BuildIconsPage();
    void BuildFontsPage();
    // The save dialog for one of the Icons page's save commands; the selected icon, or null
    // when the user cancelled or nothing is selected.
    const TIcon* ChooseIconSaveName(const char* mask, const char* defaultExt);
    // A heading strip at the top of a page.
    TPanel* MakeHeading(
        QWidget* page, const char* text, int x, int y, int w, int h, TRzLabel*& label);
    // Keeps the outer frame at the designed 643 x 457 once a window manager has framed it.
    TFrameFit* frameFit_ = nullptr;

    bool shownOnce_ = false;
};

// The button font of the pages: black System, height -13.
void SetButtonFont(QPushButton* button);
// A page button in that font, named and placed.
QPushButton* MakePageButton(QWidget* parent, const char* name, const char* text, QRect geometry);
// The pages' caption font: Arial of a pixel height (negative) and colour, bold by default.
TFont ArialFont(int height, TColor color, unsigned style = fsBold);
// Connects a button's click to a handler of the window, errors going to the error box.
void ConnectClick(QPushButton* button, Tmain* form, void (Tmain::*handler)());
