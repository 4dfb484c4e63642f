#pragma once
// The bytes of an image: a host file read at offsets, or a member of an archive held in memory.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

class ImageBytes {
public:
    virtual ~ImageBytes() = default;
    // Bytes read (short only at the end), or -1 on an I/O error.
    virtual long long ReadAt(std::uint64_t offset, std::span<std::byte> buffer) = 0;
    virtual std::uint64_t Size() const = 0;
};

// Throws ImageError when the file cannot be opened.
std::unique_ptr<ImageBytes> HostImageBytes(const std::filesystem::path& file);
std::unique_ptr<ImageBytes> MemoryImageBytes(std::vector<std::byte> bytes);

// A file system image over its bytes: FAT or ISO 9660 (found by their signatures). Throws
// ImageError naming `name` when neither reads.
class DiskImage;
std::shared_ptr<DiskImage> OpenFileSystemImage(std::unique_ptr<ImageBytes> bytes, std::string name);
// A ZIP or 7z archive as a folder tree. Throws ImageError.
std::shared_ptr<DiskImage> OpenArchiveImage(const std::filesystem::path& file);
