#pragma once
// The Windows and system folders are this stand-in's own (GetWindowsDirectory,
// GetSystemDirectory): a drive that is a person's own folder need not hold them yet, so a
// writer that puts a file there makes them first.

#include <string>
#include <vector>

// When `dosDir` is the Windows or the system folder, the folders of its path that are
// missing, outermost first (so each can be made in turn); empty when it is neither, when
// everything is there, or when its drive has no root folder to make them in.
std::vector<std::string> MissingWindowsFolders(const std::string& dosDir);
