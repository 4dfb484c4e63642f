/*
 * Turns a QImage into the bytes of a PNG file, either in true colour or as indices into a palette.
 * Both encoders first bring the image to 32-bit pixels, then hand the Qt-free writer a callback
 * that it runs for each row, top down, while compressing. EncodeFlatPng tries to index the colours
 * first and falls back to EncodePng when there are too many. The writer's PngWriteError leaves
 * here as EInvalidGraphic.
 */
#include "platform/pictures/png_format.h"

#include "platform/graphics/graphic.h"

#include <array>
#include <bit>
#include <cstring>
#include <optional>

std::vector<std::uint8_t> EncodePng(const QImage& image, int level, PngFilter filter)
{
    try {
        if (image.isNull())
            throw PngWriteError("the image is empty");
        const bool alpha = image.hasAlphaChannel();
        // PNG stores colours not multiplied by alpha, so premultiplied images must be converted
        // too.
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
                        // Alpha moves from the top byte to the bottom: 0x80112233 becomes
                        // 0x11223380, stored as 11 22 33 80.
                        std::uint32_t rgba = (in[x] << 8) | (in[x] >> 24);
                        if constexpr (std::endian::native == std::endian::little)
                            rgba = __builtin_bswap32(rgba);
                        // Unfiltered rows start one byte into the writer's buffer, so `out` may
                        // not be aligned for a word store.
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

namespace {

// The image's colours when it has at most 256, each pixel's index into them beside; none for
// more. Runs of one colour, most of a flat picture, cost one comparison a pixel.
struct png_Indexed {
    // In order of first appearance, so a colour's position is its index.
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> indices;
};

std::optional<png_Indexed> png_IndexColours(const QImage& src)
{
    constexpr std::size_t kSlots = 1024; // four times the most colours: few collisions
    std::array<std::uint32_t, kSlots> keys {};
    // -1 marks a free slot; `keys` cannot, since 0 is itself a possible colour. Indices up to 255
    // and -1 both need to fit, hence 16 bits.
    std::array<std::int16_t, kSlots> slotIndex;
    slotIndex.fill(-1);
    png_Indexed out;
    out.indices.resize(std::size_t(src.width()) * std::size_t(src.height()));
    std::uint8_t* index = out.indices.data();
    std::uint32_t last = 0;
    std::uint8_t lastIndex = 0;
    // Until a pixel has been seen, `last` is no real colour: a first pixel of 0 would otherwise
    // match it and never enter the palette.
    bool any = false;
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0, w = src.width(); x < w; ++x) {
            const std::uint32_t c = in[x];
            if (any && c == last) {
                *index++ = lastIndex;
                continue;
            }
            // The product wraps at 32 bits and its top ten bits give a slot from 0 to 1023; colour
            // 1 lands in slot 632.
            std::size_t slot = (c * 0x9E3779B1u) >> 22;
            // Ends because at most 256 of the 1024 slots are ever taken.
            while (slotIndex[slot] >= 0 && keys[slot] != c)
                slot = (slot + 1) % kSlots;
            if (slotIndex[slot] < 0) {
                // Reached only for a new colour, so exactly 256 pass and the 257th gives up.
                if (out.palette.size() == 256)
                    return std::nullopt;
                keys[slot] = c;
                slotIndex[slot] = std::int16_t(out.palette.size());
                out.palette.push_back(c);
            }
            last = c;
            lastIndex = std::uint8_t(slotIndex[slot]);
            any = true;
            *index++ = lastIndex;
        }
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> EncodeFlatPng(const QImage& image, int level)
{
    if (image.isNull())
        return EncodePng(image, level); // says why
    const QImage src = image.convertToFormat(
        image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const auto indexed = png_IndexColours(src);
    if (!indexed)
        return EncodePng(src, level, PngFilter::None);
    const std::size_t width = std::size_t(src.width());
    try {
        return EncodePngIndexed(
            src.width(), src.height(), indexed->palette,
            [&](int y, std::uint8_t* out) {
                // Indices are packed without row padding: at width 5, row 2 starts at 10.
                std::memcpy(out, indexed->indices.data() + std::size_t(y) * width, width);
            },
            level);
    } catch (const PngWriteError& e) {
        throw EInvalidGraphic(std::string("the PNG image cannot be made: ") + e.what());
    }
}
