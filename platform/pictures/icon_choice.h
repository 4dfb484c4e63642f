#pragma once
// Which image of a multi-image icon is shown: the one for the system icon size (32 x 32),
// else the nearest size; among equal sizes the richest colour depth.

#include <cstdlib>
#include <span>

struct IconCandidate {
    int width = 0; // 0 in a directory entry means 256
    int height = 0;
    int bitCount = 0; // bits per pixel (from the entry, or from the image header)
};

// Index of the chosen candidate, -1 for an empty list.
inline int ChooseIconImage(
    std::span<const IconCandidate> candidates, int wantW = 32, int wantH = 32)
{
    int best = -1;
    long bestDistance = 0;
    int bestBits = 0;
    for (int i = 0; i < int(candidates.size()); ++i) {
        const auto& c = candidates[std::size_t(i)];
        const int w = c.width == 0 ? 256 : c.width;
        const int h = c.height == 0 ? 256 : c.height;
        const long distance = std::labs(long(w) - wantW) + std::labs(long(h) - wantH);
        if (best < 0 || distance < bestDistance
            || (distance == bestDistance && c.bitCount > bestBits)) {
            best = i;
            bestDistance = distance;
            bestBits = c.bitCount;
        }
    }
    return best;
}

// Which image of an icon the caller wants: the one for the system icon size, as the window
// shows it, or the largest (by area, then colour depth), as a thumbnail or an export wants.
enum class IconImagePick { SystemSize, Largest };

// Index of the largest candidate, -1 for an empty list.
inline int ChooseLargestIconImage(std::span<const IconCandidate> candidates)
{
    int best = -1;
    long bestArea = 0;
    int bestBits = 0;
    for (int i = 0; i < int(candidates.size()); ++i) {
        const auto& c = candidates[std::size_t(i)];
        const long area = long(c.width == 0 ? 256 : c.width) * (c.height == 0 ? 256 : c.height);
        if (best < 0 || area > bestArea || (area == bestArea && c.bitCount > bestBits)) {
            best = i;
            bestArea = area;
            bestBits = c.bitCount;
        }
    }
    return best;
}
