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

} // namespace

// Written here rather than through libpng, which spends most of its time choosing a filter
// for each row; zlib does the rest.
std::vector<std::uint8_t> EncodePngRows(
    int width, int height, bool alpha, const PngRowSource& row, int level, PngFilter filter)
{
    if (width <= 0 || height <= 0)
        throw PngWriteError("the image is empty");
    const std::size_t bpp = alpha ? 4 : 3;
    const std::size_t rowBytes = std::size_t(width) * bpp;

    std::vector<std::uint8_t> out = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    std::size_t chunk = png_BeginChunk(out, "IHDR");
    png_Put32(out, std::uint32_t(width));
    png_Put32(out, std::uint32_t(height));
    out.insert(out.end(), { 8, std::uint8_t(alpha ? 6 : 2), 0, 0, 0 });
    png_EndChunk(out, chunk);

    z_stream z {};
    if (deflateInit2(&z, std::clamp(level, 0, 9), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw PngWriteError("zlib cannot start");
    chunk = png_BeginChunk(out, "IDAT");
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
                z.next_in = line.data();
                z.avail_in = uInt(line.size());
                pump(Z_NO_FLUSH);
                continue;
            }
            row(y, cur.data());
            for (std::size_t i = 0; i < rowBytes; ++i)
                line[i + 1] = std::uint8_t(cur[i] - prev[i]);
            z.next_in = line.data();
            z.avail_in = uInt(line.size());
            pump(Z_NO_FLUSH);
            std::swap(prev, cur);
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
    return out;
}
