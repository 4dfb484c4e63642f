// Icon theme caches of any content: reading one must not crash, read past the end, hang or
// allocate without bound. What it reads is bounded by the data: each name has an icon record
// (12 bytes) of its own, each folder a 4-byte entry.

#include "platform/ui/icon_theme_cache.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto cache
        = ParseIconThemeCache(std::string_view(reinterpret_cast<const char*>(data), size));
    if (cache && (cache->names.size() > size / 12 || cache->directories.size() > size / 4))
        std::abort();
    return 0;
}
