#pragma once
// Pictures written out in the formats today's programs read: PNG with transparency, SVG and
// PDF that keep a metafile's shapes and text as vectors, and the classic white-backed BMP.
// Each is the same drawing on our canvas, aimed at a raster image, Qt's SVG generator or its
// PDF writer.

#include "platform/pictures/picture.h"

#include <QImage>
#include <QSize>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

enum class OutputFormat { Bmp, Png, Svg, Pdf };

// A picture none of whose records could be drawn: no picture to write or to cache.
class ENothingDrawn : public EInvalidGraphic {
public:
    ENothingDrawn()
        : EInvalidGraphic("nothing in the picture can be drawn")
    {
    }
};

// "bmp", "png", "svg" or "pdf" in any letter case; none for anything else.
std::optional<OutputFormat> OutputFormatNamed(std::string_view name);
// The lower-case name, also the output file's extension without its dot.
const char* OutputFormatName(OutputFormat format);
// The name with its extension (from the last ".") replaced by the format's, in lower case as
// the bitmap conversion has always written it; appended when the name has none.
std::string OutputNameFor(const std::string& name, OutputFormat format);

// "WxH" (also "WXH") with both sides from 1 to the readers' largest side; none otherwise.
std::optional<QSize> ParseOutputSize(std::string_view text);

// A picture that can be drawn at any size: a metafile or bitmap from the picture registry,
// or an icon's image (drawn scaled, which the icon object itself never is).
class ExportPicture {
public:
    // Loads through the picture registry; an icon file also yields its largest image, drawn
    // when the size asked for is not the icon size. Throws the loader's error.
    void LoadFromFile(const std::string& dosName);
    // An icon image at its own size, with its transparency.
    void SetImage(const QImage& image);

    // The size the picture has of its own: a metafile's extent, a bitmap's, the icon size.
    QSize NaturalSize() const;
    // Whether the picture is drawn from shapes, so any size is as sharp as another.
    bool Scalable() const;
    // Whether drawing it draws text, which needs the fonts of a GUI application; shapes,
    // bitmaps and icon images draw without one.
    bool DrawsText() const;
    // Draws the picture scaled into `target`; returns whether anything was drawn.
    bool Draw(TCanvas& canvas, const QRect& target) const;
    // An icon's image at `size` (ARGB32), made without a painter (so without fonts or a GUI
    // application); null for metafiles and bitmaps.
    QImage IconImage(QSize size) const;

private:
    TPicture picture_;
    QImage image_; // an icon's largest image, null when there is none
};

// The picture drawn at `size` on transparency (ARGB32): shapes a metafile leaves undrawn and
// an icon's transparent pixels stay transparent. Throws ENothingDrawn for a metafile none of
// whose records could be drawn.
QImage RenderTransparent(const ExportPicture& picture, QSize size);
// The whole file of `format` for the picture drawn at `size`; `title` names an SVG or PDF.
// Throws ENothingDrawn as RenderTransparent does.
std::vector<std::uint8_t> RenderPicture(
    const ExportPicture& picture, OutputFormat format, QSize size, const std::string& title);

// Writes the picture file `dosName` as `format` beside it (OutputNameFor), at `size` or its
// own; returns the name written. BMP at the picture's own size is the bitmap conversion
// itself. Throws the loader's or the writer's error, and ENothingDrawn (writing nothing)
// for a metafile none of whose records could be drawn.
// With `intoFolder` the file goes into that DOS folder instead.
std::string ExportPictureFile(const std::string& dosName, OutputFormat format,
    std::optional<QSize> size = std::nullopt, const std::string& intoFolder = std::string());

// Writes `icon` as a PNG with its transparency when `fileName` ends in .PNG (any case): at
// the icon size, or with `ownSize` at the size of the image it was made from. False, with
// nothing written, for any other extension. Throws the writer's error.
bool SaveIconAsPng(const TIcon& icon, const std::string& fileName, bool ownSize = false);

// What follows `--convert` on the command line: `--to FORMAT` and `--size WxH` in any order,
// then the files (`--` ends the options).
struct ConvertArguments {
    OutputFormat format = OutputFormat::Bmp;
    std::optional<QSize> size;
    std::vector<std::string> files;
};
// False, with a message on `err`, for an unknown or malformed option.
bool ParseConvertArguments(
    const std::vector<std::string>& args, ConvertArguments& parsed, std::ostream& err);
