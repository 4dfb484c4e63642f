#pragma once
// Thumbnails of icon files and modules' icons without Qt: what artvane-thumbnailer makes on its
// own, before it would load the picture code. It reads the images that icon files almost always
// hold (uncompressed DIBs of 1, 4, 8, 24 or 32 bits, 8-bit RGB and RGBA PNGs) and gives the same
// pixels as the picture code; anything else (damage, other encodings) it leaves to that code,
// which draws it or names the fault.

#include "platform/binary/source.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// 0xAARRGGBB, not premultiplied, top row first.
struct IconPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// The largest image of the icon file, or of the first icon group of the NE or PE module, in
// `source`, decoded; none when the file is left to the picture code.
std::optional<IconPixels> ReadLargestIconImage(binary::Source& source);

// One image of an icon (a DIB of doubled height with its mask, or a PNG); none when it is
// left to the picture code.
std::optional<IconPixels> DecodeIconImage(std::span<const std::uint8_t> image);

// The image at `width` x `height`, as the picture code sizes an icon: shrinking averages the
// pixels each one covers, growing repeats the nearest.
IconPixels ScaleIconPixels(const IconPixels& image, int width, int height);

// The PNG file of the image (8-bit RGBA) at zlib level `level`. Throws PngWriteError.
std::vector<std::uint8_t> EncodeIconPixels(const IconPixels& image, int level);
