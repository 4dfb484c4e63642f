#pragma once
// The DOS namespace the programs see: drive letters, backslashes, case-blind names, a current
// drive and one current directory per drive, over host folders named by a drive map.
//
// The drive map is an INI-syntax file ([Drives] A=/host/path,removable ...) in the user's XDG
// config folder (velmora/drives.ini); VELMORA_DRIVE_MAP names another file (tests use it).
// Without a map: C: is a per-user folder under the XDG data folder (velmora/drive_c) holding
// WINDOWS\, WINDOWS\SYSTEM\ and WIN.INI, created on first use; Z: is the host root.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// GetDriveType results of the old platform.
inline constexpr int DRIVE_UNKNOWN = 0; // cannot be determined
inline constexpr int DRIVE_NO_ROOT = 1; // no such drive
inline constexpr int DRIVE_REMOVABLE = 2;
inline constexpr int DRIVE_FIXED = 3;
inline constexpr int DRIVE_REMOTE = 4;
inline constexpr int DRIVE_CDROM = 5;

// Old error codes of directory and file calls.
inline constexpr int ERROR_SUCCESS = 0;
inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int ERROR_PATH_NOT_FOUND = 3;
inline constexpr int ERROR_ACCESS_DENIED = 5;
inline constexpr int ERROR_INVALID_DRIVE = 15;
inline constexpr int ERROR_NOT_READY = 21;

struct DosDirEntry {
    std::string name; // as on the host (its real letter case)
    bool isDirectory = false;
    std::uint64_t size = 0;
    std::uint32_t dosDateTime = 0; // date in the high word, time in the low word
};

class DosNamespace {
public:
    // The one namespace of the process. Loads the drive map on first use.
    static DosNamespace& Instance();

    // Forget every drive and read the drive map again (tests call it after setting
    // VELMORA_DRIVE_MAP). Resets current drive (C:, or the first drive) and directories.
    void Reload();

    // --- Drives -------------------------------------------------------------------------
    // Maps `letter` to a host folder; for removable drives the folder is the first disk.
    void MapDrive(char letter, const std::filesystem::path& host, int driveType);
    void UnmapDrive(char letter);
    bool IsMapped(char letter) const;
    // GetDriveType with drive 0 = A:.
    int GetDriveType(int drive) const;
    std::optional<std::filesystem::path> DriveRoot(char letter) const; // none when no disk

    // A removable drive holds a set of disks (host folders); exactly one, or none, is in it.
    void SetDiskSet(char letter, std::vector<std::filesystem::path> disks);
    std::vector<std::filesystem::path> DiskSet(char letter) const;
    int InsertedDisk(char letter) const; // 0-based index, -1 when the drive is empty
    bool InsertDisk(char letter, int index); // false for an index outside the set
    void EjectDisk(char letter);

    // Free bytes and capacity of a drive; none when it has no disk or is not mapped.
    std::optional<std::uint64_t> DiskFree(char letter) const;
    std::optional<std::uint64_t> DiskSize(char letter) const;
    // Test hooks: fixed free space and capacity for a drive, and failing writes on it after
    // `bytes` bytes have been written through DosFile since the call (nullopt clears).
    void SetSpaceOverride(
        char letter, std::optional<std::uint64_t> freeBytes, std::optional<std::uint64_t> capacity);
    void FailWritesAfter(char letter, std::optional<std::uint64_t> bytes);
    bool ConsumeWriteBudget(char letter, std::uint64_t bytes); // used by DosFile
    // How many of `bytes` the write budget still allows (all when no budget is set); the
    // granted count is taken from the budget. DosFile writes short by the difference.
    std::uint64_t GrantWriteBytes(char letter, std::uint64_t bytes);

    // --- Current drive and directories --------------------------------------------------
    char CurrentDrive() const; // 'A'..'Z'
    bool SetCurrentDrive(char letter);
    // "C:\" or "C:\WINDOWS" (no trailing backslash but for a root), in the case the host has.
    std::string CurrentDir(char letter) const;
    std::string CurrentDir() const { return CurrentDir(CurrentDrive()); }
    // ChDir: a full or relative DOS path; also makes its drive current when it names one.
    bool SetCurrentDir(const std::string& dosPath);

    // --- Names --------------------------------------------------------------------------
    // The full DOS path of a name: drive-relative names (A:SETUP.LST), relative names, ".",
    // ".." and forward slashes resolved; upper and lower case kept as typed. Empty when the
    // name is malformed.
    std::string FullPath(const std::string& dosName) const;
    // The host path of a DOS name. Existing components are found case-blind (exact name
    // first); components that do not exist yet are kept as typed. None when the drive is
    // not mapped or has no disk.
    std::optional<std::filesystem::path> ToHost(const std::string& dosName) const;
    // The DOS path of a host path under one of the drives (longest root wins); empty if none.
    std::string ToDos(const std::filesystem::path& host) const;

    // --- Files and directories ----------------------------------------------------------
    bool FileExists(const std::string& dosName) const; // a normal file
    bool DirectoryExists(const std::string& dosName) const;
    // MkDir: ERROR_SUCCESS, ERROR_ACCESS_DENIED (exists or refused), ERROR_PATH_NOT_FOUND.
    int CreateDirectory(const std::string& dosName);
    // Directory listing of a DOS folder, names matching a DOS mask ("*.wmf", "*.*", "A?.TXT")
    // case-blind; sorted case-blind by name. Empty for a missing folder.
    std::vector<DosDirEntry> ListDirectory(
        const std::string& dosDir, const std::string& mask = "*.*") const;
    std::optional<std::uint32_t> GetFileDateTime(const std::string& dosName) const;
    bool SetFileDateTime(const std::string& dosName, std::uint32_t dosDateTime);
    std::optional<std::uint64_t> FileSize(const std::string& dosName) const;
    bool DeleteFile(const std::string& dosName);
    // Rename within one drive, replacing the target atomically.
    bool RenameFile(const std::string& fromDos, const std::string& toDos);

    // Drops the cached listing of a host folder; the next case-blind look-up reads it again.
    void ForgetFolder(const std::filesystem::path& hostFolder) const;
    // After this process created, renamed or removed a name in a host folder. A folder that
    // is watched keeps its listing (the change arrives as a notification); others drop it.
    void NoteFolderChanged(const std::filesystem::path& hostFolder) const;
    // Full reads of a folder for case-blind look-ups since the process started (tests).
    std::uint64_t FolderScans() const;
    // [Paths] Windows= and System= of the drive map, as full DOS paths.
    std::string WindowsDir() const;
    std::string SystemDir() const;
    // The drive map file in use (it need not exist).
    std::filesystem::path DriveMapFile() const;

    DosNamespace(const DosNamespace&) = delete;
    DosNamespace& operator=(const DosNamespace&) = delete;
    ~DosNamespace();

private:
    DosNamespace();
    struct Impl;
    Impl* d;
};

// DOS packed date and time (local time, 2-second steps) to and from seconds since the epoch.
std::uint32_t ToDosDateTime(std::int64_t unixSeconds);
std::int64_t FromDosDateTime(std::uint32_t dosDateTime);

// The disks of a set found beside a first disk: "DISK1" gives DISK1, DISK2, ... as long as the
// numbered siblings exist (case as on the host); a folder without a trailing number is alone.
std::vector<std::filesystem::path> FindNumberedDisks(const std::filesystem::path& firstDisk);

// Does `name` match the DOS mask ("*.*", "*.WMF", "A?.TXT"), case-blind?
bool MatchesDosMask(const std::string& name, const std::string& mask);

// The old platform's free functions over the namespace.
int GetDriveType(int drive);
std::string GetWindowsDirectory(); // "C:\WINDOWS" by default; [Paths] Windows= in the map
std::string GetSystemDirectory(); // "C:\WINDOWS\SYSTEM" by default; [Paths] System=
