#pragma once
// What a drive does with an image, for the image harnesses: every folder listed down to a
// depth, every file read (its first megabyte), within a budget of entries. Damage is an
// ImageError, which ends that folder or that file only.

#include "platform/images/disk_image.h"

#include <cstddef>
#include <cstdint>

inline void FuzzWalkImage(DiskImage& image, std::uint64_t folder, int depth, std::size_t& budget)
{
    if (depth > 70 || budget == 0)
        return;
    try {
        for (const ImageEntry& e : image.List(folder)) {
            if (budget == 0)
                return;
            --budget;
            if (e.isDirectory) {
                FuzzWalkImage(image, e.id, depth + 1, budget);
                continue;
            }
            try {
                auto file = image.Open(e);
                std::byte buffer[4096];
                for (std::uint64_t at = 0; at < file->Size() && at < (1u << 20);
                     at += sizeof buffer)
                    if (file->ReadAt(at, buffer) == 0)
                        break;
            } catch (const ImageError&) {
            }
        }
    } catch (const ImageError&) {
    }
}
