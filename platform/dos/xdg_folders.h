#pragma once
// The user's XDG base folders, the one place every module finds them.

#include <filesystem>
#include <optional>

// The person's home folder: $HOME when it is an absolute path, else the one the password
// database gives this user; none when neither does (then nothing is written for them).
std::optional<std::filesystem::path> HomeFolder();

// $XDG_DATA_HOME, else ~/.local/share; $XDG_CONFIG_HOME, else ~/.config. A value that is not
// an absolute path is ignored, as the XDG base directory rules have it. Empty when there is
// no home folder: never a folder shared with other users.
std::filesystem::path XdgDataHome();
std::filesystem::path XdgConfigHome();
