#include "platform/dos/dos_namespace.h"
#include "tests/support/loaded_plugins.h"
#include "tests/support/temp_drives.h"
#include "tests/support/when_modal.h"
#include "viewer/clipart_page.h"
#include "viewer/fonts_page.h"
#include "viewer/icons_page.h"
#include "viewer/main_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Runs events in slices of at most 20 ms until the condition holds or the time is up. The last
// call to done() lets a condition that came true in the final slice still count.
bool WaitFor(const std::function<bool()>& done, int ms = 2000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class MainWindowBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C', DRIVE_FIXED);
        drives.Write('C', "ART/SMILE.ICO", std::string(6, '\0'));
        // Set before any window is built, so each one starts in a directory that holds a file.
        ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\ART"));
    }
    TempDrives drives;
};

TEST_F(MainWindowBuildTest, HiddenPagesWaitForTheirFirstUse)
{
    Tmain form(nullptr, Tmain::Build::OnFirstUse);
    EXPECT_NE(form.findChild<ClipartPage*>(), nullptr);
    EXPECT_EQ(form.findChild<IconsPage*>(), nullptr);
    EXPECT_EQ(form.findChild<FontsPage*>(), nullptr);

    // Choosing the tab builds its page, on the tab, before it is drawn.
    form.TabbedNotebook1->setCurrentIndex(1);
    auto* icons = form.findChild<IconsPage*>();
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons, form.iconspage.get());
    EXPECT_FALSE(form.IconsTab->children().isEmpty());
    EXPECT_EQ(form.findChild<FontsPage*>(), nullptr);
    // Reaching a member builds it too.
    EXPECT_TRUE(form.FontsTab->children().isEmpty());
    EXPECT_NE(form.fontspage->Control<QPushButton>("exitfont"), nullptr);
    EXPECT_NE(form.findChild<FontsPage*>(), nullptr);
    EXPECT_FALSE(form.FontsTab->children().isEmpty());

    bool seen = false;
    WhenModal([&](QWidget& box) {
        seen = true;
        EXPECT_EQ(box.windowTitle().toStdString(), "About Pictavine");
        box.close();
    });
    form.About2->trigger();
    EXPECT_TRUE(seen);
}

TEST_F(MainWindowBuildTest, FirstScreenIsTheSameAsWithEverythingBuilt)
{
    Tmain eager;
    Tmain lazy(nullptr, Tmain::Build::OnFirstUse);
    eager.show();
    lazy.show();
    ASSERT_TRUE(WaitFor([&] { return eager.isVisible() && lazy.isVisible(); }));
    QApplication::processEvents();
    const QImage a = eager.grab().toImage();
    const QImage b = lazy.grab().toImage();
    // Compared apart from the pixels, so that a difference in size shows up as such.
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    // And each later page as well.
    for (const int page : { 1, 2 }) {
        eager.TabbedNotebook1->setCurrentIndex(page);
        lazy.TabbedNotebook1->setCurrentIndex(page);
        EXPECT_TRUE(eager.grab().toImage() == lazy.grab().toImage()) << page;
    }
}

// The notebook as it was once made: one style sheet over the tab widget, its tabs and its pane,
// through which every control of the pages and the tabs were styled.
void UnderOneStyleSheet(Tmain& form)
{
    QTabWidget& notebook = *form.TabbedNotebook1;
    notebook.tabBar()->setStyle(nullptr);
    notebook.setStyle(nullptr);
    notebook.setPalette(QPalette());
    notebook.setFont(QFont());
    notebook.setStyleSheet(
        "QTabWidget::pane { border: 1px solid silver; background: transparent; }"
        "QTabBar::tab { color: maroon; background: silver; border: 1px solid gray;"
        " border-bottom: none; padding: 3px 12px; margin-right: 1px; }"
        "QTabBar::tab:selected { background: white; }");
}

TEST_F(MainWindowBuildTest, PagesLookAsUnderOneStyleSheetWithoutBeingStyledThroughIt)
{
    Tmain form;
    Tmain sheet;
    UnderOneStyleSheet(sheet);
    form.show();
    sheet.show();
    ASSERT_TRUE(WaitFor([&] { return form.isVisible() && sheet.isVisible(); }));
    QApplication::processEvents();
    for (const int page : { 0, 1, 2 }) {
        form.TabbedNotebook1->setCurrentIndex(page);
        sheet.TabbedNotebook1->setCurrentIndex(page);
        const QImage a = form.grab().toImage();
        const QImage b = sheet.grab().toImage();
        EXPECT_EQ(a.size(), b.size()) << page;
        EXPECT_TRUE(a == b) << page;
    }
    // The tabs with the keyboard focus on them, as Tab puts it there.
    auto focused = [](Tmain& w) {
        w.setAttribute(Qt::WA_KeyboardFocusChange);
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QTabBar& tabs = *w.TabbedNotebook1->tabBar();
        tabs.setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(tabs.hasFocus());
        return w.grab().toImage();
    };
    EXPECT_TRUE(focused(form) == focused(sheet));
    // The tabs and the pages' controls are styled by the program's style, not through a sheet.
    EXPECT_FALSE(form.TabbedNotebook1->tabBar()->testAttribute(Qt::WA_StyleSheet));
    for (const char* name : { "file1", "drive1", "copysome" })
        EXPECT_FALSE(form.clipartpage->Control<QWidget>(name)->testAttribute(Qt::WA_StyleSheet))
            << name;
}

TEST_F(MainWindowBuildTest, PagesFollowTheDesktopPaletteAndFontWhenTheyChange)
{
    const QPalette savedPalette = QApplication::palette();
    const QFont savedFont = QApplication::font();
    Tmain form;
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.isVisible(); }));
    QApplication::processEvents();

    // A theme change while the program runs: the window then looks as one started under it.
    QPalette theme = savedPalette;
    for (const auto& [role, color] : { std::pair { QPalette::Button, QColor(40, 90, 60) },
             std::pair { QPalette::Base, QColor(250, 240, 200) },
             std::pair { QPalette::Text, QColor(0, 0, 200) },
             std::pair { QPalette::WindowText, QColor(120, 0, 120) } })
        theme.setColor(role, color);
    QFont themeFont = savedFont;
    themeFont.setPixelSize(17);
    QApplication::setPalette(theme);
    QApplication::setFont(themeFont);
    Tmain fresh;
    fresh.show();
    ASSERT_TRUE(WaitFor([&] { return fresh.isVisible(); }));
    QApplication::processEvents();

    EXPECT_EQ(form.clipartpage->Control<QWidget>("copysome")->palette().color(QPalette::Button),
        QColor(40, 90, 60));
    EXPECT_EQ(form.TabbedNotebook1->font().pixelSize(), 17);
    for (const int page : { 0, 1, 2 }) {
        form.TabbedNotebook1->setCurrentIndex(page);
        fresh.TabbedNotebook1->setCurrentIndex(page);
        EXPECT_TRUE(form.grab().toImage() == fresh.grab().toImage()) << page;
    }
    QApplication::setPalette(savedPalette);
    QApplication::setFont(savedFont);
}

TEST_F(MainWindowBuildTest, WorkAfterTheFirstPaintRunsOnceWhenTheWindowIsDrawn)
{
    Tmain form(nullptr, Tmain::Build::OnFirstUse);
    int runs = 0;
    // Registered before the window is shown, so that the first paint finds it waiting.
    form.AfterFirstPaint([&] { ++runs; });
    QApplication::processEvents();
    EXPECT_EQ(runs, 0); // not shown, not drawn
    form.show();
    EXPECT_TRUE(WaitFor([&] { return runs == 1; }));
    // Asks for a second paint, after which the count must still be 1.
    form.update();
    QApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

// The drop-down list of a combo box (a popup frame of the box, built by Qt on demand), or null.
QFrame* List(const QComboBox& box)
{
    return box.findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
}

void ExpectListInTheBoxFont(QComboBox& box)
{
    box.view();
    ASSERT_NE(List(box), nullptr);
    EXPECT_EQ(List(box)->font(), box.font()) << box.objectName().toStdString();
}

TEST_F(MainWindowBuildTest, ComboListsTakeTheBoxFontOnceTheBoxIsDrawn)
{
    Tmain form(nullptr, Tmain::Build::OnFirstUse);
    for (const char* name : { "drive1", "filter1" }) {
        auto* box = form.clipartpage->Control<QComboBox>(name);
        // The box itself draws in its font from the start; its list is not built for it.
        EXPECT_EQ(box->font().pixelSize(), 12) << name;
        EXPECT_TRUE(box->font().bold()) << name;
        EXPECT_EQ(List(*box), nullptr) << name;
    }
    form.show();
    auto* drive = form.clipartpage->Control<QComboBox>("drive1");
    ASSERT_TRUE(WaitFor([&] { return List(*drive) != nullptr; }));
    for (const char* name : { "drive1", "filter1" })
        ExpectListInTheBoxFont(*form.clipartpage->Control<QComboBox>(name));
}

TEST_F(MainWindowBuildTest, ComboListHasTheBoxFontWhenOpenedBeforeTheBoxIsDrawn)
{
    Tmain form(nullptr, Tmain::Build::OnFirstUse);
    auto* filter = form.clipartpage->Control<QComboBox>("filter1");
    // A key that reaches the box before it is ever drawn (Alt+Down would open the list).
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(filter, &press);
    ExpectListInTheBoxFont(*filter);
}

TEST_F(MainWindowBuildTest, FirstScreenLoadsNoImagePlugin)
{
    // Qt loads every image format plugin to read an image it is not told the format of.
    if (ImageFormatPluginLoaded())
        GTEST_SKIP() << "an earlier test in this process loaded one";
    Tmain form(nullptr, Tmain::Build::OnFirstUse);
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.isVisible(); }));
    QApplication::processEvents();
    EXPECT_FALSE(form.grab().isNull());
    EXPECT_FALSE(ImageFormatPluginLoaded());
}

} // namespace
