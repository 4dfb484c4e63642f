/*
 * Builds a readable key from a name: a slug of lower-case letters, digits and single dashes, then
 * eight hex digits hashed from the whole name, ignoring ASCII case.
 */
#include "platform/text/name_key.h"

#include "platform/text/text.h"

#include <cstdint>

std::string NameKey(const std::string& name)
{
    constexpr std::size_t kMaxSlug = 40;
    std::string slug;
    for (const char c : LowerAscii(name)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            // Only the slug is cut; the hash still covers the rest.
            if (slug.size() >= kMaxSlug)
                break;
            slug += c;
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
    }
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    std::uint32_t h = 2166136261u;
    for (const unsigned char c : UpperAscii(name)) {
        h ^= c;
        h *= 16777619u;
    }
    static const char hex[] = "0123456789abcdef";
    std::string key = (slug.empty() ? "x" : slug) + "-";
    for (int shift = 28; shift >= 0; shift -= 4)
        key += hex[(h >> shift) & 15];
    return key;
}
