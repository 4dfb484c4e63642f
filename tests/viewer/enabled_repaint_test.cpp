#include "platform/dos/dos_namespace.h"
#include "tests/support/temp_drives.h"
#include "viewer/icons_page.h"
#include "viewer/main_window.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Black caption pixels of a button as the screen shows it (the window's backing store, not a
// fresh rendering of the widget).
int BlackOnScreen(QPushButton* button)
{
    QWidget* window = button->window();
    const QImage screen = window->screen()->grabWindow(window->winId()).toImage();
    const QRect r(button->mapTo(window, QPoint(0, 0)), button->size());
    int black = 0;
    for (int y = r.top() + 4; y < r.bottom() - 4; ++y)
        for (int x = r.left() + 4; x < r.right() - 4; ++x)
            if ((screen.pixel(x, y) & 0xFFFFFF) == 0)
                ++black;
    return black;
}

}

TEST(EnabledRepaint, APageButtonLooksDisabledAsSoonAsItIs)
{
    TempDrives drives;
    drives.Map('C', DRIVE_FIXED);
    ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\"));
    Tmain form;
    form.show();
    form.TabbedNotebook1->setCurrentWidget(form.IconsTab);
    QPushButton* save = form.iconspage->Control<QPushButton>("saveico");
    save->setEnabled(true);
    QApplication::processEvents();
    ASSERT_GT(BlackOnScreen(save), 20) << "an enabled caption is black";
    save->setEnabled(false);
    QApplication::processEvents();
    EXPECT_EQ(BlackOnScreen(save), 0) << "still drawn as enabled";
    // The whole window disabled and enabled again, as while a copy runs.
    save->setEnabled(true);
    form.setEnabled(false);
    QApplication::processEvents();
    EXPECT_EQ(BlackOnScreen(save), 0);
    form.setEnabled(true);
    QApplication::processEvents();
    EXPECT_GT(BlackOnScreen(save), 20);
}
