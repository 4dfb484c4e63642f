// ZIP and 7z archives of any content, read as a drive would read them: the tree from the
// headers, every member read (at most what it claims). Damage is an ImageError, never a
// crash, a hang or a huge allocation.

#include "fuzz/image_walk.h"
#include "platform/images/disk_image.h"
#include "platform/images/image_bytes.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "velmora-fuzzarchive-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    // Named .zip either way: the reader tells ZIP from 7z by their signatures.
    const fs::path file = folder / "fuzz.zip";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        auto image = OpenArchiveImage(file);
        std::size_t budget = 500;
        FuzzWalkImage(*image, image->RootId(), 0, budget);
    } catch (const ImageError&) {
    }
    return 0;
}
