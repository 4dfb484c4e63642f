#pragma once
// The folder of the sample files under tests/data. CTest passes it in VELMORA_TEST_DATA; a
// suite started by hand finds it beside the sources. A test that cannot find its data fails
// rather than skipping: a silent skip hides a broken checkout.

#include <filesystem>

// tests/data itself; throws when it does not exist.
std::filesystem::path TestDataDir();
// A file or folder below tests/data; throws when it does not exist.
std::filesystem::path TestDataPath(const std::filesystem::path& relative);
