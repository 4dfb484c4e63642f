#pragma once
// The drive map: which host folders stand for which drive letters. An INI-syntax file
// ([Drives] A=/host/path,removable ... and [Paths] Windows=, System=) in the user's XDG config
// folder (velmora/drives.ini); VELMORA_DRIVE_MAP names another file (tests use it). Without
// a map, C: is a per-user folder under the XDG data folder (velmora/drive_c) holding WINDOWS\,
// WINDOWS\SYSTEM\ and WIN.INI, created on first use, and Z: is the host root.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// GetDriveType results of the old platform.
inline constexpr int DRIVE_UNKNOWN = 0; // cannot be determined
inline constexpr int DRIVE_NO_ROOT = 1; // no such drive
inline constexpr int DRIVE_REMOVABLE = 2;
inline constexpr int DRIVE_FIXED = 3;
inline constexpr int DRIVE_REMOTE = 4;
inline constexpr int DRIVE_CDROM = 5;

inline constexpr char kDefaultWindowsDir[] = "C:\\WINDOWS";
inline constexpr char kDefaultSystemDir[] = "C:\\WINDOWS\\SYSTEM";

struct MappedDrive {
    char letter = 0; // 'A'..'Z'
    int type = DRIVE_FIXED;
    std::vector<std::filesystem::path> disks; // a removable drive may list several (';')
    bool hostRoot = false; // the Z: the default adds for browsing, not the person's own drive
};

struct DriveMap {
    std::vector<MappedDrive> drives; // first entry of a letter only
    std::string windowsDir = kDefaultWindowsDir; // as written; made full by the namespace
    std::string systemDir = kDefaultSystemDir;
};

// Reads the map's text. Relative folders are taken from `baseDir` (the map's own folder), "~/"
// from $HOME; lines that name no drive are skipped, as any INI reader skips them.
DriveMap ParseDriveMap(std::string_view text, const std::filesystem::path& baseDir);

// The map file in use: $VELMORA_DRIVE_MAP, else the XDG config folder's (it need not exist;
// empty without a home folder, whose map is then none).
std::filesystem::path DriveMapPath();

// The map in force: the file's drives, the default C: when the file maps none, and Z: as the
// host root when there is no file. Creates the default C: folders when it uses them.
DriveMap LoadDriveMap(const std::filesystem::path& file);

// The disks of a set found beside a first disk: "DISK1" gives DISK1, DISK2, ... as long as the
// numbered siblings exist, found case-blind and by the number's value however it is written
// (DISK01, disk_2), named as on the host. A disk image's siblings are images with its
// extension (DISK1.IMG, DISK2.IMG); a disk without a number is alone.
std::vector<std::filesystem::path> FindNumberedDisks(const std::filesystem::path& firstDisk);
