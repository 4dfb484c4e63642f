#include "viewer/picture_export.h"

#include "platform/dos/dos_path.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/raster_ops.h"
#include "platform/icons/extract_icon.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/emf_metafile.h"
#include "platform/pictures/emf_records.h"
#include "platform/pictures/png_format.h"
#include "platform/pictures/wmf_records.h"
#include "platform/text/text.h"
#include "viewer/conversion.h"
#include "viewer/output_file.h"
#include "viewer/raster_op_device.h"
#include "viewer/svg_writer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <algorithm>
#include <array>

namespace {

// Indexed by OutputFormat and cast back to it from the index, so the order must match the enum:
// OutputFormat::Svg is 2 and so is "svg".
constexpr std::array<const char*, 4> kFormatNames = { "bmp", "png", "svg", "pdf" };

std::vector<std::uint8_t> export_Bytes(const QByteArray& bytes)
{
    return { bytes.begin(), bytes.end() };
}

void export_RequireDrawn(bool drew)
{
    if (!drew)
        throw ENothingDrawn();
}

// The picture drawn on an opaque background of one colour.
QImage export_OnBackground(const ExportPicture& picture, QSize size, QRgb background)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    {
        TCanvas canvas(&image);
        export_RequireDrawn(picture.Draw(canvas, QRect(QPoint(0, 0), size)));
    }
    return image;
}

// A metafile is drawn on transparency at once. Only one that drew with a raster operation
// (which means nothing there) or copied colours over what was under them is played again,
// twice, on white and on black, and the two made one (MatteOf).
QImage export_Metafile(const ExportPicture& picture, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        const gdi::CompositionWatch watch(image);
        {
            TCanvas canvas(&image);
            export_RequireDrawn(picture.Draw(canvas, QRect(QPoint(0, 0), size)));
        }
        if (!watch.Noted()) {
            image.convertTo(QImage::Format_ARGB32); // in place: no second image
            return image;
        }
    }
    const QImage onWhite = export_OnBackground(picture, size, 0xFFFFFFFFu);
    return MatteOf(onWhite, export_OnBackground(picture, size, 0xFF000000u), onWhite.rect());
}

// The file name part of a DOS name: what an SVG or PDF is titled.
std::string export_Title(const std::string& dosName)
{
    return ExtractFileName(dosName);
}

std::vector<std::uint8_t> export_Png(const QImage& image)
{
    return EncodePng(image);
}

// A vector file and whether its drawing needed the bitmaps of raster operations.
struct VectorFile {
    QByteArray bytes;
    bool neededBitmaps = false;
};

// The picture drawn on `target` through a raster operation device. A first drawing hands
// raster operations on as they are; only when it found one that needs the bitmaps is the
// picture drawn again, with them, so pictures without pay nothing for them.
template <class DrawFile> std::vector<std::uint8_t> export_Vector(DrawFile drawFile)
{
    VectorFile file = drawFile(false);
    if (file.neededBitmaps)
        file = drawFile(true);
    return export_Bytes(file.bytes);
}

// Draws on a raster operation device over `target`; returns whether it needed the bitmaps.
bool export_DrawThrough(
    QPainter& target, const ExportPicture& picture, QSize size, bool bitmaps, bool lossless)
{
    RasterOpDevice device(target, size, bitmaps);
    {
        TCanvas canvas(&device);
        // Qt would keep bitmaps and icons as JPEG, blurring their pixels.
        if (lossless)
            canvas.Painter().setRenderHint(QPainter::LosslessImageRendering);
        export_RequireDrawn(picture.Draw(canvas, QRect(QPoint(0, 0), size)));
    }
    return device.NeededBitmaps();
}

std::vector<std::uint8_t> export_Svg(
    const ExportPicture& picture, QSize size, const std::string& title)
{
    return export_Vector([&](bool bitmaps) {
        SvgDocument svg(size, QString::fromStdString(title));
        VectorFile file;
        {
            QPainter target(svg.Device());
            file.neededBitmaps = export_DrawThrough(target, picture, size, bitmaps, false);
        }
        file.bytes = svg.Svg();
        return file;
    });
}

std::vector<std::uint8_t> export_Pdf(
    const ExportPicture& picture, QSize size, const std::string& title)
{
    return export_Vector([&](bool bitmaps) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        VectorFile file;
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(96);
            writer.setCreator(QStringLiteral("artvane"));
            writer.setTitle(QString::fromStdString(title));
            // One page the size of the picture at the screen's 96 pixels per inch.
            const QPageSize page(QSizeF(size.width() * 72.0 / 96.0, size.height() * 72.0 / 96.0),
                QPageSize::Point, QString(), QPageSize::ExactMatch);
            writer.setPageLayout(QPageLayout(page, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            QPainter target(&writer);
            file.neededBitmaps = export_DrawThrough(target, picture, size, bitmaps, true);
        }
        file.bytes = buffer.data();
        return file;
    });
}

} // namespace

std::optional<OutputFormat> OutputFormatNamed(std::string_view name)
{
    for (std::size_t i = 0; i < kFormatNames.size(); ++i)
        if (EqualsIgnoreAsciiCase(std::string(name), kFormatNames[i]))
            return OutputFormat(i);
    return std::nullopt;
}

const char* OutputFormatName(OutputFormat format)
{
    return kFormatNames[std::size_t(format)];
}

// Only the last extension goes: "photo.old.wmf" as PNG becomes "photo.old.png".
std::string OutputNameFor(const std::string& name, OutputFormat format)
{
    const std::string ext = std::string(".") + OutputFormatName(format);
    return name.substr(0, name.size() - DosExtension(name).size()) + ext;
}

std::optional<QSize> ParseOutputSize(std::string_view text)
{
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto w = ParseWholeNumber(text.substr(0, x), 1, kMaxPictureSide);
    const auto h = ParseWholeNumber(text.substr(x + 1), 1, kMaxPictureSide);
    if (!w || !h || (long long)(*w) * *h > kMaxPicturePixels)
        return std::nullopt;
    return QSize(*w, *h);
}

void ExportPicture::LoadFromFile(const std::string& dosName)
{
    picture_.LoadFromFile(dosName);
    // Cleared so that an image from an earlier load does not stay behind; metafiles and bitmaps
    // leave it null.
    image_ = QImage();
    if (!picture_.Icon())
        return;
    // The icon object holds the image for the icon size; larger outputs want the largest.
    if (const auto bytes = ExtractIconImage(dosName, 0, IconImagePick::Largest)) {
        TIcon largest;
        // Failing to decode the largest image does not fail the load, since the registry has
        // already accepted the icon. Only EInvalidGraphic is absorbed; other exceptions still
        // reach the caller.
        try {
            largest.LoadFromResourceImage(*bytes, dosName);
            image_ = largest.Image();
        } catch (const EInvalidGraphic&) {
            image_ = picture_.Icon()->Image(); // the one the loader could decode
        }
    } else {
        image_ = picture_.Icon()->Image();
    }
}

void ExportPicture::SetImage(const QImage& image)
{
    // A graphic takes precedence over `image_` in NaturalSize and IconImage, so the old one has to
    // go before the new image can count.
    picture_.Clear();
    image_ = image.convertToFormat(QImage::Format_ARGB32);
}

QSize ExportPicture::NaturalSize() const
{
    // For a loaded icon this is the icon size even when `image_` is larger: with an icon size of
    // 32 x 32 and a 256 x 256 image the answer is 32 x 32. After SetImage there is no graphic, and
    // the image's own size is used.
    if (picture_.Graphic())
        return QSize(picture_.Width(), picture_.Height());
    return image_.size();
}

bool ExportPicture::Scalable() const
{
    // Every format of the registry but bitmaps and icons is drawn from records: metafiles of
    // either kind.
    return picture_.Graphic() && !picture_.Bitmap() && !picture_.Icon();
}

QImage ExportPicture::IconImage(QSize size) const
{
    // The null image is also the signal by which Draw and RenderTransparent know to draw the
    // picture itself.
    if (size.isEmpty() || (picture_.Graphic() && !picture_.Icon()))
        return {};
    // At the icon size the image the icon object draws, as the bitmap conversion has it.
    if (picture_.Icon() && size == NaturalSize())
        return picture_.Icon()->SizedImage().convertToFormat(QImage::Format_ARGB32);
    if (image_.isNull() || image_.size() == size)
        return image_;
    // Shrinking on either side counts as smaller and is smoothed, so 64 x 64 to 32 x 128 is
    // smooth. Pure enlargement repeats pixels and keeps their edges hard. The aspect ratio follows
    // the size asked for.
    const bool smaller = size.width() < image_.width() || size.height() < image_.height();
    return image_.scaled(
        size, Qt::IgnoreAspectRatio, smaller ? Qt::SmoothTransformation : Qt::FastTransformation);
}

bool ExportPicture::DrawsText() const
{
    if (const TMetafile* wmf = picture_.Metafile())
        return std::any_of(wmf->Records().begin(), wmf->Records().end(), [](const auto& r) {
            return r.function == wmf::META_TEXTOUT || r.function == wmf::META_EXTTEXTOUT;
        });
    // With no graphic, as after SetImage, the cast yields null and the final return gives false.
    // The scans look only for the presence of a text record, not whether its text would be
    // visible.
    if (const auto* emf = dynamic_cast<const TEnhMetafile*>(picture_.Graphic()))
        return std::any_of(emf->Records().begin(), emf->Records().end(), [](const auto& r) {
            switch (r.type) {
            case emf::EMR_EXTTEXTOUTA:
            case emf::EMR_EXTTEXTOUTW:
            case emf::EMR_POLYTEXTOUTA:
            case emf::EMR_POLYTEXTOUTW:
            case emf::EMR_SMALLTEXTOUT:
                return true;
            default:
                return false;
            }
        });
    // A metafile of a kind not known here may draw text.
    return Scalable();
}

bool ExportPicture::Draw(TCanvas& canvas, const QRect& target) const
{
    if (target.isEmpty())
        return false;
    const QImage icon = IconImage(target.size());
    if (icon.isNull())
        return picture_.DrawReporting(canvas, TRect::FromQRect(target));
    QPainter& p = canvas.Painter();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(target.topLeft(), icon);
    p.restore();
    return true;
}

QImage RenderTransparent(const ExportPicture& picture, QSize size)
{
    if (picture.Scalable())
        return export_Metafile(picture, size);
    if (const QImage icon = picture.IconImage(size); !icon.isNull())
        return icon;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        TCanvas canvas(&image);
        export_RequireDrawn(picture.Draw(canvas, QRect(QPoint(0, 0), size)));
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

std::vector<std::uint8_t> RenderPicture(
    const ExportPicture& picture, OutputFormat format, QSize size, const std::string& title)
{
    // Checked before any encoder runs, since an empty size would give a null image or a page
    // without area. A picture that was never loaded has such a natural size.
    if (size.isEmpty())
        throw EInvalidGraphic(title + ": the picture has no size");
    switch (format) {
    case OutputFormat::Bmp:
        return EncodeBmp24(export_OnBackground(picture, size, 0xFFFFFFFFu));
    case OutputFormat::Png:
        return export_Png(RenderTransparent(picture, size));
    case OutputFormat::Svg:
        return export_Svg(picture, size, title);
    case OutputFormat::Pdf:
        return export_Pdf(picture, size, title);
    }
    return {};
}

std::string ExportPictureFile(const std::string& dosName, OutputFormat format,
    std::optional<QSize> size, const std::string& intoFolder)
{
    if (format == OutputFormat::Bmp && !size)
        return ConvertToBitmap(dosName, true, intoFolder);
    const std::string output = OutputInFolder(OutputNameFor(dosName, format), intoFolder);
    // A picture already of the format would be written over itself.
    if (EqualsIgnoreAsciiCase(output, dosName))
        throw EInvalidGraphic(dosName + ": the picture is already a "
            + UpperAscii(OutputFormatName(format)) + " file");
    ExportPicture picture;
    picture.LoadFromFile(dosName);
    const auto bytes = RenderPicture(
        picture, format, size.value_or(picture.NaturalSize()), export_Title(dosName));
    // Beside the source, never over a file whose name differs only in letter case.
    return WriteOutputFile(output, bytes);
}

bool SaveIconAsPng(const TIcon& icon, const std::string& fileName, bool ownSize)
{
    // An empty icon also gives false, so false does not by itself mean a different extension.
    if (!EqualsIgnoreAsciiCase(PictureExtension(fileName), ".PNG") || icon.Empty())
        return false;
    ExportPicture picture;
    // The natural size is now that of this image, so RenderTransparent returns it unscaled and
    // without a painter.
    picture.SetImage(ownSize ? icon.Image() : icon.SizedImage());
    WriteOutputFile(fileName, export_Png(RenderTransparent(picture, picture.NaturalSize())));
    return true;
}

// Files and options may be mixed, and a repeated option replaces the earlier value. "--to png
// a.wmf -- -b.wmf" gives PNG with the files "a.wmf" and "-b.wmf". An empty file list still returns
// true, and after a failure `parsed` may be partly filled.
bool ParseConvertArguments(
    const std::vector<std::string>& args, ConvertArguments& parsed, std::ostream& err)
{
    parsed = {};
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!options || !arg.starts_with("-")) {
            parsed.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options = false;
            continue;
        }
        if (arg != "--to" && arg != "--size") {
            err << "artvane: unknown option " << arg << " for --convert\n";
            return false;
        }
        if (i + 1 == args.size()) {
            err << "artvane: " << arg << " needs a value\n";
            return false;
        }
        // Advancing the index consumes the value, so it is not read again as a file. It is taken
        // even if it starts with a dash: in "--to --size" the format is "--size", which is
        // refused.
        const std::string& value = args[++i];
        if (arg == "--to") {
            const auto format = OutputFormatNamed(value);
            if (!format) {
                err << "artvane: --to takes bmp, png, svg or pdf, not \"" << value << "\"\n";
                return false;
            }
            parsed.format = *format;
        } else {
            parsed.size = ParseOutputSize(value);
            if (!parsed.size) {
                err << "artvane: --size takes WIDTHxHEIGHT in pixels, each from 1 to "
                    << kMaxPictureSide << ", not \"" << value << "\"\n";
                return false;
            }
        }
    }
    return true;
}
