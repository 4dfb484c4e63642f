#pragma once
// The PNG writer's core, without Qt: rows of 8-bit RGB or RGBA bytes. EncodePng
// (png_format.h) is the same file from a QImage.

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

// zlib's level for the files written: its default. The pictures are flat colours and hard
// edges, which levels 1 to 3 make twice as large and 4 and 5 a seventh larger, for no time
// saved once the rows are filtered without libpng's search.
inline constexpr int kPngLevel = 6;

class PngWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes row `y` of the image into `out`: R, G, B (and A with `alpha`) for each pixel.
using PngRowSource = std::function<void(int y, std::uint8_t* out)>;

// The filter every row is written with (PNG's numbers). "Up" turns rows like the one above into
// zeros; "None" costs nothing and packs flat pictures at zlib's fastest level as small.
enum class PngFilter : std::uint8_t { None = 0, Up = 2 };

// The whole PNG file of a `width` x `height` image, 8-bit RGBA with `alpha`, else RGB, at zlib
// level `level` (0 to 9). Throws PngWriteError.
std::vector<std::uint8_t> EncodePngRows(int width, int height, bool alpha, const PngRowSource& row,
    int level = kPngLevel, PngFilter filter = PngFilter::Up);

// The whole PNG file of an image of the colours of `palette` (0xAARRGGBB, 1 to 256 of them),
// each row of one index into it a pixel. Throws PngWriteError.
std::vector<std::uint8_t> EncodePngIndexed(int width, int height,
    std::span<const std::uint32_t> palette, const PngRowSource& row, int level = kPngLevel);
