#pragma once
// What the file manager hands over: `artvane FILE` starts on the folder of FILE with FILE
// selected on the page that shows it, `artvane FOLDER` starts browsing FOLDER.

#include <filesystem>
#include <string>

class Tmain;

// Which page shows a file, by its extension: pictures on Clipart, icon files and modules on
// Icons.
enum class StartPage { Clipart, Icons };
StartPage StartPageFor(const std::string& fileName);

// Points the shown window at a host file or folder. False, with `error` set, when the path
// does not exist or lies on no drive.
bool OpenStartPath(Tmain& window, const std::filesystem::path& host, std::string& error);
