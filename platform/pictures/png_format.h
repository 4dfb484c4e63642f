#pragma once
// The PNG writer every PNG the programs make goes through: conversions, saved icons and
// thumbnails.

#include "platform/pictures/png_writer.h"

#include <QImage>
#include <cstdint>
#include <vector>

// The whole PNG file of `image`: 8-bit RGBA when the image has an alpha channel, else RGB; at
// zlib level `level` (0 to 9), every row under `filter`. Throws EInvalidGraphic when the image
// cannot be encoded.
std::vector<std::uint8_t> EncodePng(
    const QImage& image, int level = kPngLevel, PngFilter filter = PngFilter::Up);

// The same pixels packed for speed: a picture of at most 256 colours (flat clipart) as a
// palette image, a quarter of the bytes for zlib, and any other with unfiltered rows. For
// files read at once and made again at will, as thumbnails are. Throws as EncodePng.
std::vector<std::uint8_t> EncodeFlatPng(const QImage& image, int level);
