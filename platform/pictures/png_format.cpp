#include "platform/pictures/png_format.h"

#include "platform/graphics/graphic.h"

#include <bit>
#include <cstring>

std::vector<std::uint8_t> EncodePng(const QImage& image, int level, PngFilter filter)
{
    try {
        if (image.isNull())
            throw PngWriteError("the image is empty");
        const bool alpha = image.hasAlphaChannel();
        const QImage src
            = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // From Qt's native 0xAARRGGBB, a word a pixel.
        const int width = src.width();
        return EncodePngRows(
            width, src.height(), alpha,
            [&src, width, alpha](int y, std::uint8_t* out) {
                const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
                const int w = width; // not read again after every byte written
                if (alpha) {
                    // 0xRRGGBBAA stored big-endian is R, G, B, A.
                    for (int x = 0; x < w; ++x) {
                        std::uint32_t rgba = (in[x] << 8) | (in[x] >> 24);
                        if constexpr (std::endian::native == std::endian::little)
                            rgba = __builtin_bswap32(rgba);
                        std::memcpy(out + 4 * x, &rgba, 4);
                    }
                    return;
                }
                for (int x = 0; x < w; ++x) {
                    out[3 * x] = std::uint8_t(qRed(in[x]));
                    out[3 * x + 1] = std::uint8_t(qGreen(in[x]));
                    out[3 * x + 2] = std::uint8_t(qBlue(in[x]));
                }
            },
            level, filter);
    } catch (const PngWriteError& e) {
        throw EInvalidGraphic(std::string("the PNG image cannot be made: ") + e.what());
    }
}
