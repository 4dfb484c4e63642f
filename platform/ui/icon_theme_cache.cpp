/*
 * Turns the bytes of an icon cache into folder names and icon names, giving up on the whole at the
 * first field that does not fit. The file reader loads the bytes into memory and hands them to the
 * parser, which reads through a bounds-checked view. Two header offsets lead to the folder list
 * and to a hash table, whose buckets each start a linked chain of icon records. Names are copied
 * out, so the result outlives the bytes.
 */
#include "platform/ui/icon_theme_cache.h"

#include <cstdint>
#include <fstream>
#include <unordered_set>

namespace {

// The caches of whole desktop themes are a few megabytes; past this one is not read at all.
constexpr std::uint64_t kMaxCacheBytes = 64ull << 20;
// Marks an empty bucket as well as the end of a chain.
constexpr std::uint32_t kNoIcon = 0xFFFFFFFF;

// Big-endian fields at offsets checked against the data's end.
class itcache_Data {
public:
    explicit itcache_Data(std::string_view bytes)
        : bytes_(bytes)
    {
    }

    bool U16(std::uint64_t at, std::uint32_t& out) const
    {
        if (at + 2 > bytes_.size())
            return false;
        out = std::uint32_t(Byte(at)) << 8 | Byte(at + 1);
        return true;
    }

    bool U32(std::uint64_t at, std::uint32_t& out) const
    {
        // The sum is 64-bit: in 32 bits an offset of 0xFFFFFFFF plus 4 would wrap to 3 and pass.
        if (at + 4 > bytes_.size())
            return false;
        out = std::uint32_t(Byte(at)) << 24 | std::uint32_t(Byte(at + 1)) << 16
            | std::uint32_t(Byte(at + 2)) << 8 | Byte(at + 3);
        return true;
    }

    // A NUL-ended string starting at `at`.
    bool String(std::uint64_t at, std::string& out) const
    {
        if (at >= bytes_.size())
            return false;
        const std::size_t end = bytes_.find('\0', std::size_t(at));
        if (end == std::string_view::npos)
            return false;
        out.assign(bytes_.substr(std::size_t(at), end - std::size_t(at)));
        return true;
    }

    std::size_t Size() const { return bytes_.size(); }

private:
    // Unchecked, so callers test the range first; the cast keeps a byte such as 0xFF from turning
    // negative where char is signed.
    std::uint8_t Byte(std::uint64_t at) const { return std::uint8_t(bytes_[std::size_t(at)]); }
    std::string_view bytes_;
};

}

std::optional<IconThemeCache> ParseIconThemeCache(std::string_view bytes)
{
    const itcache_Data data(bytes);
    std::uint32_t major = 0, hashOffset = 0, dirOffset = 0;
    if (!data.U16(0, major) || major != 1 || !data.U32(4, hashOffset) || !data.U32(8, dirOffset))
        return std::nullopt;

    IconThemeCache cache;
    std::uint32_t dirCount = 0;
    // Each entry takes 4 bytes, so 400 bytes hold at most 100; a damaged count is refused before
    // it sizes the vector.
    if (!data.U32(dirOffset, dirCount) || dirCount > data.Size() / 4)
        return std::nullopt;
    cache.directories.resize(dirCount);
    for (std::uint32_t i = 0; i < dirCount; ++i) {
        std::uint32_t at = 0;
        if (!data.U32(std::uint64_t(dirOffset) + 4 + 4ull * i, at)
            || !data.String(at, cache.directories[i]))
            return std::nullopt;
    }

    std::uint32_t buckets = 0;
    if (!data.U32(hashOffset, buckets) || buckets > data.Size() / 4)
        return std::nullopt;
    // An icon record is 12 bytes: a chain longer than the data holds records goes round.
    const std::size_t maxIcons = data.Size() / 12;
    // Shared by all buckets, so a record reached from two chains is refused just like a cycle.
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t b = 0; b < buckets; ++b) {
        std::uint32_t icon = kNoIcon;
        if (!data.U32(std::uint64_t(hashOffset) + 4 + 4ull * b, icon))
            return std::nullopt;
        while (icon != kNoIcon) {
            if (!seen.insert(icon).second || seen.size() > maxIcons)
                return std::nullopt;
            std::uint32_t next = 0, nameAt = 0;
            std::string name;
            if (!data.U32(icon, next) || !data.U32(std::uint64_t(icon) + 4, nameAt)
                || !data.String(nameAt, name))
                return std::nullopt;
            cache.names.push_back(std::move(name));
            icon = next;
        }
    }
    return cache;
}

std::optional<IconThemeCache> ReadIconThemeCache(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    // The stream was opened at its end, so this position is the size; -1 means failure.
    const std::streamoff size = in.tellg();
    if (size < 0 || std::uint64_t(size) > kMaxCacheBytes)
        return std::nullopt;
    std::string bytes(std::size_t(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        return std::nullopt;
    return ParseIconThemeCache(bytes);
}
