#pragma once
// The Clipart page (formerly part of the main window's unit): drive, directory, type filter and
// file list on the left, the preview with its size on the right, the command buttons below.
// Browsing and preview are in clipart_page.cpp, the copy and conversion commands in
// clipart_commands.cpp.

#include "viewer/page_style.h"

#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;
class TCCopyBoxDlg;
class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TFilterComboBox;
class THelpWindows;
class TImage;
class TPanel;
class TRzLabel;

class ClipartPage : public TPage {
    Q_OBJECT

public:
    // Builds the page's controls on `tab`. `window` is the main window: disabled while a copy
    // runs, repainted before a conversion, the owner of the full-size window, closed by Exit;
    // `help` holds its help window.
    ClipartPage(QWidget* tab, QWidget* window, THelpWindows& help);
    ~ClipartPage() override;

    // The Clipart directory the page returns to: set at the first show and at the start of
    // each copy command, read on return to the page and at the end of a copy command.
    std::string savedir;

    // The window's create and first show.
    void FormCreate();
    void FormShow();
    // Back on savedir, re-read (which makes it the current directory again, undoing a dialog's
    // move of it), with the focus in the file list: on return to the page and after a copy.
    void ReturnToPage();
    // Whether a copy run is under way (it pumps messages; the window must not close under it).
    bool CopyRunning() const;
    // A start from the command line, step by step as a person would take them: browse a
    // folder, choose a row of the type filter, click a listed file (its name, else its
    // case-blind twin; nothing when it is not listed).
    void BrowseFolder(const std::string& dosFolder);
    // The directory the directory list shows.
    std::string ShownDirectory() const;
    void ChooseFileType(int filterIndex);
    void ClickListedFile(const std::string& bareName);

    void checkcount();
    void convertbuttons();
    void drive1Change();
    void direct1Change();
    void filter1Change();
    void file1Click();
    void checkClick();
    void fullsizeClick();
    void helppictClick();
    void exitpictClick();

    // clipart_commands.cpp
    void copysomeClick();
    void copyallClick();
    void wmftobmpClick();
    void icotobmpClick();

private:
    TCCopyBoxDlg& CopyBox();
    void Copy(bool allFiles);
    void Convert();

    // The page's controls, under their form names.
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
    // Made by the copy commands on first use, owned by the page.
    TCCopyBoxDlg* CCopyBoxDlg1 = nullptr;
    TPanel* infopanel = nullptr;
    QPushButton* copysome = nullptr;
    QPushButton* copyall = nullptr;
    QPushButton* helppict = nullptr;
    QPushButton* wmftobmp = nullptr;
    QPushButton* icotobmp = nullptr;
    QPushButton* exitpict = nullptr;
    QPushButton* fullsize = nullptr;

    QWidget* window_;
    THelpWindows& help_;
};
