#pragma once
// Device-independent bitmaps: the BMP file, packed DIBs as metafiles and icons hold them, and
// the 24-bit BMP writer.

#include "platform/binary/record.h"

#include <QImage>
#include <QRgb>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct BitmapFileHeader {
    std::array<std::uint8_t, 2> type; // "BM"
    std::uint32_t size;
    std::uint16_t reserved1;
    std::uint16_t reserved2;
    std::uint32_t bitsOffset;
    static constexpr auto kFields = std::tuple { &BitmapFileHeader::type, &BitmapFileHeader::size,
        &BitmapFileHeader::reserved1, &BitmapFileHeader::reserved2, &BitmapFileHeader::bitsOffset };
};
static_assert(binary::kRecordSize<BitmapFileHeader> == 14);

struct BitmapCoreHeader {
    std::uint32_t size; // 12
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t planes;
    std::uint16_t bitCount;
    static constexpr auto kFields = std::tuple { &BitmapCoreHeader::size, &BitmapCoreHeader::width,
        &BitmapCoreHeader::height, &BitmapCoreHeader::planes, &BitmapCoreHeader::bitCount };
};
static_assert(binary::kRecordSize<BitmapCoreHeader> == 12);

// Also the start of the OS/2 2.x and later Windows headers; a shorter header leaves the
// fields it does not reach zero.
struct BitmapInfoHeader {
    std::uint32_t size;
    std::int32_t width;
    std::int32_t height; // negative for top-down rows
    std::uint16_t planes;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t sizeImage;
    std::int32_t xPelsPerMeter;
    std::int32_t yPelsPerMeter;
    std::uint32_t colorsUsed;
    std::uint32_t colorsImportant;
    static constexpr auto kFields = std::tuple { &BitmapInfoHeader::size, &BitmapInfoHeader::width,
        &BitmapInfoHeader::height, &BitmapInfoHeader::planes, &BitmapInfoHeader::bitCount,
        &BitmapInfoHeader::compression, &BitmapInfoHeader::sizeImage,
        &BitmapInfoHeader::xPelsPerMeter, &BitmapInfoHeader::yPelsPerMeter,
        &BitmapInfoHeader::colorsUsed, &BitmapInfoHeader::colorsImportant };
};
static_assert(binary::kRecordSize<BitmapInfoHeader> == 40);

// The channel masks after the info header of V2 and later headers (alpha from V3 on).
struct BitmapMasks {
    std::uint32_t red;
    std::uint32_t green;
    std::uint32_t blue;
    std::uint32_t alpha;
    static constexpr auto kFields = std::tuple { &BitmapMasks::red, &BitmapMasks::green,
        &BitmapMasks::blue, &BitmapMasks::alpha };
};
static_assert(binary::kRecordSize<BitmapMasks> == 16);

struct RgbQuad {
    std::uint8_t blue;
    std::uint8_t green;
    std::uint8_t red;
    std::uint8_t reserved;
    static constexpr auto kFields
        = std::tuple { &RgbQuad::blue, &RgbQuad::green, &RgbQuad::red, &RgbQuad::reserved };
};
static_assert(binary::kRecordSize<RgbQuad> == 4);

struct RgbTriple {
    std::uint8_t blue;
    std::uint8_t green;
    std::uint8_t red;
    static constexpr auto kFields
        = std::tuple { &RgbTriple::blue, &RgbTriple::green, &RgbTriple::red };
};
static_assert(binary::kRecordSize<RgbTriple> == 3);

// A whole .BMP file; Format_RGB32. Throws EInvalidGraphic naming the file and the fault.
QImage DecodeBmp(std::span<const std::uint8_t> data, const std::string& nameForErrors);

struct DibOptions {
    bool iconHeight = false; // the header's height counts the XOR and AND halves
    bool useAlpha = false; // keep a 32-bit image's alpha (Format_ARGB32)
    // With DIB_PAL_COLORS the colour table holds 16-bit indices into this palette.
    const std::vector<QRgb>* paletteIndices = nullptr;
};

struct DecodedDib {
    QImage image; // RGB32, or ARGB32 with useAlpha
    int bitCount = 0;
    std::size_t bitsEnd = 0; // offset just past the pixel bits (where an icon's mask starts)
    bool anyAlpha = false; // a 32-bit image had a non-zero alpha somewhere
};

// A packed DIB: header, colour table, bits. `bitsOffset` (from the start of `dib`) overrides
// where the bits start; 0 means right after the colour table.
DecodedDib DecodeDib(std::span<const std::uint8_t> dib, const std::string& nameForErrors,
    const DibOptions& options = {}, std::size_t bitsOffset = 0);

// The picture as a BITMAPINFOHEADER file of 24 bits per pixel, bottom-up.
std::vector<std::uint8_t> EncodeBmp24(const QImage& image);

// Reads a whole picture file by DOS name, refusing files too large to hold a picture.
std::vector<std::uint8_t> ReadPictureFile(const std::string& dosName);
// Writes bytes to a file by DOS name so that it is either wholly written or left unchanged.
void WritePictureFile(const std::string& dosName, std::span<const std::uint8_t> bytes);

// Checks a picture size against the readers' caps.
void CheckPictureSize(long long width, long long height, const std::string& nameForErrors);
