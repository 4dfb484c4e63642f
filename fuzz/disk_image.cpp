// FAT and ISO 9660 images of any content, read as a drive would read them: every folder
// listed (a way down that loops is cut by depth), every file read. Damage is an ImageError,
// never a crash, a hang or a huge allocation.

#include "platform/images/disk_image.h"

#include "fuzz/image_walk.h"
#include "platform/images/image_bytes.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::byte> bytes(size);
    if (size)
        std::memcpy(bytes.data(), data, size);
    try {
        auto image = OpenFileSystemImage(MemoryImageBytes(std::move(bytes)), "fuzz.img");
        (void)image->Label();
        (void)image->FreeBytes();
        std::size_t budget = 2000;
        FuzzWalkImage(*image, image->RootId(), 0, budget);
    } catch (const ImageError&) {
    }
    return 0;
}
