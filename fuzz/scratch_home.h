#pragma once
// A temporary folder for a harness that reaches the DOS namespace or the journals: the XDG
// folders and the drive map point into it, so the default C: is made there and never in the
// home of whoever runs the harness; it is removed when the harness ends.

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& FuzzScratchHome()
{
    static const std::string folder = [] {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
        setenv("VELMORA_DRIVE_MAP", (pattern + "/drives.ini").c_str(), 1);
        return pattern;
    }();
    static const bool removed = [] {
        std::atexit([] { std::filesystem::remove_all(FuzzScratchHome()); });
        return true;
    }();
    (void)removed;
    return folder;
}
