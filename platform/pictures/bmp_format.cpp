/*
 * Turns BMP files and bare DIBs into QImages, and QImages into 24-bit BMP files. DecodeBmp takes
 * off the file header and hands the rest to DecodeDib, which reads header, colour table and pixels
 * in that order, since each step starts where the one before left the PictureReader. Run-length
 * data is first expanded to colour indices; other rows are converted directly, with dib_Layout's
 * masks for 16 and 32 bits. In the other direction EncodeBmp24 builds the file in memory.
 * ReadPictureFile and WritePictureFile move whole files, the latter by way of a temporary one.
 */
#include "platform/pictures/bmp_format.h"

#include "platform/binary/writer.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/picture_reader.h"
#include "platform/pictures/pictures_log.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// Values of a header's compression field. Codes without a constant here are refused by
// ReadDibHeader.
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;

// Anything beyond a 256-colour table or a V5 header with a generous margin is damage.
constexpr std::uint32_t kMaxHeaderSize = 4096;
// Room for the largest picture at 32 bits plus headers.
constexpr std::uint64_t kMaxPictureFileBytes = 4ull * kMaxPicturePixels + (1u << 20);

// A header of whichever kind, brought to one form. Once ReadDibHeader returns it, width and rows
// are positive and within the picture limits, and bitCount and compression fit together.
struct DibHeader {
    std::uint32_t headerSize = 0;
    int width = 0;
    int rows = 0;
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colorsUsed = 0;
    // In the order red, green, blue, alpha.
    std::array<std::uint32_t, 4> masks {};
    bool hasMasks = false;
    bool core = false;
};

// Turns one masked field of a pixel into a value from 0 to 255. For the mask 0x07E0, From finds
// shift 5 and 6 bits, and the table maps 32 to (32 * 255 + 31) / 63 = 130.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    std::array<std::uint8_t, 256> scale {}; // for fields of up to 8 bits
    std::uint8_t Get(std::uint32_t px) const
    {
        if (mask == 0)
            return 0;
        // Only the lowest contiguous run of a mask counts; stray higher bits are ignored.
        const std::uint32_t run = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        const std::uint32_t v = (px >> shift) & run;
        if (bits <= 8)
            return scale[v];
        // Wider fields keep their top 8 bits: in a 10-bit field 1023 becomes 255 and 512 becomes
        // 128.
        return std::uint8_t(v >> (bits - 8));
    }
    static Channel From(std::uint32_t mask)
    {
        Channel c;
        c.mask = mask;
        if (mask == 0)
            return c;
        // Ends because a mask of 0 has already returned.
        while (!((mask >> c.shift) & 1u))
            ++c.shift;
        // The limit is tested first, as shifting a 32-bit value by 32 is undefined.
        while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1u))
            ++c.bits;
        if (c.bits <= 8) {
            const unsigned max = (1u << c.bits) - 1;
            for (unsigned v = 0; v <= max; ++v)
                c.scale[v] = std::uint8_t((v * 255 + max / 2) / max);
        }
        return c;
    }
};

// Reads the leading size field alone, since its value decides which header layout follows.
struct HeaderSize {
    std::uint32_t size;
    static constexpr auto kFields = std::tuple { &HeaderSize::size };
};

// A header of `size` bytes decoded as the record `T`, fields past its end zero.
template <binary::Record T> T ReadPartial(PictureReader& r, std::size_t size)
{
    std::array<std::uint8_t, binary::kRecordSize<T>> raw {};
    // A longer header is cut to the record and a shorter one leaves zeros: 16 bytes of
    // BitmapInfoHeader end at bitCount, so compression becomes BI_RGB and colorsUsed 0.
    const auto bytes = r.Bytes(std::min(size, raw.size()), "bitmap header");
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    return binary::DecodeRecord<T>(raw.data());
}

// Leaves the reader just past the header and its masks, where the colour table begins. Later steps
// rely on the checks made here and do not repeat them.
DibHeader ReadDibHeader(PictureReader& r, bool iconHeight)
{
    const std::size_t start = r.Position();
    DibHeader h;
    h.headerSize = r.ReadAt<HeaderSize>(start, "bitmap header").size;
    long long height = 0;
    if (h.headerSize == 12) {
        const auto core = r.Read<BitmapCoreHeader>("bitmap header");
        h.core = true;
        h.width = core.width;
        height = core.height;
        h.bitCount = core.bitCount;
    } else if (h.headerSize >= 16 && h.headerSize <= kMaxHeaderSize) {
        r.Need(h.headerSize, "bitmap header");
        const auto info = ReadPartial<BitmapInfoHeader>(r, h.headerSize);
        if (info.width <= 0)
            r.Fail("bitmap width " + std::to_string(info.width) + " is not valid");
        h.width = info.width;
        height = info.height;
        h.bitCount = info.bitCount;
        h.compression = info.compression;
        h.colorsUsed = info.colorsUsed;
        // OS/2 2.x headers of 64 bytes carry other fields where later Windows headers keep
        // their masks, and their compression codes above 2 mean other schemes.
        const bool os2 = h.headerSize == 64 || (h.headerSize > 16 && h.headerSize < 40);
        // A 16-byte header needs no test here, as its compression was filled in as 0.
        if (os2 && h.compression > BI_RLE4)
            r.Fail(
                "OS/2 bitmap compression " + std::to_string(h.compression) + " is not supported");
        // Headers of 52 bytes or more hold the masks themselves, from byte 40 on; from 56 bytes
        // alpha joins red, green and blue.
        if (!os2 && h.headerSize >= 52) {
            r.Seek(start + binary::kRecordSize<BitmapInfoHeader>, "bitmap header");
            const auto m = ReadPartial<BitmapMasks>(r, h.headerSize >= 56 ? 16 : 12);
            h.masks = { m.red, m.green, m.blue, m.alpha };
            h.hasMasks = true;
        }
    } else {
        r.Fail("bitmap header size " + std::to_string(h.headerSize) + " is not valid");
    }
    // Passes over header fields that are not decoded here, wherever the mask reading left the
    // position.
    r.Seek(start + h.headerSize, "bitmap header");
    // A shorter header is followed by its masks: three of 4 bytes, or four with BI_ALPHABITFIELDS.
    // Reading them also moves on to the colour table.
    if (!h.hasMasks && (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS)) {
        const std::size_t n = h.compression == BI_ALPHABITFIELDS ? 16 : 12;
        r.Need(n, "bit field masks");
        const auto m = ReadPartial<BitmapMasks>(r, n);
        h.masks = { m.red, m.green, m.blue, m.alpha };
        h.hasMasks = true;
    }

    if (height == 0 || height == INT32_MIN)
        r.Fail("bitmap height " + std::to_string(height) + " is not valid");
    // A negative height means the top row is stored first: -200 gives 200 rows and topDown.
    if (height < 0) {
        if (iconHeight)
            r.Fail("icon height " + std::to_string(height) + " is negative");
        h.topDown = true;
        height = -height;
    }
    // An icon's stored height counts its colour rows and its mask rows together, so 64 means 32
    // rows. A height of 1 halves to 0, hence the second test.
    if (iconHeight) {
        height /= 2;
        if (height == 0)
            r.Fail("icon height is not valid");
    }
    h.rows = int(std::min<long long>(height, INT32_MAX));
    if (h.width == 0)
        r.Fail("bitmap width 0 is not valid");
    // Must come before the pixel buffers are made, as their sizes are computed from width and rows
    // without another check.
    CheckPictureSize(h.width, h.rows, r.Name());

    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        break;
    case 16:
    case 32:
        if (h.core)
            r.Fail(std::to_string(h.bitCount) + " bits per pixel in a core header");
        break;
    default:
        r.Fail(std::to_string(h.bitCount) + " bits per pixel is not supported");
    }
    // DecodeRle and dib_Layout rely on these pairs of compression and bit count.
    switch (h.compression) {
    case BI_RGB:
        break;
    case BI_RLE8:
        if (h.bitCount != 8)
            r.Fail("RLE8 compression needs 8 bits per pixel");
        break;
    case BI_RLE4:
        if (h.bitCount != 4)
            r.Fail("RLE4 compression needs 4 bits per pixel");
        break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        if (h.bitCount != 16 && h.bitCount != 32)
            r.Fail("bit fields need 16 or 32 bits per pixel");
        break;
    default:
        r.Fail("bitmap compression " + std::to_string(h.compression) + " is not supported");
    }
    return h;
}

// Leaves the reader behind the table. Pictures above 8 bits can carry one too; it is read when
// colorsUsed asks for it, so that pixels following it are found.
std::vector<QRgb> ReadColorTable(
    PictureReader& r, const DibHeader& h, const DibOptions& options, std::size_t bitsOffset)
{
    std::vector<QRgb> table;
    // 64 bits wide, so that a huge colorsUsed times the entry size cannot wrap and slip past the
    // tests below.
    std::uint64_t count = h.colorsUsed;
    if (h.bitCount <= 8 && count == 0) {
        count = 1u << h.bitCount;
        // Core headers always imply a full table, but writers store only what they use: the
        // offset of the bits tells how much is there.
        const std::size_t entry = h.core ? 3 : 4;
        // With a 40-byte header and bits at offset 104, (104 - 40) / 4 leaves 16 entries instead
        // of 256.
        if (bitsOffset > r.Position() && !options.paletteIndices)
            count = std::min<std::uint64_t>(count, (bitsOffset - r.Position()) / entry);
    }
    if (count == 0)
        return table;
    // The table then holds 16-bit indices into the caller's palette rather than colours; an index
    // beyond that palette gives black.
    if (options.paletteIndices) {
        if (count * 2 > r.Remaining())
            r.Fail("colour count " + std::to_string(count) + " is larger than the data");
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint16_t index = r.U16("colour table");
            const auto& pal = *options.paletteIndices;
            table.push_back(index < pal.size() ? pal[index] : qRgb(0, 0, 0));
        }
        return table;
    }
    const std::size_t entry = h.core ? 3 : 4;
    // Tested before reserve, so a false count fails here instead of asking for a huge table.
    if (count * entry > r.Remaining())
        r.Fail("colour count " + std::to_string(count) + " is larger than the data");
    table.reserve(std::size_t(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (h.core) {
            const auto c = r.Read<RgbTriple>("colour table");
            table.push_back(qRgb(c.red, c.green, c.blue));
        } else {
            const auto c = r.Read<RgbQuad>("colour table");
            table.push_back(qRgb(c.red, c.green, c.blue));
        }
    }
    return table;
}

// Expands the runs into one colour index per pixel, with rows in stored order. `indices` must hold
// width * rows zeros; pixels that the data skips or lacks keep index 0. Output outside the picture
// is dropped, and data that ends early ends the decoding without an error.
void DecodeRle(
    const DibHeader& h, std::span<const std::uint8_t> bits, std::vector<std::uint8_t>& indices)
{
    const int w = h.width;
    const int rows = h.rows;
    int x = 0;
    int y = 0;
    std::size_t i = 0;
    const bool four = h.compression == BI_RLE4;
    auto put = [&](int px, std::uint8_t v) {
        if (px < w && y < rows)
            indices[std::size_t(y) * std::size_t(w) + std::size_t(px)] = v;
    };
    // Past the row's end nothing more is drawn on it; stopping the column there keeps a line
    // of endless runs from overflowing it.
    auto advance = [&](unsigned n) { x = int(std::min<long long>((long long)x + n, w)); };
    while (i + 1 < bits.size() && y < rows) {
        const unsigned count = bits[i];
        const unsigned value = bits[i + 1];
        i += 2;
        if (count > 0) {
            const int n = int(std::min<unsigned>(count, unsigned(std::max(0, w - x))));
            // In RLE4 one byte holds two colours used in turn, counted from the start of the run:
            // count 5 with 0x12 gives 1, 2, 1, 2, 1.
            for (int k = 0; k < n; ++k)
                put(x + k, std::uint8_t(four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value));
            advance(count);
            continue;
        }
        // After a count of 0 the second byte is an escape code, or from 3 up the number of literal
        // pixels that follow.
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (i + 1 >= bits.size())
                break;
            // The two bytes move right and on by whole rows; a y past the last row ends the loop.
            advance(bits[i]);
            y += bits[i + 1];
            i += 2;
        } else { // absolute run
            const unsigned n = value;
            // Literal pixels are padded to an even number of bytes: 5 pixels of RLE4 fill 3 bytes
            // and are stored in 4.
            std::size_t bytes = four ? (n + 1) / 2 : n;
            bytes = (bytes + 1) & ~std::size_t(1);
            const std::size_t avail = std::min(bytes, bits.size() - i);
            for (unsigned k = 0; k < n; ++k) {
                const std::size_t at = four ? k / 2 : k;
                if (at >= avail)
                    break;
                const unsigned b = bits[i + at];
                put(x + int(k), std::uint8_t(four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b));
            }
            advance(n);
            // Adding avail rather than bytes keeps i within the data when the last run is cut
            // short.
            i += avail;
        }
    }
}

} // namespace

// Both limits are needed: 16384 x 4096 is exactly kMaxPicturePixels and passes, while 16384 x
// 16384 has valid sides but too many pixels. Testing the sides first also keeps the product small.
void CheckPictureSize(long long width, long long height, const std::string& nameForErrors)
{
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide
        || width * height > kMaxPicturePixels)
        throw EInvalidGraphic(nameForErrors + ": picture size " + std::to_string(width) + " x "
            + std::to_string(height) + " is too large or not valid");
}

namespace {

// A table may be shorter than the bit depth allows, so an index past its end gives opaque black.
QRgb dib_Colour(const std::vector<QRgb>& table, unsigned index)
{
    return index < table.size() ? table[index] | 0xFF000000u : 0xFF000000u;
}

// How the pixels of 16 and 32 bits are laid out: the masks of their channels.
struct PixelLayout {
    Channel r, g, b, a;
    bool plain32 = false; // 8 bits a channel in the usual places: read without masks
    bool alpha = false;
};

// Picks the channel masks; dib_DecodeRow uses the result for 16 and 32 bits alone.
PixelLayout dib_Layout(const DibHeader& h, bool alpha)
{
    std::array<std::uint32_t, 4> masks = h.masks;
    // Masks from a long header count even when compression is BI_RGB, provided one of the colour
    // masks is not 0.
    const bool fields = h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS
        || (h.hasMasks && h.bitCount >= 16 && (masks[0] | masks[1] | masks[2]) != 0);
    if (!fields) {
        // The defaults are 5 bits a channel in 16-bit pixels and 8 bits a channel in 32-bit ones.
        if (h.bitCount == 16)
            masks = { 0x7C00, 0x03E0, 0x001F, 0 };
        else
            masks = { 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000 };
    }
    // Fields that leave a 32-bit pixel's top byte unnamed leave the alpha there, as blends
    // and icons read it.
    if (alpha && h.bitCount == 32 && masks[3] == 0 && masks[0] && masks[1] && masks[2]
        && ((masks[0] | masks[1] | masks[2]) & 0xFF000000u) == 0)
        masks[3] = 0xFF000000u;
    PixelLayout layout { Channel::From(masks[0]), Channel::From(masks[1]), Channel::From(masks[2]),
        Channel::From(alpha ? masks[3] : 0) };
    layout.plain32 = h.bitCount == 32 && masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00
        && masks[2] == 0xFF && (!alpha || masks[3] == 0xFF000000u);
    layout.alpha = alpha;
    return layout;
}

// One row of uncompressed pixels; says in anyAlpha when a pixel is not wholly transparent.
void dib_DecodeRow(int bitCount, const std::uint8_t* s, QRgb* d, int w,
    const std::vector<QRgb>& table, const PixelLayout& f, bool& anyAlpha)
{
    // No bounds are tested in here: DecodeDib has checked beforehand that the source rows lie
    // within the data.
    switch (bitCount) {
    // The leftmost pixel is in the top bit: x = 10 reads byte 1, shifted right by 5.
    case 1:
        for (int x = 0; x < w; ++x)
            d[x] = dib_Colour(table, (s[x >> 3] >> (7 - (x & 7))) & 1u);
        break;
    // The left pixel of a pair is in the high half: x = 3 reads the low half of byte 1.
    case 4:
        for (int x = 0; x < w; ++x)
            d[x] = dib_Colour(table, (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4));
        break;
    case 8:
        for (int x = 0; x < w; ++x)
            d[x] = dib_Colour(table, s[x]);
        break;
    // Stored as blue, green, red.
    case 24:
        for (int x = 0; x < w; ++x, s += 3)
            d[x] = qRgb(s[2], s[1], s[0]);
        break;
    case 16:
        for (int x = 0; x < w; ++x, s += 2) {
            const std::uint32_t px = std::uint32_t(s[0] | (s[1] << 8));
            d[x] = qRgb(f.r.Get(px), f.g.Get(px), f.b.Get(px));
        }
        break;
    case 32:
        for (int x = 0; x < w; ++x, s += 4) {
            if (f.plain32) {
                const unsigned a = f.alpha ? s[3] : 255u;
                // anyAlpha is set here but not cleared, so one such pixel anywhere in the picture
                // is enough.
                if (f.alpha && s[3] != 0)
                    anyAlpha = true;
                d[x] = qRgba(s[2], s[1], s[0], int(a));
                continue;
            }
            const std::uint32_t px = std::uint32_t(s[0]) | (std::uint32_t(s[1]) << 8)
                | (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[3]) << 24);
            const unsigned a = f.alpha ? f.a.Get(px) : 255u;
            if (f.alpha && a != 0)
                anyAlpha = true;
            d[x] = qRgba(f.r.Get(px), f.g.Get(px), f.b.Get(px), int(a));
        }
        break;
    default:
        break;
    }
}

} // namespace

// bitsOffset counts from the start of `dib`; 0 means that the pixels follow the colour table.
// Besides the image, the result tells where the pixel data ends, for a caller with more data
// behind it.
DecodedDib DecodeDib(std::span<const std::uint8_t> dib, const std::string& nameForErrors,
    const DibOptions& options, std::size_t bitsOffset)
{
    PictureReader r(dib, nameForErrors);
    const DibHeader h = ReadDibHeader(r, options.iconHeight);
    const std::vector<QRgb> table = ReadColorTable(r, h, options, bitsOffset);
    // An offset inside the headers is a writer's slip; the bits then follow the table.
    if (bitsOffset >= r.Position())
        r.Seek(bitsOffset, "pixel data");

    const int w = h.width;
    const int rows = h.rows;
    // Other depths are decoded as opaque, whatever the options ask for.
    const bool alpha = options.useAlpha && h.bitCount == 32;
    QImage image(w, rows, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        r.Fail("not enough memory for the picture");
    DecodedDib out;
    out.bitCount = h.bitCount;
    auto dstRow = [&](int y) {
        return reinterpret_cast<QRgb*>(image.scanLine(h.topDown ? y : rows - 1 - y));
    };

    if (h.compression == BI_RLE4 || h.compression == BI_RLE8) {
        std::vector<std::uint8_t> indices(std::size_t(w) * std::size_t(rows), 0);
        DecodeRle(h, r.Rest(), indices);
        for (int y = 0; y < rows; ++y) {
            QRgb* d = dstRow(y);
            const std::uint8_t* s = indices.data() + std::size_t(y) * std::size_t(w);
            for (int x = 0; x < w; ++x)
                d[x] = dib_Colour(table, s[x]);
        }
        // DecodeRle does not report where it stopped, so the rest of the data counts as used.
        out.bitsEnd = dib.size();
        out.image = std::move(image);
        return out;
    }

    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits fill 15 bytes (rowBytes) in a
    // stride of 16.
    const std::uint64_t stride = ((std::uint64_t(w) * std::uint64_t(h.bitCount) + 31) / 32) * 4;
    const std::uint64_t rowBytes = (std::uint64_t(w) * std::uint64_t(h.bitCount) + 7) / 8;
    // The last row may lack its padding, so 3 such rows need 2 * 16 + 15 = 47 bytes, not 48.
    const std::uint64_t need = stride * std::uint64_t(rows - 1) + rowBytes;
    if (need > r.Remaining())
        r.Fail("pixel data runs past the end of the data");
    const std::uint8_t* base = r.Rest().data();
    // Counts the last row's padding as well, as far as the data reaches.
    out.bitsEnd = r.Position()
        + std::size_t(std::min<std::uint64_t>(stride * std::uint64_t(rows), r.Remaining()));
    const PixelLayout layout = dib_Layout(h, alpha);
    for (int y = 0; y < rows; ++y)
        dib_DecodeRow(h.bitCount, base + stride * std::uint64_t(y), dstRow(y), w, table, layout,
            out.anyAlpha);
    out.image = std::move(image);
    return out;
}

namespace {
QImage bmp_Decode(std::span<const std::uint8_t> data, const std::string& nameForErrors);
}

// Logs why a picture was refused, then lets the same exception go on to the caller.
QImage DecodeBmp(std::span<const std::uint8_t> data, const std::string& nameForErrors)
{
    try {
        return bmp_Decode(data, nameForErrors);
    } catch (const EInvalidGraphic& e) {
        qCDebug(lcPictures) << "bitmap refused:" << e.what();
        throw;
    }
}

namespace {

QImage bmp_Decode(std::span<const std::uint8_t> data, const std::string& nameForErrors)
{
    PictureReader r(data, nameForErrors);
    if (data.size() < 2 || data[0] != 'B' || data[1] != 'M')
        r.Fail("not a bitmap file");
    const auto file = r.Read<BitmapFileHeader>("bitmap file header");
    if (file.bitsOffset > data.size())
        r.Fail("pixel data offset " + std::to_string(file.bitsOffset)
            + " lies past the end of the file");
    // An offset inside the headers is damage of the writer; the bits then follow the table.
    constexpr std::size_t kFileHeader = binary::kRecordSize<BitmapFileHeader>;
    // Made relative to the DIB, which starts after the 14-byte file header: 54 becomes 40.
    const std::size_t bitsOffset
        = file.bitsOffset > kFileHeader ? file.bitsOffset - kFileHeader : 0;
    return std::move(DecodeDib(r.Rest(), nameForErrors, {}, bitsOffset).image);
}

} // namespace

// Headers of 54 bytes come first, then the rows, with alpha dropped. A null image gives the
// headers alone. The sizes are 32-bit and not checked here; within kMaxPicturePixels they stay
// near 200 MB.
std::vector<std::uint8_t> EncodeBmp24(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const std::uint32_t w = std::uint32_t(image.width());
    const std::uint32_t h = std::uint32_t(image.height());
    const std::uint32_t stride = ((w * 24 + 31) / 32) * 4;
    const std::uint32_t bitsSize = stride * h;
    constexpr std::uint32_t kHeaders
        = binary::kRecordSize<BitmapFileHeader> + binary::kRecordSize<BitmapInfoHeader>;
    binary::Writer out;
    out.Reserve(kHeaders + bitsSize);
    out.Write(BitmapFileHeader { { 'B', 'M' }, kHeaders + bitsSize, 0, 0, kHeaders });
    constexpr std::int32_t k96Dpi = 3780; // pixels per metre
    // The positive height says that the bottom row comes first, which the row loop below must
    // follow.
    out.Write(BitmapInfoHeader { binary::kRecordSize<BitmapInfoHeader>, std::int32_t(w),
        std::int32_t(h), 1, 24, BI_RGB, bitsSize, k96Dpi, k96Dpi, 0, 0 });
    std::vector<std::uint8_t> bytes = out.Take();
    // Each row is made in a small buffer and appended, so the large one is written once. A
    // pixel is stored whole (blue, green, red in memory order on a little-endian host) and the
    // next one overwrites its fourth byte; the buffer has room for the last one's.
    static_assert(std::endian::native == std::endian::little);
    // With 4 pixels the stride is 12, and the last pixel's 4 bytes go to 9 through 12, one past
    // the stride; hence the extra byte.
    std::vector<std::uint8_t> row(std::size_t(stride) + 1);
    const std::size_t used = std::size_t(w) * 3;
    for (std::uint32_t y = 0; y < h; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(image.constScanLine(int(h - 1 - y)));
        std::uint8_t* d = row.data();
        for (std::uint32_t x = 0; x < w; ++x, d += 3)
            std::memcpy(d, &s[x], 4);
        // Must come after the pixels: it zeroes the padding and with it the last pixel's fourth
        // byte, where that falls inside the stride.
        std::memset(row.data() + used, 0, stride - used);
        bytes.insert(bytes.end(), row.data(), row.data() + stride);
    }
    return bytes;
}

std::vector<std::uint8_t> ReadPictureFile(const std::string& dosName)
{
    DosFile file;
    if (!file.Open(dosName, DosFile::Mode::Read))
        throw EInOutError("Cannot open file " + dosName, 2);
    const std::uint64_t size = file.Size();
    // The reported size is tested before a buffer of that size is made.
    if (size > kMaxPictureFileBytes)
        throw EInvalidGraphic(dosName + ": file is too large for a picture");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t n = file.Read(std::as_writable_bytes(std::span(bytes).subspan(got)));
        if (n == 0)
            break;
        got += n;
    }
    // A file that ends before its reported size yields just the bytes that came.
    bytes.resize(got);
    return bytes;
}

namespace {

// The writer renames its temporary file over the target, which would replace a read-only
// file; the old platform refused to create over one. A file without any write permission
// is read-only even to a superuser, and one we cannot open for writing is refused as well.
void picture_RefuseReadOnlyTarget(const std::string& dosName)
{
    auto& ns = DosNamespace::Instance();
    if (!ns.FileExists(dosName))
        return;
    const auto host = ns.ToHost(ns.FullPath(dosName));
    std::error_code ec;
    // Without a host path, perms::unknown has the write bits set and passes the permission test,
    // so the attempt to open decides. A failed status sets ec, with the same effect.
    const auto perms
        = host ? std::filesystem::status(*host, ec).permissions() : std::filesystem::perms::unknown;
    constexpr auto kWrite = std::filesystem::perms::owner_write
        | std::filesystem::perms::group_write | std::filesystem::perms::others_write;
    DosFile existing;
    if ((!ec && (perms & kWrite) == std::filesystem::perms::none)
        || !existing.Open(dosName, DosFile::Mode::ReadWrite))
        throw EInOutError("Cannot create " + dosName + ": " + std::strerror(EACCES), 5);
}

} // namespace

// The target is replaced in Commit, after the last byte is written; an exception before that
// leaves the old file in place.
void WritePictureFile(const std::string& dosName, std::span<const std::uint8_t> bytes)
{
    picture_RefuseReadOnlyTarget(dosName);
    AtomicFileWriter writer(dosName);
    const auto data = std::as_bytes(bytes);
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t n = writer.File().Write(data.subspan(done));
        // Without this test a write that makes no progress would keep the loop running for ever.
        if (n == 0)
            throw EInOutError("Disk full writing " + dosName, 39); // writer removes its temp
        done += n;
    }
    writer.Commit();
}
