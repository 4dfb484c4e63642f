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
