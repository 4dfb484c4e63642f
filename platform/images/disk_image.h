#pragma once
// Disk and CD images read as file systems, without mounting or unpacking them: FAT12/16
// floppy and disk images and ISO 9660 CD images through The Sleuth Kit, ZIP and 7z archives
// through libarchive. Everything here is read-only.
//
// An image is named by a host path whose first component that is a file is the image; what
// follows names a folder inside it (a disk of a set held in one archive or CD image:
// "/cds/OFFICE.ZIP/DISK2") or a file that is an image itself ("/disks/SET.ZIP/DISK1.IMG").

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A damaged or unreadable image, or a file in it that cannot be read; the message names the
// image (or the file) and what is wrong.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ImageEntry {
    std::string name; // the long (VFAT or Joliet) name where the file system has one
    std::string shortName; // the 8.3 alias of a long FAT name; empty otherwise
    bool isDirectory = false;
    std::uint64_t size = 0;
    std::int64_t mtime = 0; // seconds since the epoch
    std::uint64_t id = 0; // the reader's address of the entry
};

// One open file inside an image.
class ImageFile {
public:
    virtual ~ImageFile() = default;
    // Up to buffer.size() bytes from `offset`; fewer only at the end of the file. Throws
    // ImageError when the file's data is damaged.
    virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer) = 0;
    virtual std::uint64_t Size() const = 0;
};

class DiskImage {
public:
    enum class Kind { Fat, Iso9660, Archive };
    virtual ~DiskImage() = default;

    virtual Kind GetKind() const = 0;
    // What the image is called in messages (its host path, or the path of a member).
    virtual const std::string& Name() const = 0;
    virtual std::uint64_t RootId() const = 0;
    // The entries of a folder, neither deleted nor hidden ones (no ".", "..", volume labels
    // or the reader's own bookkeeping), in the order the file system keeps them. Throws
    // ImageError for a folder that cannot be read.
    virtual const std::vector<ImageEntry>& List(std::uint64_t folderId) = 0;
    // Throws ImageError when the file cannot be read.
    virtual std::unique_ptr<ImageFile> Open(const ImageEntry& file) = 0;
    // The volume label; empty when the disk has none.
    virtual std::string Label() const = 0;
    virtual std::uint64_t Capacity() const = 0;
    virtual std::uint64_t FreeBytes() = 0;
};

// An image (or a folder or image inside one) opened as a disk: its file system and the
// folder that is the disk's root.
struct ImageDisk {
    std::shared_ptr<DiskImage> image;
    std::uint64_t rootId = 0;
    std::filesystem::path path; // as asked for
};

// Opens the disk a path names (see above). Images stay open while any disk of them is in use;
// asking again for one that has not changed on the host gives the same image. Throws
// ImageError for a path that names no image or a damaged one.
ImageDisk OpenImageDisk(const std::filesystem::path& path);

// The leading part of `path` that is a host file (the image), or empty when no component of
// it is a file.
std::filesystem::path ImageFileOf(const std::filesystem::path& path);

// Whether a host file's name says it is a disk or CD image or an archive, by its extension.
bool HasImageExtension(const std::filesystem::path& file);
bool HasArchiveExtension(const std::filesystem::path& file);

// Most an image member of an archive may hold: such an image is read into memory.
inline constexpr std::uint64_t kMaxImageInArchive = 64u << 20;

// The disks a CD image or an archive holds as one set: the image itself when its root holds
// `marker` (a floppy image is always one disk), else the disk images among its members, else
// its numbered folders (DISK1, DISK2 ...); an archive keeps its own order, a CD the numbers'.
// A root holding nothing but one folder is looked into. Throws ImageError.
std::vector<std::filesystem::path> DisksInside(
    const std::filesystem::path& image, const std::string& marker);
