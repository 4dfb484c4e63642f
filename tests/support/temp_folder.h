#pragma once
// A temporary folder for one test, under the system's temporary directory, removed with
// everything in it when the test ends.

#include <filesystem>
#include <string_view>

class TempFolder {
public:
    // `tag` becomes part of the folder's name, so a folder left by a crash can be traced.
    explicit TempFolder(std::string_view tag = "test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const
    {
        return path_ / relative;
    }

private:
    std::filesystem::path path_;
};
