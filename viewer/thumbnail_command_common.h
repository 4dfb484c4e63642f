#pragma once
// What the thumbnail command and artvane-thumbnailer's own icon path (which has no Qt) share:
// the size argument, how a picture is fitted to it, how the PNG is packed.

#include "platform/text/text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

// Services ask for 128 to 1024; a metafile grows to the size asked.
inline constexpr int kMaxThumbnailSide = 4096;

// Thumbnails are a cache the service makes again at will, read at once after a process that
// started for them alone: zlib level 1 packs them a third larger (an icon) to twice as large
// (flat clipart, a few kilobytes) as the default level 6, in a quarter to a half of its time.
inline constexpr int kThumbnailPngLevel = 1;

// SIZE as given on the command line; none unless a whole number from 1 to kMaxThumbnailSide.
inline std::optional<int> ParseThumbnailSide(const std::string& size)
{
    return ParseWholeNumber(size, 1, kMaxThumbnailSide);
}

// `width` x `height` fitted into `maxSide` x `maxSide` keeping its proportions; only
// shrinking unless it `grows`.
inline std::pair<int, int> FitThumbnail(int width, int height, int maxSide, bool grows)
{
    double scale = std::min(double(maxSide) / width, double(maxSide) / height);
    if (!grows)
        scale = std::min(scale, 1.0);
    const auto side = [&](int n) { return std::clamp(int(std::lround(n * scale)), 1, maxSide); };
    return { side(width), side(height) };
}
