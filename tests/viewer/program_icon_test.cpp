/*
 * Checks that ProgramIcon still gives a drawable icon when theme lookup finds nothing.
 */
#include "viewer/program_icon.h"

#include <QIcon>
#include <QPixmap>
#include <gtest/gtest.h>

TEST(ProgramIcon, BuiltInWhereNoThemeHasIt)
{
    const QStringList paths = QIcon::themeSearchPaths();
    const QStringList fallback = QIcon::fallbackSearchPaths();
    QIcon::setThemeSearchPaths({ "/nonexistent" });
    QIcon::setFallbackSearchPaths({});
    const QIcon icon = ProgramIcon();
    // Restored before ASSERT_FALSE, which returns on failure and would leave later tests without
    // themes.
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackSearchPaths(fallback);
    ASSERT_FALSE(icon.isNull());
    const QPixmap small = icon.pixmap(32, 32);
    EXPECT_EQ(small.size(), QSize(32, 32));
}
