#pragma once
// The picture formats artvane knows, one row each: what the loader, the Clipart page's type
// filter, its conversion buttons and the start path all read. A new format is one row in
// picture_formats.cpp.

#include "platform/graphics/graphic.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// How a format's pictures behave on the Clipart page: a metafile or bitmap scales to the
// preview, an icon draws at its own size and is opened on the Icons page from the command line.
enum class PictureKind { Metafile, Bitmap, Icon };

struct PictureFormat {
    std::string extension; // without the dot, upper case: "WMF"
    std::string filterText; // the type filter's caption: "Windows meta file wmf"
    PictureKind kind;
    // Whether the Clipart page converts it to a bitmap.
    bool converts;
    // Whether the bytes carry this format's signature; a file whose extension lies is read
    // by the format its content names.
    bool (*signature)(std::span<const std::uint8_t> bytes);
    // Reads a whole file's bytes; throws EInvalidGraphic naming the file.
    std::unique_ptr<TGraphic> (*read)(
        std::span<const std::uint8_t> bytes, const std::string& nameForErrors);
    // A deep copy of a graphic of this format's class, null for any other class.
    std::unique_ptr<TGraphic> (*copy)(const TGraphic& graphic);

    std::string Mask() const; // "*.wmf"
};

// Every format, in the type filter's order.
const std::vector<PictureFormat>& PictureFormats();

// The format of a name by its extension (from the last ".", any letter case), null when none.
const PictureFormat* PictureFormatForName(const std::string& name);
// The format of a file mask such as the type filter's "*.wmf", null when none.
const PictureFormat* PictureFormatForMask(const std::string& mask);
// The format the bytes' signature names, null when none does.
const PictureFormat* PictureFormatForContent(std::span<const std::uint8_t> bytes);
// The row's place in PictureFormats(), -1 for null.
int PictureFormatIndex(const PictureFormat* format);

// The type filter's text: "caption|mask" for every format, joined by "|".
std::string PictureFilter();
