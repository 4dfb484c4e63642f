#include "platform/pictures/png_writer.h"

#include <algorithm>
#include <array>
#include <zlib.h>

namespace {

void png_Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.insert(out.end(),
        { std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v) });
}

// Closes the chunk whose length field starts at `start`: its length and its CRC.
void png_EndChunk(std::vector<std::uint8_t>& out, std::size_t start)
{
    const std::size_t length = out.size() - start - 8;
    for (int i = 0; i < 4; ++i)
        out[start + std::size_t(i)] = std::uint8_t(length >> (24 - 8 * i));
    png_Put32(out, std::uint32_t(crc32(0, out.data() + start + 4, static_cast<uInt>(length + 4))));
}

std::size_t png_BeginChunk(std::vector<std::uint8_t>& out, const char* type)
{
    const std::size_t start = out.size();
    png_Put32(out, 0);
    out.insert(out.end(), type, type + 4);
    return start;
}

// The signature and the header of an image of `width` x `height`, 8 bits a sample.
std::vector<std::uint8_t> png_Begin(int width, int height, std::uint8_t colourType)
{
    if (width <= 0 || height <= 0)
        throw PngWriteError("the image is empty");
    std::vector<std::uint8_t> out = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    const std::size_t chunk = png_BeginChunk(out, "IHDR");
    png_Put32(out, std::uint32_t(width));
    png_Put32(out, std::uint32_t(height));
    out.insert(out.end(), { 8, colourType, 0, 0, 0 });
    png_EndChunk(out, chunk);
    return out;
}

// The image data of `height` rows of `rowBytes` bytes, and the end.
void png_Finish(std::vector<std::uint8_t>& out, std::size_t rowBytes, int height,
    const PngRowSource& row, int level, PngFilter filter)
{
    z_stream z {};
    if (deflateInit2(&z, std::clamp(level, 0, 9), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw PngWriteError("zlib cannot start");
    const std::size_t chunk = png_BeginChunk(out, "IDAT");
    std::vector<std::uint8_t> prev(rowBytes, 0), cur(rowBytes), line(rowBytes + 1);
    std::array<std::uint8_t, 65536> buffer;
    const auto pump = [&](int flush) {
        int rc;
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) {
                deflateEnd(&z);
                throw PngWriteError("zlib failed");
            }
            out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    };
    try {
        for (int y = 0; y < height; ++y) {
            // Every row under the one filter: no time goes on trying five filters a row as
            // libpng does.
            line[0] = std::uint8_t(filter);
            if (filter == PngFilter::None) {
                row(y, line.data() + 1);
            } else {
                row(y, cur.data());
                for (std::size_t i = 0; i < rowBytes; ++i)
                    line[i + 1] = std::uint8_t(cur[i] - prev[i]);
                std::swap(prev, cur);
            }
            z.next_in = line.data();
            z.avail_in = uInt(line.size());
            pump(Z_NO_FLUSH);
        }
    } catch (...) {
        deflateEnd(&z);
        throw;
    }
    z.next_in = nullptr;
    z.avail_in = 0;
    pump(Z_FINISH);
    deflateEnd(&z);
    png_EndChunk(out, chunk);
    png_EndChunk(out, png_BeginChunk(out, "IEND"));
}

} // namespace

// Written here rather than through libpng, which spends most of its time choosing a filter
// for each row; zlib does the rest.
std::vector<std::uint8_t> EncodePngRows(
    int width, int height, bool alpha, const PngRowSource& row, int level, PngFilter filter)
{
    std::vector<std::uint8_t> out = png_Begin(width, height, alpha ? 6 : 2);
    png_Finish(out, std::size_t(width) * (alpha ? 4 : 3), height, row, level, filter);
    return out;
}

std::vector<std::uint8_t> EncodePngIndexed(int width, int height,
    std::span<const std::uint32_t> palette, const PngRowSource& row, int level)
{
    if (palette.empty() || palette.size() > 256)
        throw PngWriteError("a palette holds 1 to 256 colours");
    std::vector<std::uint8_t> out = png_Begin(width, height, 3);
    std::size_t chunk = png_BeginChunk(out, "PLTE");
    for (const std::uint32_t c : palette)
        out.insert(out.end(), { std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c) });
    png_EndChunk(out, chunk);
    // The alphas up to the last colour that is not opaque; the rest are opaque.
    std::size_t alphas = palette.size();
    while (alphas > 0 && (palette[alphas - 1] >> 24) == 0xFF)
        --alphas;
    if (alphas > 0) {
        chunk = png_BeginChunk(out, "tRNS");
        for (std::size_t i = 0; i < alphas; ++i)
            out.push_back(std::uint8_t(palette[i] >> 24));
        png_EndChunk(out, chunk);
    }
    // Indices want no filter: a difference of two means nothing.
    png_Finish(out, std::size_t(width), height, row, level, PngFilter::None);
    return out;
}
