#include "platform/dos/dos_namespace.h"
#include "platform/graphics/canvas.h"
#include "tests/support/temp_drives.h"
#include "tests/support/when_modal.h"
#include "viewer/clipart_page.h"
#include "viewer/help_windows.h"
#include "viewer/icons_page.h"
#include "viewer/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Expected {
    THelpForm& (*form)(THelpWindows&);
    const char* objectName;
    const char* caption;
    QSize size;
    QRect memo;
    QRect button;
    QColor fontColor;
    const char* mentions; // a phrase its text must hold
};

class HelpWindowsTest : public ::testing::Test {
protected:
    QWidget owner;
    THelpWindows windows { &owner };
};

TEST_F(HelpWindowsTest, LaidOutAsDesigned)
{
    const Expected cases[] = {
        { [](THelpWindows& w) -> THelpForm& { return w.picthelp(); }, "picthelp",
            "Clipart help screen", { 643, 534 }, { 24, 26, 585, 393 }, { 257, 453, 121, 33 },
            Qt::black, "Ctrl key" },
        { [](THelpWindows& w) -> THelpForm& { return w.iconhelp(); }, "iconhelp",
            "Icons help screen", { 643, 457 }, { 73, 18, 488, 345 }, { 253, 382, 129, 33 },
            Qt::white, "32 x 32 pixels" },
        { [](THelpWindows& w) -> THelpForm& { return w.fonthelp(); }, "fonthelp",
            "Fonts help screen", { 643, 457 }, { 70, 24, 493, 345 }, { 257, 385, 121, 33 },
            Qt::black, "8 to 24 points" },
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.objectName);
        THelpForm* form = &c.form(windows);
        // A window of the main window, gone with it.
        EXPECT_EQ(form->parentWidget(), &owner);
        EXPECT_TRUE(form->isWindow());
        EXPECT_EQ(form->objectName().toStdString(), c.objectName);
        EXPECT_EQ(form->windowTitle().toStdString(), c.caption);
        EXPECT_EQ(form->size(), c.size); // no window manager: no frame to take off
        EXPECT_EQ(form->Memo1->geometry(), c.memo);
        EXPECT_EQ(form->button1->geometry(), c.button);
        EXPECT_EQ(form->button1->text().toStdString(), "Close");
        EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0, 0, 128));
        EXPECT_EQ(form->palette().color(QPalette::WindowText), c.fontColor);
        TFont arial;
        arial.Name = "Arial";
        EXPECT_EQ(form->Memo1->font().family(), arial.ToQFont().family());
        EXPECT_EQ(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_FALSE(form->Memo1->isReadOnly());
        // The window's font colour stays out of the memo and its scroll bar's arrows.
        const QPalette bar = form->Memo1->verticalScrollBar()->palette();
        EXPECT_EQ(
            bar.color(QPalette::ButtonText), QApplication::palette().color(QPalette::ButtonText));
        EXPECT_EQ(
            bar.color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
        EXPECT_EQ(form->Memo1->palette().color(QPalette::Text), Qt::black);
        // No border icons: nothing on the frame closes the window.
        const Qt::WindowFlags flags = form->windowFlags();
        for (Qt::WindowType hint : { Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                 Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint })
            EXPECT_FALSE(flags.testFlag(hint)) << hint;
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
        const QString text = form->Memo1->toPlainText();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.mentions)));
        // The last paragraph names the maker and where to write.
        const QString last = text.split("\n\n").last();
        EXPECT_TRUE(last.contains("Velmora Works")) << last.toStdString();
        EXPECT_TRUE(last.contains("England")) << last.toStdString();
    }
}

TEST_F(HelpWindowsTest, ModalCentredClosedByItsButtonAndKeepsEdits)
{
    Ticonhelp* iconhelp = &windows.iconhelp();
    bool first = false;
    WhenModal([&](QWidget& modal) {
        first = true;
        EXPECT_EQ(&modal, iconhelp);
        // Of the designed size, which no window manager offers to change or maximise.
        EXPECT_EQ(modal.minimumSize(), modal.maximumSize());
        EXPECT_EQ(modal.frameGeometry().size(), QSize(643, 457));
        const QRect screen = modal.screen()->geometry();
        EXPECT_LE((modal.frameGeometry().center() - screen.center()).manhattanLength(), 2);
        iconhelp->Memo1->setPlainText("my own notes");
        iconhelp->move(3, 4); // moved away; the next showing is centred again
        iconhelp->button1->click();
    });
    ShowHelpWindow(*iconhelp);
    EXPECT_TRUE(first);
    EXPECT_FALSE(iconhelp->isVisible());

    bool second = false;
    WhenModal([&](QWidget& modal) {
        second = true;
        EXPECT_EQ(&modal, iconhelp);
        EXPECT_EQ(iconhelp->Memo1->toPlainText().toStdString(), "my own notes");
        const QRect screen = modal.screen()->geometry();
        EXPECT_LE((modal.frameGeometry().center() - screen.center()).manhattanLength(), 2);
        iconhelp->button1->click();
    });
    ShowHelpWindow(*iconhelp);
    EXPECT_TRUE(second);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HelpWindowsTest, TabLeavesTheMemoAndOnlyCloseEndsTheWindow)
{
    THelpForm* form = &windows.fonthelp();
    form->show();
    form->Memo1->setFocus();
    const QString text = form->Memo1->toPlainText();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QApplication::sendEvent(form->Memo1, &tab);
    EXPECT_EQ(form->focusWidget(), form->button1);
    EXPECT_EQ(form->Memo1->toPlainText(), text);

    // The window manager's close (its frame may show a close box anyway) is refused, and so
    // is a minimise, which would leave the blocked main window alone on the screen.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    form->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_FALSE(form->isMinimized());
    form->button1->click();
    EXPECT_FALSE(form->isVisible());
}

// The main window's Help buttons and Help > About, each opening its own modal window.
class MainWindowHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The drive has to exist before the current directory can be set on it, and both are in
        // place before the main window is built.
        drives.Map('C');
        DosNamespace::Instance().SetCurrentDir("C:\\");
        form = std::make_unique<Tmain>();
    }

    // Clicks `button` and expects `window` to come up modal and centred; closes it with its
    // own button.
    void ExpectHelp(QAbstractButton* button, THelpForm* window)
    {
        EXPECT_EQ(window->parentWidget(), form.get());
        ASSERT_NE(button, nullptr);
        bool seen = false;
        WhenModal([&](QWidget& modal) {
            seen = true;
            EXPECT_EQ(&modal, window) << modal.objectName().toStdString();
            const QRect screen = modal.screen()->geometry();
            EXPECT_LE((modal.frameGeometry().center() - screen.center()).manhattanLength(), 2);
            window->button1->click();
        });
        button->click();
        EXPECT_TRUE(seen);
        EXPECT_FALSE(window->isVisible());
    }

    TempDrives drives;
    std::unique_ptr<Tmain> form;
};

TEST_F(MainWindowHelpTest, EachPageOpensItsOwnHelp)
{
    THelpWindows& help = form->HelpWindows();
    ExpectHelp(form->clipartpage->Control<QPushButton>("helppict"), &help.picthelp());
    ExpectHelp(form->findChild<QPushButton*>("helpfont"), &help.fonthelp());
    // The Icons help re-checks the save buttons on its way out: nothing loaded, no saving.
    form->iconspage->Control<QPushButton>("saveico")->setEnabled(true);
    form->iconspage->Control<QPushButton>("savebmp")->setEnabled(true);
    ExpectHelp(form->iconspage->Control<QPushButton>("helpicon"), &help.iconhelp());
    EXPECT_FALSE(form->iconspage->Control<QPushButton>("saveico")->isEnabled());
    EXPECT_FALSE(form->iconspage->Control<QPushButton>("savebmp")->isEnabled());
}

TEST_F(MainWindowHelpTest, HelpAboutShowsThePictavineBox)
{
    bool seen = false;
    WhenModal([&](QWidget& box) {
        seen = true;
        EXPECT_EQ(box.windowTitle().toStdString(), "About Pictavine");
        const auto* version = box.findChild<QLabel*>("Version");
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->text().toStdString(), "Version 1.2");
        box.close();
    });
    form->About2->trigger();
    EXPECT_TRUE(seen);
}

}
