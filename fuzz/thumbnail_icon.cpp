// libFuzzer harness of artvane-thumbnailer's own icon path: an icon file, an NE or PE module,
// or one icon image (a DIB or a PNG), read without Qt. Whatever it reads the picture code must read
// too, to the same pixels; then it is scaled to a size from the input and written as a PNG.
#include "viewer/thumbnail_icon.h"

#include "platform/icons/extract_icon.h"
#include "platform/pictures/icon.h"
#include "viewer/thumbnail_command_common.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    IconSource source(bytes);
    std::optional<IconPixels> image;
    std::vector<std::uint8_t> chosen;
    if (DetectIconFileKind(source) != IconFileKind::Unknown) {
        image = ReadLargestIconImage(source);
        const auto largest = ReadIconImage(source, 0, nullptr, IconImagePick::Largest);
        // Both readers choose the same image.
        if (image && !largest)
            std::abort();
        if (largest)
            chosen = *largest;
    } else {
        image = DecodeIconImage(bytes);
        chosen.assign(bytes.begin(), bytes.end());
    }
    if (!image)
        return 0;
    if (image->width < 1 || image->height < 1
        || image->argb.size() != std::size_t(image->width) * std::size_t(image->height))
        std::abort();
    TIcon icon;
    try {
        icon.LoadFromResourceImage(chosen, "fuzz");
    } catch (const EInvalidGraphic&) {
        std::abort(); // the icon path drew what the picture code refuses
    }
    const QImage expected = icon.Image().convertToFormat(QImage::Format_ARGB32);
    if (expected.width() != image->width || expected.height() != image->height)
        std::abort();
    for (int y = 0; y < image->height; ++y)
        if (std::memcmp(expected.constScanLine(y),
                image->argb.data() + std::size_t(y) * std::size_t(image->width),
                std::size_t(image->width) * 4)
            != 0)
            std::abort();
    const int side = 1 + int(size % 300);
    const auto [w, h] = FitThumbnail(image->width, image->height, side, true);
    const IconPixels scaled = ScaleIconPixels(*image, w, h);
    if (scaled.width != w || scaled.height != h
        || EncodeIconPixels(scaled, kThumbnailPngLevel).size() < 8)
        std::abort();
    return 0;
}
