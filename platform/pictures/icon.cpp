/*
 * Loads an icon from an .ICO file, an icon resource or a QImage, draws it, and writes it back as a
 * 16-colour .ICO. File loading picks one directory entry and passes its bytes to
 * LoadFromResourceImage, which decodes a PNG or a DIB with its mask. Loading and assigning both
 * end in SetImage, which keeps the image as given and derives the 32 x 32 copy from it, so the two
 * stay in step. Drawing and saving read only that copy. Bad data is reported by throwing
 * EInvalidGraphic.
 */
#include "platform/pictures/icon.h"

#include "platform/binary/writer.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/types.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/icon_directory.h"
#include "platform/pictures/picture_reader.h"
#include "platform/pictures/pictures_log.h"

#include <array>
#include <vector>

namespace {

constexpr int kIconSide = 32; // SM_CXICON / SM_CYICON of our screen

// The standard 16-colour VGA palette, in the order icons store it.
constexpr std::array<QRgb, 16> kVgaPalette = {
    0xFF000000,
    0xFF800000,
    0xFF008000,
    0xFF808000,
    0xFF000080,
    0xFF800080,
    0xFF008080,
    0xFFC0C0C0,
    0xFF808080,
    0xFFFF0000,
    0xFF00FF00,
    0xFFFFFF00,
    0xFF0000FF,
    0xFFFF00FF,
    0xFF00FFFF,
    0xFFFFFFFF,
};

bool IsPng(std::span<const std::uint8_t> d)
{
    // The size test must come first, as std::equal reads a full signature's length from d.
    return d.size() >= kPngSignature.size()
        && std::equal(kPngSignature.begin(), kPngSignature.end(), d.begin());
}

QImage DecodePng(std::span<const std::uint8_t> d, const std::string& name)
{
    // The IHDR size first, so a huge declared image is refused before Qt allocates it.
    if (d.size() < binary::kRecordSize<PngHead>)
        throw EInvalidGraphic(name + ": PNG icon image is truncated");
    // PNG stores its numbers big-endian, hence the BigEndian32 calls on the raw header fields.
    const auto head = PictureReader(d, name).Read<PngHead>("PNG header");
    CheckPictureSize(BigEndian32(head.width), BigEndian32(head.height), name);
    QImage image;
    if (!image.loadFromData(d.data(), int(std::min<std::size_t>(d.size(), INT32_MAX)), "PNG")
        || image.isNull())
        throw EInvalidGraphic(name + ": PNG icon image is damaged");
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Returns the palette index with the smallest squared RGB distance, ignoring alpha. On a tie the
// lower index wins: grey A0A0A0 is 3072 from both C0C0C0 (7) and 808080 (8), and gives 7.
int NearestVga(QRgb c)
{
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const long dr = qRed(c) - qRed(kVgaPalette[std::size_t(i)]);
        const long dg = qGreen(c) - qGreen(kVgaPalette[std::size_t(i)]);
        const long db = qBlue(c) - qBlue(kVgaPalette[std::size_t(i)]);
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

bool TIcon::Empty() const
{
    return image_.isNull();
}
int TIcon::Width() const
{
    return kIconSide;
}
int TIcon::Height() const
{
    return kIconSide;
}

// A null image empties the icon, as both copies become null. The change is announced last, so a
// handler sees the two images already matching.
void TIcon::SetImage(QImage image)
{
    image_ = std::move(image);
    if (image_.isNull() || (image_.width() == kIconSide && image_.height() == kIconSide)) {
        sized_ = image_;
    } else {
        // Shrinking averages, so fine detail is not lost to dropped pixels; enlarging repeats
        // pixels, so a 16-pixel icon stays crisp as the old platform drew it.
        const bool shrinking = image_.width() > kIconSide || image_.height() > kIconSide;
        // Scaling works on premultiplied pixels so that the hidden colour of transparent pixels
        // does not bleed into the edges when they are averaged. The aspect ratio is not kept: a 48
        // x 24 image is stretched to fill the square.
        sized_ = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .scaled(kIconSide, kIconSide, Qt::IgnoreAspectRatio,
                         shrinking ? Qt::SmoothTransformation : Qt::FastTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
    }
    Changed();
}

void TIcon::Draw(TCanvas& canvas, const TRect& rect) const
{
    if (image_.isNull())
        return;
    QPainter& p = canvas.Painter();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Only the rectangle's top left corner is used; its right and bottom do not scale the icon.
    p.drawImage(QPoint(rect.Left, rect.Top), sized_);
    p.restore();
}

void TIcon::LoadFromResourceImage(std::span<const std::uint8_t> image)
{
    LoadFromResourceImage(image, "icon resource");
}

// SetImage is reached only after decoding has succeeded, so a throw on the way leaves the previous
// icon in place.
void TIcon::LoadFromResourceImage(std::span<const std::uint8_t> data, const std::string& name)
{
    if (IsPng(data)) {
        SetImage(DecodePng(data, name));
        return;
    }
    DibOptions options;
    options.iconHeight = true;
    options.useAlpha = true;
    DecodedDib dib = DecodeDib(data, name, options);
    QImage image = dib.image.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // A 32-bit image whose alpha bytes are all zero carries no real transparency, so it is treated
    // like the lower depths and needs its mask.
    const bool alphaChannel = dib.bitCount == 32 && dib.anyAlpha;
    // Mask rows hold one bit per pixel, padded to 4 bytes: 32 pixels take 4 bytes, 48 take 8.
    const std::size_t maskStride = ((std::size_t(w) + 31) / 32) * 4;
    const std::size_t maskSize = maskStride * std::size_t(h);
    // Comparing bitsEnd with the size first keeps the unsigned subtraction from wrapping round.
    const bool haveMask = dib.bitsEnd <= data.size() && data.size() - dib.bitsEnd >= maskSize;
    if (!haveMask && !alphaChannel)
        throw EInvalidGraphic(name + ": icon mask runs past the end of the data");
    if (!alphaChannel) {
        const std::uint8_t* mask = data.data() + dib.bitsEnd;
        for (int y = 0; y < h; ++y) {
            // The mask is stored bottom row first, while the image's row 0 is the top.
            const std::uint8_t* m = mask + maskStride * std::size_t(h - 1 - y);
            QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, bit 5.
                const bool transparent = (m[x >> 3] >> (7 - (x & 7))) & 1u;
                // Masked pixels lose their colour too; the others are made fully opaque.
                d[x] = transparent ? 0u : (d[x] | 0xFF000000u);
            }
        }
    }
    SetImage(std::move(image));
}

void TIcon::LoadFromIcoData(std::span<const std::uint8_t> data, const std::string& name)
{
    binary::Source source(data);
    const IconDirectory dir = ReadIconDirectory(source);
    const int chosen = ChooseIconEntry(dir.images);
    // A negative index means that no entry could be chosen, and the directory's own problem text
    // explains why.
    if (chosen < 0) {
        qCDebug(lcPictures) << "icon file refused:" << name.c_str() << dir.problem.c_str();
        throw EInvalidGraphic(name + ": " + dir.problem);
    }
    const IconImageEntry& e = dir.images[std::size_t(chosen)];
    LoadFromResourceImage(data.subspan(std::size_t(e.offset), std::size_t(e.size)), name);
}

void TIcon::LoadFromFile(const std::string& dosName)
{
    const auto bytes = ReadPictureFile(dosName);
    LoadFromIcoData(bytes, dosName);
}

std::vector<std::uint8_t> TIcon::SaveToIcoData() const
{
    if (image_.isNull())
        throw EInvalidGraphic("Cannot save an empty icon");
    const int w = sized_.width();
    const int h = sized_.height();
    const std::uint32_t xorStride = ((std::uint32_t(w) * 4 + 31) / 32) * 4;
    const std::uint32_t andStride = ((std::uint32_t(w) + 31) / 32) * 4;
    constexpr std::uint32_t kHeaderAndPalette
        = binary::kRecordSize<BitmapInfoHeader> + 16 * binary::kRecordSize<RgbQuad>;
    // For 32 x 32 the rows take 16 and 4 bytes, so the image is 40 + 64 + 20 * 32 = 744 bytes.
    const std::uint32_t imageSize = kHeaderAndPalette + (xorStride + andStride) * std::uint32_t(h);

    constexpr std::uint32_t kImageAt
        = binary::kRecordSize<IconDirHeader> + binary::kRecordSize<IconDirEntry>;
    binary::Writer out;
    out.Write(IconDirHeader { 0, 1, 1 });
    // The directory holds each side in one byte, where 0 stands for 256.
    out.Write(IconDirEntry { std::uint8_t(w == 256 ? 0 : w), std::uint8_t(h == 256 ? 0 : h), 16, 0,
        1, 4, imageSize, kImageAt });
    // The image's height counts the colour bits and the mask.
    out.Write(BitmapInfoHeader { binary::kRecordSize<BitmapInfoHeader>, w, h * 2, 1, 4, 0,
        (xorStride + andStride) * std::uint32_t(h), 0, 0, 16, 0 });
    for (QRgb c : kVgaPalette)
        out.Write(
            RgbQuad { std::uint8_t(qBlue(c)), std::uint8_t(qGreen(c)), std::uint8_t(qRed(c)), 0 });
    const QImage& img = sized_;
    std::vector<std::uint8_t> xorBits(std::size_t(xorStride) * std::size_t(h), 0);
    std::vector<std::uint8_t> andBits(std::size_t(andStride) * std::size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        // Rows are written bottom first, so file row y comes from image row h - 1 - y.
        const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(h - 1 - y));
        std::uint8_t* xr = xorBits.data() + std::size_t(xorStride) * std::size_t(y);
        std::uint8_t* ar = andBits.data() + std::size_t(andStride) * std::size_t(y);
        for (int x = 0; x < w; ++x) {
            // The mask can only show or hide a pixel, so partial alpha is cut at half: 127 becomes
            // transparent, 128 opaque.
            if (qAlpha(s[x]) < 128) { // transparent: black XOR under a set AND bit
                ar[x >> 3] = std::uint8_t(ar[x >> 3] | (0x80 >> (x & 7)));
                continue;
            }
            const int index = NearestVga(s[x]);
            // Two pixels share a byte, the even one in the high half: x = 5 with index 9 sets the
            // low half of byte 2.
            xr[x >> 1] = std::uint8_t(xr[x >> 1] | ((x & 1) ? index : index << 4));
        }
    }
    out.Bytes(xorBits);
    out.Bytes(andBits);
    return out.Take();
}

void TIcon::SaveToFile(const std::string& dosName) const
{
    // Encoding comes before any writing, so an empty icon throws without touching the file.
    const auto bytes = SaveToIcoData();
    WritePictureFile(dosName, bytes);
}

void TIcon::Assign(const TIcon& other)
{
    // Assigning an icon to itself returns early and raises no change.
    if (&other == this)
        return;
    SetImage(other.image_);
}

void TIcon::Assign(const QImage& image)
{
    SetImage(image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32));
}
