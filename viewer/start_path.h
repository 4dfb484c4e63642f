#pragma once
// What the file manager hands over: `artvane FILE` starts on the folder of FILE with FILE
// selected on the page that shows it, `artvane FOLDER` starts browsing FOLDER.

#include <filesystem>
#include <optional>
#include <string>

class Tmain;

// Which page shows a file, by its extension: pictures on Clipart, icon files and modules on
// Icons.
enum class StartPage { Clipart, Icons };
StartPage StartPageFor(const std::string& fileName);

// A start path found on a drive.
struct StartTarget {
    std::string dosPath; // the file or folder
    std::string dosFolder; // the folder to browse
    std::string bareName; // the file's name as on the host; empty for a folder
};

// Checks a host file or folder before any window is made. None, with `error` naming the path
// as the person typed it and the reason ("gone.wmf: No such file"), when it does not exist,
// cannot be read or lies on no drive.
std::optional<StartTarget> ResolveStartPath(const std::filesystem::path& host, std::string& error);

// Points the shown window at the target as the person would by hand. The page handlers it
// runs go through the error guard: a damaged picture gives the standard error box, and the
// window goes on.
void ShowStartPath(Tmain& window, const StartTarget& target);

// Both steps; false, with `error` set and the window unchanged, when the path is refused.
bool OpenStartPath(Tmain& window, const std::filesystem::path& host, std::string& error);
