/*
 * Chooses the user's data and config folders by one rule: an absolute path in the environment
 * variable wins, otherwise a fixed subfolder is joined to HOME, or to Qt's temporary folder when
 * HOME is unset or empty.
 */
#include "platform/dos/xdg_folders.h"

#include <QDir>
#include <cstdlib>
#include <string>

namespace {
std::filesystem::path xdgFolder(const char* variable, const char* fallbackUnderHome)
{
    if (const char* value = std::getenv(variable); value && *value == '/')
        return std::filesystem::path(value);
    const char* home = std::getenv("HOME");
    const std::string base = home && *home ? std::string(home) : QDir::tempPath().toStdString();
    return std::filesystem::path(base) / fallbackUnderHome;
}
}

std::filesystem::path XdgDataHome()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path XdgConfigHome()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}
