#pragma once
// The INI-file component: a file name and string reads and writes through the profile calls.

#include "platform/profile/profile.h"

#include <cstddef>
#include <string>

// The component passed section and key names cut to this many characters.
inline constexpr std::size_t kIniNameChars = 127;

class TIniFile {
public:
    explicit TIniFile(std::string fileName);
    const std::string& FileName() const { return fileName_; }
    // Values of at most 255 characters, as the component's buffer allowed.
    std::string ReadString(
        const std::string& section, const std::string& key, const std::string& defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    // Throws EInOutError when the file cannot be written or refuses the names or the value.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Many writes in one read and one write of the file, with the component's name cut.
    ProfileEditor Editor() const { return ProfileEditor(fileName_, kIniNameChars); }

private:
    std::string fileName_;
};
