#include "platform/dos/dos_namespace.h"
#include "platform/widgets/rz_label.h"
#include "tests/support/temp_drives.h"
#include "viewer/clipart_page.h"
#include "viewer/fonts_page.h"
#include "viewer/icons_page.h"
#include "viewer/main_window.h"

#include <QAccessible>
#include <gtest/gtest.h>

// What a screen reader says for each control of the three pages: the name a person sees next
// to it, the heading's own text, the display's number. (Qt names a combo box on Linux by the
// text it shows.)
TEST(PageAccess, EveryListHeadingAndDisplayHasItsName)
{
    TempDrives drives;
    drives.Map('C', DRIVE_FIXED);
    ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\"));
    Tmain form;
    struct Case {
        QWidget* widget;
        QAccessible::Role role;
        const char* name;
    };
    auto named = [&](const char* name) { return form.findChild<QWidget*>(name); };
    const Case cases[] = {
        { form.clipartpage->Control<TRzLabel>("RzLabel1"), QAccessible::StaticText,
            "Picture Viewer and Copier" },
        { form.iconspage->Control<TRzLabel>("RzLabel3"), QAccessible::StaticText,
            "Icon locater and copier" },
        { form.fontspage->Control<TRzLabel>("RzLabel2"), QAccessible::StaticText,
            "Fonts installed in your system" },
        { named("direct1"), QAccessible::NoRole, "Directories" },
        { named("file1"), QAccessible::NoRole, "Picture files" },
        { named("iconlistbox"), QAccessible::NoRole, "Icons" },
        { named("fontlist"), QAccessible::List, "Fonts installed in your system" },
        { named("rotary1"), QAccessible::Dial, "Font size" },
        { named("LEDLabel1"), QAccessible::StaticText, "14" },
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.widget, nullptr) << c.name;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), c.name);
        if (c.role != QAccessible::NoRole) {
            EXPECT_EQ(a->role(), c.role) << c.name;
        }
    }
}
