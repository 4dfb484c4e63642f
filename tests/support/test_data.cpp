/*
 * Resolves sample paths, checking that the folder and then the file exist, so a bad path throws
 * here.
 */
#include "tests/support/test_data.h"

#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

fs::path TestDataDir()
{
    fs::path dir;
    // An empty variable counts as unset; the fallback goes from tests/support/test_data.cpp up to
    // tests, then into data.
    if (const char* env = std::getenv("VELMORA_TEST_DATA"); env && *env)
        dir = env;
    else
        dir = fs::path(__FILE__).parent_path().parent_path() / "data";
    if (!fs::is_directory(dir))
        throw std::runtime_error("test data folder not found: " + dir.string());
    return dir;
}

fs::path TestDataPath(const fs::path& relative)
{
    const fs::path p = TestDataDir() / relative;
    if (!fs::exists(p))
        throw std::runtime_error("test data not found: " + p.string());
    return p;
}
