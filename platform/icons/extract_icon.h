#pragma once
// The shell's icon extractor: the icons of an icon file (.ICO), of a 16-bit NE module (.EXE,
// .DLL, .ICL, .NIL, .VBX) or of a 32- or 64-bit PE module. One icon per icon group, in the
// file's order; of a group's images the one for the system icon size (32 x 32), richest colour
// depth first.
//
// The old call was one function: ExtractIcon(instance, file, -1) gave the count and
// ExtractIcon(instance, file, i) the i-th icon. Here the count is ExtractIconCount and the
// icon is ExtractIcon with i >= 0.
//
// Nothing in the file is trusted: every offset, size and count is checked against the file's
// real size before use, reads are capped, and each resource directory is walked at most once.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class DosFile;
class TIcon;

// Largest icon image handed out (a 256 x 256 image at 32 bits is about 270 KB).
inline constexpr std::uint64_t kMaxIconImageBytes = 16u << 20;

// A bounded random-access view of a file or of bytes in memory. Small reads of a file go
// through a few cached pages, so that walking a resource tree, which hops between its
// directories, its data entries and the data, costs few system calls.
class IconSource {
public:
    explicit IconSource(std::span<const std::uint8_t> bytes);
    explicit IconSource(DosFile& file); // the file stays open while the source is used
    IconSource(const IconSource&) = delete;
    IconSource& operator=(const IconSource&) = delete;

    std::uint64_t Size() const { return size_; }
    // Whether [offset, offset + length) lies inside the data (overflow-safe).
    bool Contains(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= size_ && length <= size_ - offset;
    }
    // Copies the bytes at `offset` into `out`; false when they do not lie wholly inside the
    // data or the file cannot be read.
    bool Read(std::uint64_t offset, std::span<std::uint8_t> out);
    std::optional<std::uint16_t> U16(std::uint64_t offset);
    std::optional<std::uint32_t> U32(std::uint64_t offset);

private:
    std::span<const std::uint8_t> bytes_;
    DosFile* file_ = nullptr;
    std::uint64_t size_ = 0;
    struct Page {
        std::uint64_t number = UINT64_MAX;
        std::vector<std::uint8_t> bytes;
    };
    bool ReadFile(std::uint64_t offset, std::span<std::uint8_t> out);
    std::vector<Page> pages_;
};

enum class IconFileKind { Unknown, IconFile, NewExecutable, PortableExecutable };

struct IconCountResult {
    IconFileKind kind = IconFileKind::Unknown;
    int count = 0;
    std::string problem; // why the file yields no icons; empty when it was read
};

// Byte-level core, usable without files.
IconFileKind DetectIconFileKind(IconSource& source);
IconCountResult CountIcons(IconSource& source);
std::optional<std::vector<std::uint8_t>> ReadIconImage(
    IconSource& source, int index, std::string* problem = nullptr);

// The same by DOS file name. CountIconsInFile says why a file yields no icons (for messages).
IconCountResult CountIconsInFile(const std::string& dosName);
int ExtractIconCount(const std::string& dosName);
// Raw bytes of the chosen image of icon `index` (a DIB of doubled height, or a PNG).
std::optional<std::vector<std::uint8_t>> ExtractIconImage(const std::string& dosName, int index);
// Icon `index` (0-based) as an icon object; nullptr when it cannot be had or decoded, and for
// a negative index (the count is ExtractIconCount).
std::unique_ptr<TIcon> ExtractIcon(const std::string& dosName, int index);
