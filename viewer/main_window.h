#pragma once
// The viewer's main window: a tiled backdrop under a notebook of three pages
// (Clipart, Icons, Fonts), each a class of its own that owns its controls and handlers
// (clipart_page.h, icons_page.h, fonts_page.h), and the menu.

#include "viewer/help_windows.h"

#include <QMainWindow>
#include <functional>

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

// A page of the notebook that may be built only when first needed: when its tab is chosen
// or anything of it is reached through the window.
template <typename Page> class LazyPage {
public:
    Page* get() const
    {
        if (!page_ && make_)
            page_ = make_();
        return page_;
    }
    Page* operator->() const { return get(); }
    operator Page*() const { return get(); }
    bool Built() const { return page_ != nullptr; }
    void SetMaker(std::function<Page*()> make) { make_ = std::move(make); }

private:
    std::function<Page*()> make_;
    mutable Page* page_ = nullptr;
};

class Tmain : public QMainWindow {
public:
    // The program builds the pages that are not shown, and the about box, on first use, so
    // the first window comes up sooner; AtOnce builds everything in the constructor.
    enum class Build { AtOnce, OnFirstUse };
    explicit Tmain(QWidget* parent = nullptr, Build build = Build::AtOnce);
    ~Tmain() override;

    QTabWidget* TabbedNotebook1 = nullptr;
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
    LazyPage<IconsPage> iconspage;
    LazyPage<FontsPage> fontspage;
    // Made on first use.
    TAboutBoxDlg* AboutBox();
    // The help windows the pages show, made on first use or when the program asks.
    THelpWindows& HelpWindows() { return helpWindows_; }

    // Runs `work` once, queued right after the window's first paint: what the first screen
    // does not show.
    void AfterFirstPaint(std::function<void()> work);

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
    TAboutBoxDlg* about1_ = nullptr;
    THelpWindows helpWindows_ { this };
};
