/*
 * Checks the key made from a name: a lower-case slug, a dash and eight hash digits. Names already
 * stored are compared with their whole key, while awkward names are checked for shape only.
 */
#include "platform/text/name_key.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// Journals and menu entries already on disk carry these names: the rule must not drift.
TEST(NameKey, KeysOfNamesStoredBefore)
{
    const struct {
        std::string name;
        std::string key;
    } cases[] = {
        { "Velmora Demo", "velmora-demo-d3edbd04" },
        { "VELMORA DEMO", "velmora-demo-d3edbd04" }, // case-blind
        { "C:\\VELDEMO", "c-veldemo-35c8db5c" },
        { "Velmora Demo Help", "velmora-demo-help-63e9528f" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameKey(c.name), c.key) << c.name;
}

TEST(NameKey, OnlyLettersDigitsAndOneDashReachTheName)
{
    for (const std::string& name : { std::string("../../etc/passwd"), std::string("a/b\\c:d"),
             std::string("\xC3\xA9t\xC3\xA9"), std::string(""), std::string("%%%"),
             std::string(100, 'z') + "tail" }) {
        const std::string key = NameKey(name);
        // The dash and the hash take the last 9 characters, so a length of at least 10 proves that
        // the slug is not empty.
        ASSERT_GE(key.size(), 10u) << name;
        const std::string slug = key.substr(0, key.size() - 9);
        EXPECT_EQ(key[key.size() - 9], '-');
        EXPECT_LE(slug.size(), 40u) << name;
        EXPECT_EQ(
            slug.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos)
            << name;
        EXPECT_NE(slug.front(), '-') << name;
        EXPECT_NE(slug.back(), '-') << name;
    }
    // A name without a usable character still gets a slug, the single letter x, so the key does
    // not start with a dash.
    EXPECT_EQ(NameKey("%%%").substr(0, 2), "x-");
    EXPECT_NE(NameKey("a b"), NameKey("a-b")); // the hash tells apart what the slug joins
}
}
