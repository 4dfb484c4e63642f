/*
 * Builds a whole icon cache in memory, so tests can parse it or damage chosen bytes. MakeIconCache
 * appends each block at the end of one string, then writes the block's offset into the field that
 * points to it. The Put functions overwrite bytes and never grow the string, so room must be
 * appended first.
 */
#pragma once
// Writes icon theme caches (icon-theme.cache) the way gtk-update-icon-cache lays them out:
// big-endian header, hash buckets by the GTK icon-name hash, icon records, image lists.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct CacheIcon {
    std::string name;
    std::vector<std::uint16_t> dirs; // indexes into the cache's directories
};

inline void PutBe16(std::string& out, std::size_t at, std::uint32_t v)
{
    out[at] = char(v >> 8);
    out[at + 1] = char(v);
}

inline void PutBe32(std::string& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char(v >> (24 - 8 * i));
}

// Each step is h * 31 + c, wrapping at 32 bits: "ab" gives 97 * 31 + 98 = 3105. Bytes from 0x80 up
// count as negative whether or not the platform's char is signed.
inline std::uint32_t IconNameHash(const std::string& name)
{
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = std::uint32_t(std::int32_t(static_cast<signed char>(name[i])));
        h = i == 0 ? c : (h << 5) - h + c;
    }
    return h;
}

inline std::string MakeIconCache(
    const std::vector<std::string>& dirs, const std::vector<CacheIcon>& icons)
{
    std::string out(12, '\0');
    const auto append = [&out](std::size_t bytes) {
        const std::size_t at = out.size();
        out.resize(at + bytes, '\0');
        return at;
    };
    const auto appendString = [&out](const std::string& s) {
        const std::size_t at = out.size();
        out += s;
        out += '\0';
        return at;
    };
    PutBe16(out, 0, 1);
    PutBe16(out, 2, 0);
    // At least one bucket, or the remainder taken below would divide by zero.
    const std::uint32_t buckets = icons.empty() ? 1 : std::uint32_t(icons.size());
    const std::size_t hash = append(4 + 4 * buckets);
    PutBe32(out, 4, std::uint32_t(hash));
    PutBe32(out, hash, buckets);
    // 0xFFFFFFFF marks an empty bucket and the end of a chain.
    std::vector<std::uint32_t> heads(buckets, 0xFFFFFFFF);
    for (const CacheIcon& icon : icons) {
        const std::size_t record = append(12);
        const std::uint32_t bucket = IconNameHash(icon.name) % buckets;
        // The new record points to the bucket's former head and then becomes the head, so a chain
        // runs from the last icon added to the first.
        PutBe32(out, record, heads[bucket]);
        heads[bucket] = std::uint32_t(record);
        const std::size_t name = appendString(icon.name);
        PutBe32(out, record + 4, std::uint32_t(name));
        const std::size_t images = append(4 + 8 * icon.dirs.size());
        PutBe32(out, record + 8, std::uint32_t(images));
        PutBe32(out, images, std::uint32_t(icon.dirs.size()));
        for (std::size_t i = 0; i < icon.dirs.size(); ++i) {
            // Each image entry takes 8 bytes: directory index, flags, and four bytes left zero.
            PutBe16(out, images + 4 + 8 * i, icon.dirs[i]);
            PutBe16(out, images + 6 + 8 * i, 4); // a .png
        }
    }
    // The heads are final only after the last icon is linked.
    for (std::uint32_t b = 0; b < buckets; ++b)
        PutBe32(out, hash + 4 + 4 * b, heads[b]);
    const std::size_t dirList = append(4 + 4 * dirs.size());
    PutBe32(out, 8, std::uint32_t(dirList));
    PutBe32(out, dirList, std::uint32_t(dirs.size()));
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        const std::size_t name = appendString(dirs[i]);
        PutBe32(out, dirList + 4 + 4 * i, std::uint32_t(name));
    }
    return out;
}
