#include "platform/pictures/png_format.h"

#include "platform/graphics/graphic.h"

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

[[noreturn]] void png_Fail(const char* why)
{
    throw EInvalidGraphic(std::string("the PNG image cannot be made: ") + why);
}

// The row as PNG bytes (R, G, B and A when it has alpha), from Qt's native 0xAARRGGBB.
void png_RowBytes(const QRgb* in, int width, bool alpha, std::uint8_t* out)
{
    for (int x = 0; x < width; ++x) {
        const QRgb p = in[x];
        *out++ = std::uint8_t(qRed(p));
        *out++ = std::uint8_t(qGreen(p));
        *out++ = std::uint8_t(qBlue(p));
        if (alpha)
            *out++ = std::uint8_t(qAlpha(p));
    }
}

}

// Written here rather than through Qt's writer, whose libpng spends most of its time choosing
// a filter for each row; zlib does the rest.
std::vector<std::uint8_t> EncodePng(const QImage& image, int level)
{
    if (image.isNull())
        png_Fail("the image is empty");
    const bool alpha = image.hasAlphaChannel();
    const QImage src = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int width = src.width();
    const int height = src.height();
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
        png_Fail("zlib cannot start");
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
                png_Fail("zlib failed");
            }
            out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    };
    for (int y = 0; y < height; ++y) {
        png_RowBytes(reinterpret_cast<const QRgb*>(src.constScanLine(y)), width, alpha, cur.data());
        // Every row filtered "Up": flat colours become runs of zeros, and no time goes on
        // trying five filters a row as libpng does.
        line[0] = 2;
        for (std::size_t i = 0; i < rowBytes; ++i)
            line[i + 1] = std::uint8_t(cur[i] - prev[i]);
        z.next_in = line.data();
        z.avail_in = uInt(line.size());
        pump(Z_NO_FLUSH);
        std::swap(prev, cur);
    }
    z.next_in = nullptr;
    z.avail_in = 0;
    pump(Z_FINISH);
    deflateEnd(&z);
    png_EndChunk(out, chunk);
    png_EndChunk(out, png_BeginChunk(out, "IEND"));
    return out;
}
