/*
 * Counts and reads the single icon of an icon file. Both functions parse the directory afresh from
 * the source; the counter reports failure through its problem text, the reader by throwing.
 */
#include "platform/icons/icon_file.h"

#include "platform/icons/module_resources.h"
#include "platform/pictures/icon_directory.h"

int CountIconFileIcons(binary::Source& source, std::string& problem)
{
    const IconDirectory dir = ReadIconDirectory(source);
    if (dir.images.empty()) {
        problem = dir.problem;
        return 0;
    }
    // However many images the directory lists, they are renditions of one icon.
    return 1;
}

std::vector<std::uint8_t> ReadIconFileImage(binary::Source& source, int index, IconImagePick pick)
{
    if (index != 0)
        IconFail("an icon file holds one icon");
    const IconDirectory dir = ReadIconDirectory(source);
    const int chosen = ChooseIconEntry(dir.images, pick);
    if (chosen < 0)
        IconFail("the icon has no image inside the file");
    const IconImageEntry& e = dir.images[std::size_t(chosen)];
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(e.size));
    if (!source.Read(e.offset, bytes))
        IconFail("the icon image cannot be read");
    return bytes;
}
