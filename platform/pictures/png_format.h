#pragma once
// The PNG writer every PNG the programs make goes through: conversions, saved icons and
// thumbnails.

#include <QImage>
#include <cstdint>
#include <vector>

// zlib's level for the files written: its default. The pictures are flat colours and hard
// edges, which levels 1 to 3 make twice as large and 4 and 5 a seventh larger, for no time
// saved once the rows are filtered without libpng's search.
inline constexpr int kPngLevel = 6;

// The whole PNG file of `image`: 8-bit RGBA when the image has an alpha channel, else RGB; at
// zlib level `level` (0 to 9). Throws EInvalidGraphic when the image cannot be encoded.
std::vector<std::uint8_t> EncodePng(const QImage& image, int level = kPngLevel);
