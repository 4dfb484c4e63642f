/*
 * Checks the PNG writer by encoding small made-up pictures, looking at a few raw bytes of the
 * result and loading it back through Qt to compare pixels. EncodePng is held to a full-colour type
 * and to the compression level asked for, EncodeFlatPng to choosing a palette when the colours are
 * few enough. One helper supplies a picture with many colours and mixed alpha, the other finds the
 * level class in the compressed data.
 */
#include "platform/graphics/graphic.h"
#include "platform/pictures/png_format.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// FLEVEL of the first IDAT's zlib header: 0 fastest, 1 fast, 2 default, 3 best.
int png_ZlibLevelClass(const std::vector<std::uint8_t>& png)
{
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16
            | std::size_t(png[at + 2]) << 8 | png[at + 3];
        // The zlib stream starts 8 bytes into the chunk, and its second byte holds FLEVEL in the
        // top two bits: 0x9C >> 6 gives 2.
        if (std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8) == "IDAT")
            return png[at + 9] >> 6;
        // Length, type and CRC take 4 bytes each around the data.
        at += 12 + length;
    }
    return -1;
}

QImage png_Picture()
{
    // The first ten columns have alpha 0 but still carry colour, so a writer that drops hidden
    // colour fails the comparison.
    QImage image(97, 61, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 2, y * 4, (x ^ y) & 0xFF, x < 10 ? 0 : 255 - y));
    return image;
}

}

TEST(PngFormat, KeepsEveryPixelAndItsAlpha)
{
    QImage one(1, 1, QImage::Format_ARGB32);
    one.fill(qRgba(1, 2, 3, 4));
    for (const QImage& image : { png_Picture(), png_Picture().convertToFormat(QImage::Format_RGB32),
             one, png_Picture().copy(0, 0, 97, 1) }) {
        for (const PngFilter filter : { PngFilter::Up, PngFilter::None }) {
            const auto png = EncodePng(image, kPngLevel, filter);
            ASSERT_GT(png.size(), 26u);
            // Signature 8, chunk header 8, width and height 8, bit depth 1: the colour type is
            // byte 25.
            EXPECT_EQ(png[25], image.hasAlphaChannel() ? 6 : 2) << "colour type";
            QImage back;
            ASSERT_TRUE(back.loadFromData(png.data(), int(png.size()), "PNG"));
            EXPECT_EQ(back.hasAlphaChannel(), image.hasAlphaChannel());
            EXPECT_EQ(back.convertToFormat(image.format()), image) << int(filter);
        }
    }
    EXPECT_THROW(EncodePng(QImage()), EInvalidGraphic);
}

TEST(PngFormat, WritesAtTheLevelAsked)
{
    const QImage image = png_Picture();
    EXPECT_EQ(png_ZlibLevelClass(EncodePng(image, 1)), 0);
    EXPECT_EQ(png_ZlibLevelClass(EncodePng(image, 4)), 1);
    EXPECT_EQ(png_ZlibLevelClass(EncodePng(image)), 2);
    EXPECT_EQ(png_ZlibLevelClass(EncodePng(image, 9)), 3);
    EXPECT_GE(EncodePng(image, 1).size(), EncodePng(image, 9).size());
}

// Few colours make a palette image, more the full colour one; either way every pixel and its
// alpha come back.
TEST(PngFormat, FlatPicturesArePackedAsPaletteImages)
{
    const auto colours = [](int count, bool alpha) {
        QImage image(40, 30, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int i = (y * image.width() + x) % count;
                // Red and blue together hold i, so each index is its own colour: 255 and 256
                // differ in both. The 1200 pixels are enough to show all 1000 colours of the
                // largest case.
                image.setPixel(
                    x, y, qRgba(i & 0xFF, (i * 7) & 0xFF, i >> 8, alpha ? i % 3 * 100 : 255));
            }
        return image;
    };
    QImage transparent(5, 3, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    const struct {
        QImage image;
        int colourType;
        bool tRNS;
    } cases[] = {
        { colours(3, true), 3, true },
        { colours(256, true), 3, true },
        { colours(257, true), 6, false },
        { colours(200, false), 3, false },
        { colours(1000, false), 2, false },
        { transparent, 3, true },
        { png_Picture(), 6, false },
    };
    for (const auto& c : cases) {
        const auto png = EncodeFlatPng(c.image, 1);
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[25], c.colourType) << c.image.width();
        const std::string bytes(png.begin(), png.end());
        EXPECT_EQ(bytes.find("tRNS") != std::string::npos, c.tRNS);
        QImage back;
        ASSERT_TRUE(back.loadFromData(png.data(), int(png.size()), "PNG"));
        EXPECT_EQ(back.convertToFormat(c.image.format()), c.image) << c.colourType;
    }
    EXPECT_THROW(EncodeFlatPng(QImage(), 1), EInvalidGraphic);
}
