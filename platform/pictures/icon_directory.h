#pragma once
// The directory of an icon file (.ICO): which images it holds, their sizes, colour depths and
// where they lie. The same reading serves the picture loader and the icon extractor, so both
// see the same images and choose the same one.

#include "platform/binary/source.h"
#include "platform/pictures/icon_choice.h"

#include <cstdint>
#include <string>
#include <vector>

// Largest icon image handed out (a 256 x 256 image at 32 bits is about 270 KB).
inline constexpr std::uint64_t kMaxIconImageBytes = 16u << 20;

struct IconDirHeader {
    std::uint16_t reserved;
    std::uint16_t type; // 1 for icons, 2 for cursors
    std::uint16_t count;
    static constexpr auto kFields
        = std::tuple { &IconDirHeader::reserved, &IconDirHeader::type, &IconDirHeader::count };
};
static_assert(binary::kRecordSize<IconDirHeader> == 6);

// An image's entry in an icon file; a group icon resource's entry has the same head and an id
// in place of the offset.
struct IconDirEntry {
    std::uint8_t width; // 0 means 256
    std::uint8_t height;
    std::uint8_t colours; // 0 for 256 or more
    std::uint8_t reserved;
    std::uint16_t planes;
    std::uint16_t bitCount;
    std::uint32_t bytesInRes;
    std::uint32_t imageOffset;
    static constexpr auto kFields = std::tuple { &IconDirEntry::width, &IconDirEntry::height,
        &IconDirEntry::colours, &IconDirEntry::reserved, &IconDirEntry::planes,
        &IconDirEntry::bitCount, &IconDirEntry::bytesInRes, &IconDirEntry::imageOffset };
};
static_assert(binary::kRecordSize<IconDirEntry> == 16);

// The start of a PNG image, as icons hold them since Windows Vista.
struct PngHead {
    std::array<std::uint8_t, 8> signature;
    std::array<std::uint8_t, 4> chunkLength;
    std::array<std::uint8_t, 4> chunkType;
    std::array<std::uint8_t, 4> width; // big-endian, as PNG stores numbers
    std::array<std::uint8_t, 4> height;
    std::uint8_t bitDepth;
    std::uint8_t colourType;
    static constexpr auto kFields
        = std::tuple { &PngHead::signature, &PngHead::chunkLength, &PngHead::chunkType,
              &PngHead::width, &PngHead::height, &PngHead::bitDepth, &PngHead::colourType };
};
static_assert(binary::kRecordSize<PngHead> == 26);

inline constexpr std::array<std::uint8_t, 8> kPngSignature
    = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };

constexpr std::uint32_t BigEndian32(const std::array<std::uint8_t, 4>& b)
{
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8)
        | b[3];
}

struct IconImageEntry {
    IconCandidate shape;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct IconDirectory {
    std::vector<IconImageEntry> images; // those that lie inside the file
    std::string problem; // why the file yields no image; empty when it has one
};

// Reads the directory at the start of `source`. Images that lie outside the file, are empty
// or are too large are left out while another one is good: a file cut short still shows what
// it holds. A directory whose entries themselves do not fit in the file is damaged and gives
// no image.
IconDirectory ReadIconDirectory(binary::Source& source);

// Bits per pixel of an image from a directory entry: the entry's bit count; else what the
// image's own header says; else the smallest standard depth (1, 4, 8) that holds the entry's
// colour count. 0 when none of them tells.
int IconEntryBits(binary::Source& source, std::uint16_t bitCount, std::uint8_t colours,
    std::uint64_t imageOffset, std::uint64_t imageSize);
int BitsForColourCount(unsigned colours);

// Index of the entry for the system icon size (see ChooseIconImage), or of the largest; -1 for
// none.
int ChooseIconEntry(
    const std::vector<IconImageEntry>& images, IconImagePick pick = IconImagePick::SystemSize);
