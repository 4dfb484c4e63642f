#pragma once
// What a test may change about the host's drives: the free space and capacity a folder's file
// system reports, and how many bytes a write may still put down (a disk that fills up). The
// real host answers when no hooks are installed.

#include <cstdint>
#include <filesystem>
#include <optional>

class DriveHooks {
public:
    virtual ~DriveHooks() = default;
    // Free bytes and capacity of the file system holding `hostFolder` (on drive `letter`);
    // nullopt leaves the host's figure.
    virtual std::optional<std::uint64_t> FreeBytes(
        char letter, const std::filesystem::path& hostFolder)
        = 0;
    virtual std::optional<std::uint64_t> Capacity(
        char letter, const std::filesystem::path& hostFolder)
        = 0;
    // How many of `bytes` a write on drive `letter` may put down now; the write stops short
    // by the difference, as on a full disk.
    virtual std::uint64_t GrantWrite(char letter, std::uint64_t bytes) = 0;
};

// Installs `hooks` (not owned; nullptr removes them) and returns the ones it replaces.
DriveHooks* InstallDriveHooks(DriveHooks* hooks);
// The hooks in force, or nullptr.
DriveHooks* InstalledDriveHooks();
