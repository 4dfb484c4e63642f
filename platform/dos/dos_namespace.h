#pragma once
// The DOS namespace the programs see: drive letters, backslashes, case-blind names, a current
// drive and one current directory per drive, over host folders named by the drive map.

#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/images/disk_image.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Old error codes of directory and file calls.
inline constexpr int ERROR_SUCCESS = 0;
inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int ERROR_PATH_NOT_FOUND = 3;
inline constexpr int ERROR_ACCESS_DENIED = 5;
inline constexpr int ERROR_INVALID_DRIVE = 15;
inline constexpr int ERROR_NOT_READY = 21;

// What a DOS name leads to on the host, for a writer that resolves a name once and hands it on.
struct DosHostName {
    std::filesystem::path host; // as ToHost gives it
    std::filesystem::path real; // the same with every folder link on the way followed
    bool exists = false; // something has the name: a file, a folder or a link, even to nowhere
    bool isLink = false; // that something is a symbolic link
};

struct DosDirEntry {
    std::string name; // as on the host (its real letter case)
    bool isDirectory = false;
    std::uint64_t size = 0;
    std::uint32_t dosDateTime = 0; // date in the high word, time in the low word
    std::int64_t mtime = 0; // seconds since the epoch
};

class DosNamespace {
public:
    // The one namespace of the process. Loads the drive map on first use.
    static DosNamespace& Instance();

    // Forget every drive and read the drive map again (tests call it after setting
    // VELMORA_DRIVE_MAP). Resets current drive (C:, or the first drive) and directories.
    void Reload();

    // --- Drives -------------------------------------------------------------------------
    // Maps `letter` to a host folder or a disk image (a host file, or a path below one: see
    // disk_image.h); for removable drives it is the first disk. An image drive is read-only.
    void MapDrive(char letter, const std::filesystem::path& host, int driveType);
    void UnmapDrive(char letter);
    bool IsMapped(char letter) const;
    // The host root that the default map (no map file) adds as Z: for browsing; the person's
    // own map never makes one.
    bool IsDefaultHostRoot(char letter) const;
    // GetDriveType with drive 0 = A:.
    int GetDriveType(int drive) const;
    std::optional<std::filesystem::path> DriveRoot(char letter) const; // none when no disk

    // A removable drive holds a set of disks (host folders or images); exactly one, or none,
    // is in it.
    void SetDiskSet(char letter, std::vector<std::filesystem::path> disks);
    std::vector<std::filesystem::path> DiskSet(char letter) const;
    int InsertedDisk(char letter) const; // 0-based index, -1 when the drive is empty
    bool InsertDisk(char letter, int index); // false for an index outside the set
    void EjectDisk(char letter);

    // Free bytes and capacity of a drive's root; none when it has no disk or is not mapped.
    std::optional<std::uint64_t> DiskFree(char letter) const;
    std::optional<std::uint64_t> DiskSize(char letter) const;
    // The same for the file system that holds a DOS folder (or, while it does not exist yet,
    // its nearest existing parent): a folder may be a mount of its own below the drive's root.
    std::optional<std::uint64_t> DiskFree(const std::string& dosPath) const;
    std::optional<std::uint64_t> DiskSize(const std::string& dosPath) const;

    // --- Image drives -------------------------------------------------------------------
    // Whether the disk in a drive is an image. Everything that reads works on it as on a
    // folder; every write is refused as a write-protected disk refuses it (errno EROFS).
    bool IsImageDrive(char letter) const;
    // Why the image in a drive cannot be read; empty when it can (or is no image).
    std::string ImageFault(char letter) const;
    // A normal file on an image drive opened for reading, with what its folder says of it;
    // nullptr when it is not there or cannot be read (the reason in `error`).
    std::unique_ptr<ImageFile> OpenImageFile(
        const std::string& dosName, DosDirEntry* info, std::string* error = nullptr) const;
    // The modification time (seconds since the epoch) of a file on an image drive.
    std::optional<std::int64_t> ImageFileTime(const std::string& dosName) const;
    // The volume label of the disk in a drive: an image's own label; empty for a folder.
    std::string VolumeLabel(char letter) const;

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
    // not mapped or has no disk. On an image drive it is the image's path followed by the
    // names inside it: a path no host call can open, which ToDos maps back.
    std::optional<std::filesystem::path> ToHost(const std::string& dosName) const;
    // The host path of a full DOS path (FullPath's result) with every name as typed, not
    // looked up: where ToHost leads whenever that path is there. None off the host's folders
    // (no such drive, no disk, an image drive).
    std::optional<std::filesystem::path> TypedHost(const std::string& fullDos) const;
    // ToHost and what is there, in one resolution; none as for ToHost, and on an image drive.
    std::optional<DosHostName> HostName(const std::string& dosName) const;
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
    // Folders of fixed drives resolved component by component since the process started
    // (tests): while a ResolvedFolders lives, each is resolved once.
    std::uint64_t FolderResolutions() const;
    // [Paths] Windows= and System= of the drive map, as full DOS paths.
    std::string WindowsDir() const;
    std::string SystemDir() const;
    // The drive map file in use (it need not exist).
    std::filesystem::path DriveMapFile() const;

    DosNamespace(const DosNamespace&) = delete;
    DosNamespace& operator=(const DosNamespace&) = delete;
    ~DosNamespace();

private:
    friend class ResolvedFolders;
    DosNamespace();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// While one lives (an install's copy), each folder of a fixed drive is resolved once and
// remembered, with the folder its links lead to: a name in it then costs one look at the name
// itself. What is remembered is dropped when this process creates, renames or removes a name
// in a folder above it (NoteFolderChanged, which every writer calls), and when a drive or its
// disk changes; changes others make to folders meanwhile are not seen.
class ResolvedFolders {
public:
    ResolvedFolders();
    ~ResolvedFolders();
    ResolvedFolders(const ResolvedFolders&) = delete;
    ResolvedFolders& operator=(const ResolvedFolders&) = delete;
};

// The old platform's free functions over the namespace.
int GetDriveType(int drive);
std::string GetWindowsDirectory(); // "C:\WINDOWS" by default; [Paths] Windows= in the map
std::string GetSystemDirectory(); // "C:\WINDOWS\SYSTEM" by default; [Paths] System=
