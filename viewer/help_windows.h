#pragma once
// Old units Picthelp, Iconhelp and Fonthelp.
// The three help windows, one per page: a text the user may scroll and edit (edits last until
// the program ends, never saved) and a "Close" button. Made at start-up, shown modally and
// hidden again, never destroyed before the end.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class TFrameFit;
class TModalGuard;

// What the three windows share; each page's window sets its caption, places and text.
class THelpForm : public QDialog {
public:
    struct Layout {
        const char* objectName;
        const char* caption;
        QRect window; // outer frame, as designed
        QRect memo;
        QRect button;
        bool whiteFont; // the window's font colour; only the icons window has white
    };
    THelpForm(const Layout& layout, const char* text);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* button1 = nullptr;

    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFrameFit* frameFit_ = nullptr;
    TModalGuard* guard_ = nullptr;
};

class Tpicthelp : public THelpForm {
public:
    Tpicthelp();
};

class Ticonhelp : public THelpForm {
public:
    Ticonhelp();
};

class Tfonthelp : public THelpForm {
public:
    Tfonthelp();
};

// The windows of the running program; null until THelpWindows made them.
extern Tpicthelp* picthelp;
extern Ticonhelp* iconhelp;
extern Tfonthelp* fonthelp;

// Makes the three windows (in the start-up order: icons, fonts, clipart) and frees them when
// it goes.
class THelpWindows {
public:
    THelpWindows();
    ~THelpWindows();
    THelpWindows(const THelpWindows&) = delete;
    THelpWindows& operator=(const THelpWindows&) = delete;
};

// Shows a help window modally; nothing when the windows were not made.
void ShowHelpWindow(THelpForm* form);
