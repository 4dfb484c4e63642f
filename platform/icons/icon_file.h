#pragma once
// Icon files (.ICO) for the extractor: one icon, the image for the system icon size.

#include "platform/binary/source.h"
#include "platform/pictures/icon_choice.h"

#include <cstdint>
#include <string>
#include <vector>

// 1 when the file has an image inside it, else 0 with `problem` saying why.
int CountIconFileIcons(binary::Source& source, std::string& problem);
// The bytes of the chosen image; throws IconFormatError.
std::vector<std::uint8_t> ReadIconFileImage(
    binary::Source& source, int index, IconImagePick pick = IconImagePick::SystemSize);
