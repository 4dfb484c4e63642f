// .ICO files through the icon extractor: one icon, the entry for the system icon size.
#include "fuzz/icon_group_check.h"
#include "platform/icons/extract_icon.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IconSource source(std::span(data, size));
    const IconCountResult result = CountIcons(source);
    if (result.kind != IconFileKind::IconFile)
        return 0;
    const auto image = ReadIconImage(source, 0);
    // Counting and extracting agree: an icon file has an icon exactly when an image is had.
    if (result.count > 1 || (result.count == 1) != image.has_value() || ReadIconImage(source, 1))
        std::abort();
    // So is the largest image, which a thumbnail shows.
    if (ReadIconImage(source, 0, nullptr, IconImagePick::Largest).has_value() != image.has_value())
        std::abort();
    CheckIconGroupFile(source, 0, image.has_value(), false);
    return 0;
}
