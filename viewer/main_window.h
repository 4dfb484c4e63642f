#pragma once
// The viewer's main window: a tiled backdrop under a notebook of three pages
// (Clipart, Icons, Fonts), each a class of its own that owns its controls and handlers
// (clipart_page.h, icons_page.h, fonts_page.h), and the menu.

#include <QMainWindow>

class ClipartPage;
class FontsPage;
class IconsPage;
class QAction;
class QMenu;
class QMenuBar;
class QTabWidget;
class QWidget;
class TAboutBoxDlg;
class TFrameFit;
class TTiledBitmap;

class Tmain : public QMainWindow {
public:
    explicit Tmain(QWidget* parent = nullptr);
    ~Tmain() override;

    QTabWidget* TabbedNotebook1 = nullptr;
    TAboutBoxDlg* about1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* File2 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About2 = nullptr;
    TTiledBitmap* TiledBitmap3 = nullptr;

    // The three tabs of TabbedNotebook1 and the pages built on them.
    QWidget* ClipartTab = nullptr;
    QWidget* IconsTab = nullptr;
    QWidget* FontsTab = nullptr;
    ClipartPage* clipartpage = nullptr;
    IconsPage* iconspage = nullptr;
    FontsPage* fontspage = nullptr;

    void FormCreate();
    void FormShow();
    void TabbedNotebook1Click();
    void Exit1Click();
    void About2Click();

protected:
    void showEvent(QShowEvent* event) override;
    // Refused while the copy box runs: its run pumps messages, and the window manager's close
    // would otherwise end the program under it.
    void closeEvent(QCloseEvent* event) override;

private:
    // Keeps the outer frame at the designed 643 x 457 once a window manager has framed it.
    TFrameFit* frameFit_ = nullptr;
};
