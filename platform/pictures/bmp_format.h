#pragma once
// Device-independent bitmaps: the BMP file, packed DIBs as metafiles and icons hold them, and
// the 24-bit BMP writer.

#include <QImage>
#include <QRgb>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// Bits per pixel from a DIB header, 0 when it cannot be read.
int DibBitCount(std::span<const std::uint8_t> dib);

// The picture as a BITMAPINFOHEADER file of 24 bits per pixel, bottom-up.
std::vector<std::uint8_t> EncodeBmp24(const QImage& image);

// Reads a whole picture file by DOS name, refusing files too large to hold a picture.
std::vector<std::uint8_t> ReadPictureFile(const std::string& dosName);
// Writes bytes to a file by DOS name so that it is either wholly written or left unchanged.
void WritePictureFile(const std::string& dosName, std::span<const std::uint8_t> bytes);

// Checks a picture size against the readers' caps.
void CheckPictureSize(long long width, long long height, const std::string& nameForErrors);
