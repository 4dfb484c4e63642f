#include "controls/tiled_bitmap.h"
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
#include <QTabWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The window on a one-drive world, shown and active.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C', DRIVE_FIXED);
        ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\"));
        form = std::make_unique<Tmain>();
        form->show();
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
    }

    TempDrives drives;
    ScriptedUi ui;
    std::unique_ptr<Tmain> form;
};

// The menu bar is reached from the keyboard as the old menus were: Alt and the underlined
// letter opens a menu, F10 enters the bar on its first menu.
TEST_F(MainWindowTest, MenuReachedFromTheKeyboard)
{
    Tmain& form = *this->form;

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

// The window keeps its designed size: nothing offers to maximise it, and where a window
// manager makes it larger anyway (full screen) the pages stay centred on the backdrop.
TEST_F(MainWindowTest, FixedSizeAndCentredWhenMadeLarger)
{
    Tmain& form = *this->form;
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    QWidget* client = form.centralWidget();
    const QRect designed = form.TabbedNotebook1->geometry();
    EXPECT_EQ(designed, client->rect());
    // As a window manager's full screen comes, past the fixed size.
    form.windowHandle()->resize(form.size() + QSize(200, 100));
    QApplication::processEvents();
    ASSERT_EQ(client->size(), designed.size() + QSize(200, 100));
    EXPECT_EQ(form.TabbedNotebook1->geometry(), designed.translated(100, 50));
    EXPECT_EQ(form.TiledBitmap3->geometry(), client->rect());
}

// Enter (either key) clicks the focused button, as Space does.
TEST_F(MainWindowTest, EnterClicksTheFocusedButton)
{
    Tmain& form = *this->form;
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
