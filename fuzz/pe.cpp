// PE32 and PE32+ modules through the icon extractor: the resource tree, groups and images.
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
    for (int i = 0; i < result.count && i < 512; ++i)
        (void)ReadIconImage(source, i);
    // One past the last icon is never delivered.
    if (ReadIconImage(source, result.count))
        std::abort();
    return 0;
}
