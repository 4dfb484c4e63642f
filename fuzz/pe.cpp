// PE32 and PE32+ modules through the icon extractor: the resource tree, groups and images.
#include "fuzz/icon_group_check.h"
#include "platform/icons/extract_icon.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IconSource source(std::span(data, size));
    if (DetectIconFileKind(source) != IconFileKind::PortableExecutable)
        return 0;
    const IconCountResult result = CountIcons(source);
    // A problem means nothing was counted.
    if (result.count < 0 || (result.count > 0 && !result.problem.empty()))
        std::abort();
    for (int i = 0; i < result.count && i < 512; ++i) {
        const auto image = ReadIconImage(source, i);
        // The largest image of a group is had exactly when the one for the icon size is.
        if (ReadIconImage(source, i, nullptr, IconImagePick::Largest).has_value()
            != image.has_value())
            std::abort();
        CheckIconGroupFile(source, i, image.has_value(), true);
    }
    // One past the last icon is never delivered.
    if (ReadIconImage(source, result.count))
        std::abort();
    return 0;
}
