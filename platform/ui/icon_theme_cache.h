#pragma once
// The icon cache of one icon theme folder (icon-theme.cache, as gtk-update-icon-cache writes
// it): the icon names the folder holds and the subfolders the cache covers. Read to learn
// that a theme has no icon of a name without reading the theme's index.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct IconThemeCache {
    std::vector<std::string> directories;
    std::vector<std::string> names;
};

// The cache in `bytes`; nothing when they are not a cache of a version this reads, or are
// damaged (an offset or count outside the data, a name without its end, a cycle).
std::optional<IconThemeCache> ParseIconThemeCache(std::string_view bytes);

// The cache file at `path`; nothing when it cannot be read or is not a good cache.
std::optional<IconThemeCache> ReadIconThemeCache(const std::string& path);
