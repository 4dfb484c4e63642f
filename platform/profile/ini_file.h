#pragma once
// The INI-file component: a file name and string reads and writes through the profile calls.

#include <string>

class TIniFile {
public:
    explicit TIniFile(std::string fileName);
    const std::string& FileName() const { return fileName_; }
    // Values of at most 255 characters, as the component's buffer allowed.
    std::string ReadString(
        const std::string& section, const std::string& key, const std::string& defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    // Throws EInOutError when the file cannot be written.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string fileName_;
};
