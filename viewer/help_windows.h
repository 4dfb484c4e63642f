#pragma once
// Old units Picthelp, Iconhelp and Fonthelp.
// The three help windows, one per page: a text the user may scroll and edit (edits last until
// the program ends, never saved) and a "Close" button. Made at start-up, shown modally and
// hidden again, never destroyed before the main window.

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
    THelpForm(QWidget* owner, const Layout& layout, const char* text);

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
    explicit Tpicthelp(QWidget* owner);
};

class Ticonhelp : public THelpForm {
public:
    explicit Ticonhelp(QWidget* owner);
};

class Tfonthelp : public THelpForm {
public:
    explicit Tfonthelp(QWidget* owner);
};

// The three windows of the main window, handed to its pages: made together (in the start-up
// order: icons, fonts, clipart) when first needed, as windows of the main window, and gone
// with it.
class THelpWindows {
public:
    explicit THelpWindows(QWidget* owner);
    THelpWindows(const THelpWindows&) = delete;
    THelpWindows& operator=(const THelpWindows&) = delete;

    // Makes the three windows now, when they are not made yet.
    void Make();
    bool Made() const { return iconhelp_ != nullptr; }
    Tpicthelp& picthelp();
    Ticonhelp& iconhelp();
    Tfonthelp& fonthelp();

private:
    QWidget* owner_;
    // Owned by owner_, as its child windows.
    Tpicthelp* picthelp_ = nullptr;
    Ticonhelp* iconhelp_ = nullptr;
    Tfonthelp* fonthelp_ = nullptr;
};

// Shows a help window modally.
void ShowHelpWindow(THelpForm& form);
