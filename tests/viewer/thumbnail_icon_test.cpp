// artvane-thumbnailer's own icon path against the picture code it stands in for: the same
// pixels decoded, the same sizes, and scaled pixels within a bound; what it does not read it
// leaves to the picture code rather than guessing.

#include "platform/icons/extract_icon.h"
#include "platform/pictures/icon.h"
#include "tests/fixtures/icon_fixtures.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_data.h"
#include "viewer/thumbnail_command.h"
#include "viewer/thumbnail_command_common.h"
#include "viewer/thumbnail_icon.h"

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Random {
    std::uint32_t state = 12345;
    std::uint32_t Next()
    {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
};

QImage AsQImage(const IconPixels& p)
{
    QImage image(p.width, p.height, QImage::Format_ARGB32);
    for (int y = 0; y < p.height; ++y)
        std::copy_n(p.argb.data() + std::size_t(y) * std::size_t(p.width), p.width,
            reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}

// The largest difference of a channel between two images of one size, premultiplied: what
// shows, not the colour under a nearly transparent pixel.
int MaxDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = pa.pixel(x, y);
            const QRgb q = pb.pixel(x, y);
            worst = std::max({ worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    }
    return worst;
}

// An icon DIB of random colours, bits and mask; 32-bit ones with random alpha, or with none
// (then the mask counts).
Bytes RandomDib(Random& rnd, int w, int h, int bits, bool alpha)
{
    Bytes dib = icon_fixtures::Dib(w, h, bits).data;
    const std::size_t xorAt = 40 + (bits <= 8 ? 4u << bits : 0u);
    const std::size_t xorEnd = xorAt + std::size_t((w * bits + 31) / 32 * 4) * std::size_t(h);
    for (std::size_t i = 40; i < dib.size(); ++i) {
        const bool noAlpha
            = bits == 32 && !alpha && i >= xorAt && i < xorEnd && (i - xorAt) % 4 == 3;
        dib[i] = noAlpha ? 0 : std::uint8_t(rnd.Next());
    }
    return dib;
}

Bytes PngOf(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray& data = buffer.data();
    return Bytes(data.begin(), data.end());
}

QImage PictureCodeImage(const Bytes& data)
{
    TIcon icon;
    icon.LoadFromResourceImage(data, "test");
    return icon.Image().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(ThumbnailIcon, DecodesImagesAsThePictureCodeDoes)
{
    Random rnd;
    QImage rgba(23, 17, QImage::Format_ARGB32);
    QImage rgb(9, 31, QImage::Format_RGB32);
    for (QImage* image : { &rgba, &rgb })
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x)
                image->setPixel(x, y, rnd.Next() | (image == &rgb ? 0xFF000000u : 0u));
    std::vector<std::pair<std::string, Bytes>> cases = {
        { "PNG RGBA", PngOf(rgba) },
        { "PNG RGB", PngOf(rgb.convertToFormat(QImage::Format_RGB888)) },
    };
    for (int bits : { 1, 4, 8, 24, 32 })
        for (int w : { 1, 7, 32, 33 })
            cases.push_back({ std::to_string(bits) + " bits, " + std::to_string(w) + " wide",
                RandomDib(rnd, w, w == 1 ? 3 : 19, bits, false) });
    cases.push_back({ "32 bits with alpha", RandomDib(rnd, 48, 48, 32, true) });
    for (const auto& [name, data] : cases) {
        const auto fast = DecodeIconImage(data);
        ASSERT_TRUE(fast) << name;
        EXPECT_EQ(AsQImage(*fast), PictureCodeImage(data)) << name;
    }
}

TEST(ThumbnailIcon, LeavesWhatItDoesNotReadToThePictureCode)
{
    Random rnd;
    const Bytes dib = RandomDib(rnd, 16, 16, 4, false);
    const auto edited = [&](const Bytes& from, std::size_t at, std::uint8_t v) {
        Bytes b = from;
        b[at] = v;
        return b;
    };
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(0x80);
    QImage indexed = grey.convertToFormat(QImage::Format_Indexed8);
    const Bytes png = PngOf(QImage(8, 8, QImage::Format_ARGB32));
    const std::pair<const char*, Bytes> cases[] = {
        { "cut short", Bytes(dib.begin(), dib.end() - 40) }, // the mask is not all there
        { "RLE", edited(dib, 16, 2) },
        { "16 bits", edited(dib, 14, 16) },
        { "a V5 header", edited(dib, 0, 124) },
        { "a checksum wrong", edited(png, 29, std::uint8_t(png[29] ^ 1)) },
        { "a PNG cut short", Bytes(png.begin(), png.end() - 12) },
        { "grey PNG", PngOf(grey) },
        { "palette PNG", PngOf(indexed) },
        { "nothing", {} },
    };
    for (const auto& [name, data] : cases)
        EXPECT_FALSE(DecodeIconImage(data)) << name;
    // A damaged image the picture code refuses is left to it to name.
    EXPECT_THROW(PictureCodeImage(cases[0].second), EInvalidGraphic);
}

TEST(ThumbnailIcon, ScalesAsThePictureCodeDoes)
{
    Random rnd;
    // Growing repeats pixels exactly as the picture code; shrinking filters or averages them,
    // the same to a few steps of rounding in a channel (at most 3 in 256 on random pixels).
    struct Case {
        int from, to, bound;
    };
    const Case cases[] = { { 32, 128, 0 }, { 48, 128, 0 }, { 16, 20, 0 }, { 48, 256, 0 },
        { 256, 128, 3 }, { 256, 200, 3 }, { 32, 20, 3 }, { 48, 30, 3 }, { 256, 48, 3 },
        { 256, 32, 3 }, { 64, 7, 3 } };
    for (const auto& c : cases) {
        IconPixels image { c.from, c.from, {} };
        for (int i = 0; i < c.from * c.from; ++i) {
            // Runs of alike pixels, as pictures have, with every kind of alpha among them.
            const std::uint32_t a
                = std::array<std::uint32_t, 4> { 0, 255, 255, rnd.Next() & 0xFF }[i % 7 % 4];
            image.argb.push_back(a == 0 ? 0 : (a << 24) | (rnd.Next() & 0xFFFFFF));
        }
        const QImage source = AsQImage(image);
        const bool smaller = c.to < c.from;
        const QImage expected = source.scaled(c.to, c.to, Qt::IgnoreAspectRatio,
            smaller ? Qt::SmoothTransformation : Qt::FastTransformation);
        EXPECT_LE(MaxDifference(AsQImage(ScaleIconPixels(image, c.to, c.to)), expected), c.bound)
            << c.from << " to " << c.to;
    }
}

// Every icon file and module the project holds, at the sizes services ask for: the thumbnail
// the icon path makes against the one the thumbnail command makes.
TEST(ThumbnailIcon, ThumbnailsOfIconFilesAndModulesMatchTheCommands)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    std::vector<std::filesystem::path> files;
    const auto source = TestDataDir().parent_path().parent_path();
    for (const char* folder : { "tests/data/ico", "fuzz/corpus/ico", "fuzz/corpus/icofile",
             "fuzz/corpus/ne", "fuzz/corpus/pe", "examples/clipart" })
        for (const auto& entry : std::filesystem::directory_iterator(source / folder))
            if (entry.path().extension() != ".wmf" && entry.path().extension() != ".bmp")
                files.push_back(entry.path());
    ASSERT_GE(files.size(), 10u);
    int made = 0;
    int modules = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
        drives.Write('T', "ICON.BIN", std::string(bytes.begin(), bytes.end()));
        binary::Source src(bytes);
        const auto image = ReadLargestIconImage(src);
        if (!image)
            continue;
        modules += DetectIconFileKind(src) != IconFileKind::IconFile;
        for (int side : { 16, 32, 48, 100, 128, 256 }) {
            const auto [w, h] = FitThumbnail(image->width, image->height, side, true);
            const QImage fast = AsQImage(ScaleIconPixels(*image, w, h));
            const QImage slow = MakeThumbnail("T:\\ICON.BIN", side);
            EXPECT_LE(MaxDifference(fast, slow), 2) << file << " at " << side;
            ++made;
        }
    }
    EXPECT_GE(made, 10 * 6) << "the icon path read too few of the files";
    EXPECT_GE(modules, 3) << "the icon path read too few modules";
}
