/*
 * Keeps the table that ties each picture format to its signature test, its reader and its copier,
 * and finds rows in it by file name, mask or content. The signature tests look only at leading
 * bytes, while the readers build a graphic from the whole file. The lookups return pointers into
 * the one shared table, so callers compare and keep rows without owning them.
 */
#include "platform/pictures/picture_formats.h"

#include "platform/dos/dos_path.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/emf_metafile.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/metafile.h"
#include "platform/text/text.h"

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> head)
{
    // The size test must come first: std::equal is bounded only by head and would read past the
    // end of a shorter file.
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

bool WmfSignature(std::span<const std::uint8_t> b)
{
    // A placeable header's key, or a plain header: type 1 (memory) or 2 (disk), 9 words long.
    return StartsWith(b, { 0xD7, 0xCD, 0xC6, 0x9A }) || StartsWith(b, { 0x01, 0x00, 0x09, 0x00 })
        || StartsWith(b, { 0x02, 0x00, 0x09, 0x00 });
}

bool BmpSignature(std::span<const std::uint8_t> b)
{
    return StartsWith(b, { 'B', 'M' });
}

// Six bytes must be there before the image count at offsets 4 and 5 is read; a count of one is
// stored as 01 00, and the OR gives 1.
bool IcoSignature(std::span<const std::uint8_t> b)
{
    // Reserved 0, type 1 (icon), then at least one image.
    return StartsWith(b, { 0x00, 0x00, 0x01, 0x00 }) && b.size() >= 6 && (b[4] | b[5]) != 0;
}

std::unique_ptr<TGraphic> ReadWmf(std::span<const std::uint8_t> bytes, const std::string& name)
{
    auto m = std::make_unique<TMetafile>();
    m->LoadFromData(bytes, name);
    return m;
}

// The third byte, 0 here and 9 in a plain memory WMF, keeps the two tests apart. The tag fills
// offsets 40 to 43, hence the minimum of 44 bytes.
bool EmfSignature(std::span<const std::uint8_t> b)
{
    // The header record (type 1) with " EMF" at offset 40.
    return StartsWith(b, { 0x01, 0x00, 0x00, 0x00 }) && b.size() >= 44 && b[40] == ' '
        && b[41] == 'E' && b[42] == 'M' && b[43] == 'F';
}

std::unique_ptr<TGraphic> ReadEmf(std::span<const std::uint8_t> bytes, const std::string& name)
{
    auto m = std::make_unique<TEnhMetafile>();
    m->LoadFromData(bytes, name);
    return m;
}

std::unique_ptr<TGraphic> ReadBmp(std::span<const std::uint8_t> bytes, const std::string& name)
{
    auto b = std::make_unique<TBitmap>();
    b->Assign(DecodeBmp(bytes, name));
    return b;
}

std::unique_ptr<TGraphic> ReadIco(std::span<const std::uint8_t> bytes, const std::string& name)
{
    auto i = std::make_unique<TIcon>();
    i->LoadFromIcoData(bytes, name);
    return i;
}

template <class T> std::unique_ptr<TGraphic> CopyOf(const TGraphic& graphic)
{
    const auto* same = dynamic_cast<const T*>(&graphic);
    // Null is an answer, not an error: TPicture::Assign tries the rows in turn until one returns a
    // copy.
    if (!same)
        return nullptr;
    auto copy = std::make_unique<T>();
    copy->Assign(*same);
    return copy;
}

} // namespace

std::string PictureFormat::Mask() const
{
    return "*." + LowerAscii(extension);
}

const std::vector<PictureFormat>& PictureFormats()
{
    // Built on the first call and const from then on, so row pointers and indexes stay valid. The
    // order matters twice: it is the filter's order, and a content lookup takes the first row that
    // matches.
    static const std::vector<PictureFormat> formats = {
        { "WMF", "Windows meta file wmf", PictureKind::Metafile, true, WmfSignature, ReadWmf,
            CopyOf<TMetafile> },
        { "BMP", "Bitmap files bmp", PictureKind::Bitmap, false, BmpSignature, ReadBmp,
            CopyOf<TBitmap> },
        { "ICO", "Icon file ico", PictureKind::Icon, true, IcoSignature, ReadIco, CopyOf<TIcon> },
        { "EMF", "Enhanced meta file emf", PictureKind::Metafile, true, EmfSignature, ReadEmf,
            CopyOf<TEnhMetafile> },
    };
    return formats;
}

const PictureFormat* PictureFormatForName(const std::string& name)
{
    const std::string_view dotted = DosExtension(name);
    // Needed before substr(1), which throws on an empty view. With an extension, ".wmf" becomes
    // "WMF" to match the table's upper case.
    if (dotted.empty())
        return nullptr;
    const std::string ext = UpperAscii(dotted.substr(1));
    for (const PictureFormat& f : PictureFormats())
        if (f.extension == ext)
            return &f;
    return nullptr;
}

const PictureFormat* PictureFormatForMask(const std::string& mask)
{
    // The whole mask is compared, so "*.WMF" finds a row but "*.wmf;*.bmp" finds none.
    for (const PictureFormat& f : PictureFormats())
        if (EqualsIgnoreAsciiCase(f.Mask(), mask))
            return &f;
    return nullptr;
}

const PictureFormat* PictureFormatForContent(std::span<const std::uint8_t> bytes)
{
    for (const PictureFormat& f : PictureFormats())
        if (f.signature(bytes))
            return &f;
    return nullptr;
}

int PictureFormatIndex(const PictureFormat* format)
{
    const auto& all = PictureFormats();
    // The pointer must come from PictureFormats() itself, since the subtraction is only defined
    // inside that array; the BMP row gives 1.
    return format ? int(format - all.data()) : -1;
}

std::string PictureFilter()
{
    std::string filter;
    for (const PictureFormat& f : PictureFormats()) {
        // The bar goes only between entries, giving "Windows meta file wmf|*.wmf|Bitmap files
        // bmp|*.bmp" and so on.
        if (!filter.empty())
            filter += '|';
        filter += f.filterText + '|' + f.Mask();
    }
    return filter;
}
