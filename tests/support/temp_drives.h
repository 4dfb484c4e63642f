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
//     drives.SetSpace('D', 100, 1000);                  // D: reports 100 bytes free of 1000
//     drives.FailWritesAfter('D', 40000);               // then D: is full
//
// The space figures and write budgets are the namespace's DriveHooks, installed for the
// lifetime of the object; every change of the map drops them, as a new map has new drives.

#include "platform/dos/dos_namespace.h"
#include "platform/dos/drive_hooks.h"
#include "tests/support/temp_folder.h"

#include <cstdint>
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
    // A drive whose disks are images (or anything else that is not made as a folder).
    void MapImages(char letter, int driveType, std::vector<std::filesystem::path> images);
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

    // Free space and capacity reported for a drive (nullopt: the host's figure).
    void SetSpace(
        char letter, std::optional<std::uint64_t> freeBytes, std::optional<std::uint64_t> capacity);
    // The same for the file system holding host folder `folder` and what lies below it, as if
    // a file system of its own were mounted there (the innermost such folder wins).
    void SetFolderSpace(const std::filesystem::path& folder, std::optional<std::uint64_t> freeBytes,
        std::optional<std::uint64_t> capacity);
    // Writes on the drive stop short once `bytes` more bytes have been written (nullopt clears).
    void FailWritesAfter(char letter, std::optional<std::uint64_t> bytes);
    // Folders whose space figures were asked for, most recent last (what a caller measured).
    const std::vector<std::filesystem::path>& SpaceQueries() const { return hooks_.queries; }

private:
    struct Space {
        std::optional<std::uint64_t> freeBytes;
        std::optional<std::uint64_t> capacity;
    };
    struct Hooks : DriveHooks {
        std::map<char, Space> drives;
        std::map<std::filesystem::path, Space> folders;
        std::map<char, std::uint64_t> budgets;
        std::vector<std::filesystem::path> queries;
        const Space* Find(char letter, const std::filesystem::path& folder) const;
        std::optional<std::uint64_t> FreeBytes(
            char letter, const std::filesystem::path& folder) override;
        std::optional<std::uint64_t> Capacity(
            char letter, const std::filesystem::path& folder) override;
        std::uint64_t GrantWrite(char letter, std::uint64_t bytes) override;
    };
    struct Entry {
        int type;
        std::vector<std::filesystem::path> folders;
    };
    TempFolder folder_ { "drives" };
    std::filesystem::path base_;
    Hooks hooks_;
    DriveHooks* previousHooks_ = nullptr;
    std::filesystem::path mapFile_;
    std::map<char, Entry> entries_;
    std::optional<std::string> windows_;
    std::optional<std::string> system_;
    std::string raw_;
    std::map<std::string, std::optional<std::string>> savedEnv_;
};
