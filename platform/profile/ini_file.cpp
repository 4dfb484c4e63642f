/*
 * Reads and writes the settings of one INI file by passing its stored name to the profile calls.
 * Booleans are parsed from the string read, and a failed write becomes an exception.
 */
#include "platform/profile/ini_file.h"

#include "platform/dos/dos_file.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"

#include <cerrno>
#include <cstdlib>

namespace {
// The component read values through a 256-byte buffer: 255 characters and the NUL.
constexpr std::size_t kIniValueBuffer = kMaxString + 1;
} // namespace

TIniFile::TIniFile(std::string fileName)
    : fileName_(std::move(fileName))
{
}

std::string TIniFile::ReadString(
    const std::string& section, const std::string& key, const std::string& defaultValue) const
{
    return GetPrivateProfileString(section, key, defaultValue, kIniValueBuffer, fileName_);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    // The empty default makes a missing key and an empty value alike fall back to defaultValue.
    const std::string text = ReadString(section, key, "");
    if (text.empty())
        return defaultValue;
    // An integer, nonzero meaning true; anything else keeps the default.
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number in range: "12" is true and "0" false, while "yes", "1x" or
    // an overflow, seen through errno, keeps the default.
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return defaultValue;
    return n != 0;
}

void TIniFile::WriteString(
    const std::string& section, const std::string& key, const std::string& value)
{
    if (!WritePrivateProfileString(
            CutChars(section, kIniNameChars), CutChars(key, kIniNameChars), value, fileName_))
        throw EInOutError("Unable to write to " + ProfilePath(fileName_), 5);
}
