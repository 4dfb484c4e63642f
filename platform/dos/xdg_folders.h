#pragma once
// The user's XDG base folders, the one place every module finds them.

#include <filesystem>

// $XDG_DATA_HOME, else ~/.local/share; $XDG_CONFIG_HOME, else ~/.config. A value that is not
// an absolute path is ignored, as the base directory specification says. Without a HOME (a
// service account) the system's temporary folder stands in for it, so nothing is ever
// written below "/".
std::filesystem::path XdgDataHome();
std::filesystem::path XdgConfigHome();
