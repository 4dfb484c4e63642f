/*
 * Finds the user's data and configuration folders from the environment or below the home folder,
 * and the home folder from HOME or the password database. A path is accepted only when it starts
 * with a slash.
 */
#include "platform/dos/xdg_folders.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
std::filesystem::path xdgFolder(const char* variable, const char* fallbackUnderHome)
{
    if (const char* value = std::getenv(variable); value && *value == '/')
        return std::filesystem::path(value);
    const auto home = HomeFolder();
    // Without a home the result is empty, since a bare .config would be relative to the current
    // folder.
    return home ? *home / fallbackUnderHome : std::filesystem::path();
}
}

std::optional<std::filesystem::path> HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::filesystem::path(home);
    // Cron jobs and services may run without HOME; the account still has its own folder.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // A user without an entry gives 0 and a null result, so both are checked.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_dir || found->pw_dir[0] != '/')
        return std::nullopt;
    // The string lies in the local buffer, so it is copied into a path before returning.
    return std::filesystem::path(found->pw_dir);
}

std::filesystem::path XdgDataHome()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path XdgConfigHome()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}
