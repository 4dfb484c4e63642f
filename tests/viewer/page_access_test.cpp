#include "platform/dos/dos_namespace.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/rz_label.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_data.h"
#include "viewer/clipart_page.h"
#include "viewer/fonts_page.h"
#include "viewer/icons_page.h"
#include "viewer/main_window.h"
#include "viewer/owner_draw_list_box.h"

#include <QAccessible>
#include <QApplication>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

// What a screen reader says for each control of the three pages: the name a person sees next
// to it, the heading's own text, the display's number, a status line's words, the preview as a
// named picture; the drive and file type boxes by their labels, not by the item they show.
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
        { named("drive1"), QAccessible::ComboBox, "Drive" },
        { named("filter1"), QAccessible::ComboBox, "File type" },
        { named("Image1"), QAccessible::Graphic, "Picture preview" },
        { named("iconpanel"), QAccessible::StaticText, "Click on Load file button" },
        { named("fontpanel"), QAccessible::StaticText, "Click on Display fonts button" },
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
    // A combo box's value is the item it shows; a status line follows its text.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(named("filter1"))
                  ->text(QAccessible::Value)
                  .toStdString(),
        "Windows meta file wmf");
    form.iconspage->Control<TPanel>("iconpanel")->SetCaption("4 icon(s) have been found in A.DLL");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(named("iconpanel"))
                  ->text(QAccessible::Name)
                  .toStdString(),
        "4 icon(s) have been found in A.DLL");
}

// A row of the font list is chosen by a screen reader's action as by a click: the panel below
// names the font.
TEST(PageAccess, FontRowsHaveAnActionThatChoosesThem)
{
    TempDrives drives;
    drives.Map('C', DRIVE_FIXED);
    ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\"));
    Tmain form;
    FontsPage& page = *form.fontspage;
    page.Fonts = { "DejaVu Sans", "DejaVu Serif" };
    page.fontredrawClick();
    QAccessibleInterface* list
        = QAccessible::queryAccessibleInterface(page.Control<TOwnerDrawListBox>("fontlist"));
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* row = list->child(1);
    ASSERT_NE(row, nullptr);
    QAccessibleActionInterface* action = row->actionInterface();
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    action->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(page.Control<TOwnerDrawListBox>("fontlist")->ItemIndex(), 1);
    EXPECT_EQ(
        page.Control<TPanel>("fontpanel")->Caption(), row->text(QAccessible::Name).toStdString());
}

namespace {

void access_Focused(QAccessibleInterface* a, std::vector<QAccessibleInterface*>& out, int depth = 0)
{
    if (!a || depth > 8 || a->state().invisible)
        return;
    if (a->state().focused)
        out.push_back(a);
    for (int i = 0; i < a->childCount() && i < 40; ++i)
        access_Focused(a->child(i), out, depth + 1);
}

}

// One thing has the focus, and a screen reader sees only it as focused: the list with the focus
// and its current row, not the current tab or the other list's current row as well.
TEST(PageAccess, OnlyTheFocusedListAndItsRowAreFocused)
{
    TempDrives drives;
    drives.Map('C', DRIVE_FIXED);
    std::filesystem::create_directories(drives.Host('C') / "ART");
    for (const char* name : { "A.WMF", "B.WMF" })
        std::filesystem::copy_file(
            TestDataPath("wmf/2doorvan.wmf"), drives.Host('C') / "ART" / name);
    ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\ART"));
    Tmain form;
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    QWidget* files = form.clipartpage->Control<QWidget>("file1");
    files->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(files->hasFocus());
    std::vector<QAccessibleInterface*> focused;
    access_Focused(QAccessible::queryAccessibleInterface(&form), focused);
    ASSERT_EQ(focused.size(), 2u);
    EXPECT_EQ(focused[0]->object(), files);
    EXPECT_EQ(focused[1]->parent()->object(), files);
    EXPECT_EQ(focused[1]->text(QAccessible::Name), "A.WMF");
}
