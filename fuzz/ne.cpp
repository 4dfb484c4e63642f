// NE modules (.EXE, .DLL, .ICL) through the icon extractor: counting, then every icon.
#include "fuzz/icon_group_check.h"
#include "platform/icons/extract_icon.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IconSource source(std::span(data, size));
    if (DetectIconFileKind(source) != IconFileKind::NewExecutable)
        return 0;
    const IconCountResult result = CountIcons(source);
    // A resource takes at least one byte of its own, so no more icons than the file has bytes.
    if (result.count < 0 || std::uint64_t(result.count) > size)
        std::abort();
    for (int i = 0; i < result.count && i < 512; ++i) {
        const auto image = ReadIconImage(source, i);
        if (image && image->size() > size)
            std::abort();
        // The largest image of a group is had exactly when the one for the icon size is.
        const auto largest = ReadIconImage(source, i, nullptr, IconImagePick::Largest);
        if (largest.has_value() != image.has_value() || (largest && largest->size() > size))
            std::abort();
        CheckIconGroupFile(source, i, image.has_value(), true);
    }
    return 0;
}
