#include "platform/dos/dos_namespace.h"
#include "tests/support/temp_drives.h"
#include "viewer/main_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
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

} // namespace
