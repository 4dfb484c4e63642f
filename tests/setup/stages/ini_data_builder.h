#pragma once
// ini.dat pieces as the disk-preparing tool writes them.

#include <string>

namespace install_test {

// A string: its length twice, then its bytes.
inline std::string Str(const std::string& s)
{
    return std::string(2, static_cast<char>(s.size())) + s;
}
// A count: two bytes, little-endian.
inline std::string Count(int n)
{
    return { static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF) };
}

} // namespace install_test
