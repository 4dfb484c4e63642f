#pragma once
// A throw-away DOS world for a test: a temporary folder tree, a drive map naming folders in
// it, and XDG folders pointing inside it, so the default C: is made there too. The namespace
// is reloaded on construction, after every change of the map, and on destruction, when the
// environment is put back.
//
//     TempDrives drives;
//     drives.Map('C', DRIVE_FIXED);                 // C: = <tmp>/drives/C, with WINDOWS\SYSTEM
//     drives.MapRemovableSet('A', {"DISK1", "DISK2"});   // DISK1 inserted
//     drives.Write('C', "WINDOWS/WIN.INI", "[Intl]\r\nsLanguage=deu\r\n");
//     std::filesystem::path win = drives.Host('C') / "WINDOWS";

#include "platform/dos/dos_namespace.h"

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TempDrives {
public:
    TempDrives();
    ~TempDrives();
    TempDrives(const TempDrives&) = delete;
    TempDrives& operator=(const TempDrives&) = delete;

    // The temporary tree (removed by the destructor).
    const std::filesystem::path& Base() const { return base_; }

    // Maps `letter` to a new folder <base>/drives/<letter> (or `host` when given). C: gets
    // WINDOWS\ and WINDOWS\SYSTEM\ unless `windowsTree` is false.
    std::filesystem::path Map(char letter, int driveType = DRIVE_FIXED,
        std::optional<std::filesystem::path> host = std::nullopt, bool windowsTree = true);
    // A removable drive holding the disks <base>/disks/<letter>/<name>; the first is inserted.
    std::vector<std::filesystem::path> MapRemovableSet(
        char letter, std::vector<std::string> diskNames);
    // [Paths] Windows= / System= of the map.
    void SetPaths(std::optional<std::string> windows, std::optional<std::string> system);
    // Writes the map with any extra text (for tests of the map syntax itself) and reloads.
    void WriteRawMap(const std::string& text);

    // Root host folder of a drive (the inserted disk of a removable one).
    std::filesystem::path Host(char letter) const;
    // The folder of disk `index` of a removable set.
    std::filesystem::path Disk(char letter, std::size_t index) const;
    // Writes a file (folders made as needed) below a drive root; returns its host path.
    std::filesystem::path Write(char letter, const std::string& relative, std::string_view bytes);
    std::string Read(const std::filesystem::path& host) const;

    // Rewrites the map file from what was mapped and reloads the namespace.
    void Apply();

private:
    struct Entry {
        int type;
        std::vector<std::filesystem::path> folders;
    };
    std::filesystem::path base_;
    std::filesystem::path mapFile_;
    std::map<char, Entry> entries_;
    std::optional<std::string> windows_;
    std::optional<std::string> system_;
    std::string raw_;
    std::map<std::string, std::optional<std::string>> savedEnv_;
};
