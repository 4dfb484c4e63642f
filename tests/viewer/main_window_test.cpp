#include "platform/dos/dos_namespace.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"
#include "viewer/clipart_page.h"
#include "viewer/main_window.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The menu bar is reached from the keyboard as the old menus were: Alt and the underlined
// letter opens a menu, F10 enters the bar on its first menu.
TEST(MainWindowMenu, ReachedFromTheKeyboard)
{
    TempDrives drives;
    drives.Map('C', DRIVE_FIXED);
    ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\"));
    Tmain form;
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();

    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        QMenu* opens;
    } cases[] = {
        { Qt::Key_F, Qt::AltModifier, form.File2 },
        { Qt::Key_H, Qt::AltModifier, form.Help1 },
        { Qt::Key_F10, Qt::NoModifier, form.File2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(target, &press);
        QApplication::processEvents();
        EXPECT_TRUE(c.opens->isVisible());
        c.opens->close();
        QApplication::processEvents();
    }
    // Inside a menu the items have their letters too.
    EXPECT_EQ(QKeySequence::mnemonic(form.Exit1->text()), QKeySequence(Qt::ALT | Qt::Key_X));
    EXPECT_EQ(QKeySequence::mnemonic(form.About2->text()), QKeySequence(Qt::ALT | Qt::Key_A));
}

// Enter (either key) clicks the focused button, as Space does.
TEST(MainWindowKeys, EnterClicksTheFocusedButton)
{
    TempDrives drives;
    drives.Map('C', DRIVE_FIXED);
    ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\"));
    ScriptedUi ui;
    Tmain form;
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    auto* help = form.clipartpage->Control<QPushButton>("helppict");
    for (int key : { Qt::Key_Return, Qt::Key_Enter }) {
        help->setFocus();
        bool shown = false;
        ui.ExpectModal([&](QDialog& dialog) {
            shown = &dialog == &form.HelpWindows().picthelp();
            return 0;
        });
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, "\r");
        QApplication::sendEvent(help, &press);
        EXPECT_TRUE(shown) << key;
    }
}

} // namespace
