/*
 * Reads the directory of an icon file into a list of usable images and picks one of them.
 * ReadIconDirectory checks the header and the space for the entries before it reads any entry,
 * then keeps the entries whose image data lies inside the source. A missing colour depth is filled
 * in from the image's own header, so that ChooseIconEntry can compare the images by size and
 * depth.
 */
#include "platform/pictures/icon_directory.h"

#include <algorithm>

namespace {

// The bit count of a BITMAPCOREHEADER (size 12) or any later DIB header.
struct DibHeadStart {
    // From a 40-byte header on, width and height take four bytes each, so coreWidth to
    // coreBitCount then overlay them and only the info pair at offset 12 holds planes and depth.
    std::uint32_t headerSize;
    std::uint16_t coreWidth;
    std::uint16_t coreHeight;
    std::uint16_t corePlanes;
    std::uint16_t coreBitCount;
    std::uint16_t infoPlanes;
    std::uint16_t infoBitCount;
    static constexpr auto kFields = std::tuple { &DibHeadStart::headerSize,
        &DibHeadStart::coreWidth, &DibHeadStart::coreHeight, &DibHeadStart::corePlanes,
        &DibHeadStart::coreBitCount, &DibHeadStart::infoPlanes, &DibHeadStart::infoBitCount };
};
static_assert(binary::kRecordSize<DibHeadStart> == 16);

// Tries the PNG signature first, then reads a DIB header; 0 means neither tells. The size tests
// use the entry's stated size, so a short image is not judged by the bytes that follow it.
int BitsFromImage(binary::Source& src, std::uint64_t offset, std::uint64_t size)
{
    if (size >= binary::kRecordSize<PngHead>) {
        if (const auto png = src.Get<PngHead>(offset); png && png->signature == kPngSignature) {
            // Channels by PNG colour type; 1 and 5 do not exist and give 0. Depth 8 with type 6
            // (RGBA) gives 8 * 4 = 32 bits.
            static constexpr int channels[7] = { 1, 0, 3, 1, 2, 0, 4 };
            return png->colourType < 7 ? png->bitDepth * channels[png->colourType] : 0;
        }
    }
    if (size < binary::kRecordSize<DibHeadStart>)
        return 0;
    const auto dib = src.Get<DibHeadStart>(offset);
    if (!dib)
        return 0;
    return dib->headerSize == 12 ? dib->coreBitCount : dib->infoBitCount;
}

} // namespace

int BitsForColourCount(unsigned colours)
{
    if (colours == 0)
        return 0;
    return colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
}

int IconEntryBits(binary::Source& source, std::uint16_t bitCount, std::uint8_t colours,
    std::uint64_t imageOffset, std::uint64_t imageSize)
{
    if (bitCount != 0)
        return bitCount;
    // Writers often leave the entry's depth 0; the image header is what will be decoded.
    if (int bits = BitsFromImage(source, imageOffset, imageSize))
        return bits;
    return BitsForColourCount(colours);
}

IconDirectory ReadIconDirectory(binary::Source& source)
{
    IconDirectory dir;
    const auto header = source.Get<IconDirHeader>(0);
    if (!header) {
        dir.problem = "icon header runs past the end of the data";
    } else if (header->reserved != 0 || header->type != 1) {
        dir.problem = "not an icon file";
    } else if (header->count == 0) {
        dir.problem = "icon file holds no images";
    } else if (!source.Contains(binary::kRecordSize<IconDirHeader>,
                   std::uint64_t(header->count) * binary::kRecordSize<IconDirEntry>)) {
        dir.problem = "image count " + std::to_string(header->count) + " is larger than the file";
    }
    if (!dir.problem.empty())
        return dir;
    for (unsigned i = 0; i < header->count; ++i) {
        // The Contains check above covers the whole table, so Get has a value here. The second
        // entry starts at 6 + 16 = 22.
        const auto e = *source.Get<IconDirEntry>(
            binary::kRecordSize<
                IconDirHeader> + std::uint64_t(i) * binary::kRecordSize<IconDirEntry>);
        const char* fault = e.bytesInRes == 0               ? "is empty"
            : e.bytesInRes > kMaxIconImageBytes             ? "is too large"
            : !source.Contains(e.imageOffset, e.bytesInRes) ? "lies past the end of the file"
                                                            : nullptr;
        // Only the first fault is kept, numbered from 1 in file order.
        if (fault) {
            if (dir.problem.empty())
                dir.problem = "icon image " + std::to_string(i + 1) + " " + fault;
            continue;
        }
        IconImageEntry image;
        image.shape = { e.width, e.height,
            IconEntryBits(source, e.bitCount, e.colours, e.imageOffset, e.bytesInRes) };
        image.offset = e.imageOffset;
        image.size = e.bytesInRes;
        dir.images.push_back(image);
    }
    if (!dir.images.empty())
        dir.problem.clear();
    return dir;
}

int ChooseIconEntry(const std::vector<IconImageEntry>& images, IconImagePick pick)
{
    // Built in the order of images, so the index chosen here is also valid there.
    std::vector<IconCandidate> shapes;
    shapes.reserve(images.size());
    for (const auto& i : images)
        shapes.push_back(i.shape);
    return pick == IconImagePick::Largest ? ChooseLargestIconImage(shapes)
                                          : ChooseIconImage(shapes);
}
