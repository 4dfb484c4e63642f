#include "viewer/program_icon.h"

#include <QIcon>
#include <QPixmap>
#include <gtest/gtest.h>
#include <link.h>
#include <string>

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

namespace {

// The image plugins loaded in this process.
std::string LoadedImagePlugins()
{
    std::string plugins;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/imageformats/") != std::string::npos)
                *static_cast<std::string*>(data) += name + " ";
            return 0;
        },
        &plugins);
    return plugins;
}

} // namespace

// Drawing the built-in icon reads PNGs alone: no image plugin, and so no Qt Svg, is loaded at
// start-up for it (one test a process under CTest: none is loaded before).
TEST(ProgramIcon, LoadsNoImagePlugin)
{
    const std::string before = LoadedImagePlugins();
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({ "/nonexistent" });
    const QIcon icon = ProgramIcon();
    QIcon::setThemeSearchPaths(paths);
    EXPECT_EQ(icon.pixmap(48, 48).size(), QSize(48, 48));
    EXPECT_EQ(LoadedImagePlugins(), before);
}
