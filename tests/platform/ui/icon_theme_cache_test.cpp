/*
 * Checks the icon cache parser on bytes from MakeIconCache. One good cache must give back its
 * names and directories, and copies of it, each with one field or byte changed, must be refused.
 * The damage is placed by offsets that follow MakeIconCache's layout, so a change there has to be
 * matched here.
 */
#include "platform/ui/icon_theme_cache.h"
#include "tests/platform/ui/icon_cache_bytes.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const std::string kGood = MakeIconCache({ "16x16/apps", "scalable/places" },
    { { "gvim", { 0 } }, { "folder", { 0, 1 } }, { "openbox", { 1 } } });

TEST(IconThemeCache, ReadsEveryNameAndDirectory)
{
    const auto cache = ParseIconThemeCache(kGood);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->directories, (std::vector<std::string> { "16x16/apps", "scalable/places" }));
    // Names may come in bucket order, so they are sorted before comparing.
    std::vector<std::string> names = cache->names;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "folder", "gvim", "openbox" }));
}

TEST(IconThemeCache, EmptyCacheHasNoNames)
{
    const auto cache = ParseIconThemeCache(MakeIconCache({}, {}));
    ASSERT_TRUE(cache);
    EXPECT_TRUE(cache->names.empty());
    EXPECT_TRUE(cache->directories.empty());
}

// Takes the bytes by value, so kGood stays whole for the other cases.
std::string With32(std::string bytes, std::size_t at, std::uint32_t v)
{
    PutBe32(bytes, at, v);
    return bytes;
}

TEST(IconThemeCache, DamagedCachesAreRefused)
{
    const std::uint32_t hash = 12; // where MakeIconCache puts the buckets
    // The first record follows the bucket count and three heads: 12 + 4 + 12 = 28.
    const std::uint32_t firstIcon = hash + 4 + 4 * 3;
    // Some values only just fail: a record at size - 2 starts inside the data but has no room for
    // its 12 bytes, and 0x40000000 buckets of 4 bytes come to 2^32, which is 0 in 32 bits.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "header cut short", kGood.substr(0, 10) },
        { "version 2",
            [] {
                std::string b = kGood;
                PutBe16(b, 0, 2);
                return b;
            }() },
        { "hash past the end", With32(kGood, 4, std::uint32_t(kGood.size())) },
        { "directory list past the end", With32(kGood, 8, 0xFFFFFFF0) },
        { "bucket count beyond the data", With32(kGood, hash, 0x40000000) },
        { "icon record past the end", With32(kGood, hash + 4, std::uint32_t(kGood.size() - 2)) },
        { "icon chained to itself", With32(kGood, firstIcon, firstIcon) },
        { "name without its end",
            [] {
                std::string b = kGood;
                // Directory names are appended last, so the final byte is that NUL.
                b.back() = 'x'; // the last directory name loses its NUL
                return b;
            }() },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ParseIconThemeCache(c.bytes)) << c.what;
}

TEST(IconThemeCache, MissingFileReadsAsNothing)
{
    EXPECT_FALSE(ReadIconThemeCache("/nonexistent/icon-theme.cache"));
}

}
