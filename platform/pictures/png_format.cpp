#include "platform/pictures/png_format.h"

#include "platform/graphics/graphic.h"

std::vector<std::uint8_t> EncodePng(const QImage& image, int level)
{
    try {
        if (image.isNull())
            throw PngWriteError("the image is empty");
        const bool alpha = image.hasAlphaChannel();
        const QImage src
            = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // From Qt's native 0xAARRGGBB.
        return EncodePngRows(
            src.width(), src.height(), alpha,
            [&](int y, std::uint8_t* out) {
                const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
                for (int x = 0; x < src.width(); ++x) {
                    const QRgb p = in[x];
                    *out++ = std::uint8_t(qRed(p));
                    *out++ = std::uint8_t(qGreen(p));
                    *out++ = std::uint8_t(qBlue(p));
                    if (alpha)
                        *out++ = std::uint8_t(qAlpha(p));
                }
            },
            level);
    } catch (const PngWriteError& e) {
        throw EInvalidGraphic(std::string("the PNG image cannot be made: ") + e.what());
    }
}
