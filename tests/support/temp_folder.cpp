/*
 * Creates a uniquely named folder on construction and deletes it on destruction, ignoring file
 * system errors there.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view tag)
{
    std::string pattern
        = (fs::temp_directory_path() / ("velmora-" + std::string(tag) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    // mkdtemp has replaced the X's in place, so pattern now holds the real name.
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    // A destructor must not throw, so errors are collected and ignored.
    std::error_code ec;
    // Tests make read-only files and folders; give write access back so removal succeeds.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}
