#pragma once
// What the icon harnesses check of an icon saved whole: it reads back as an icon file with an
// image under every entry, each inside it; and a module's icon whose image cannot be had is
// never saved whole. (The other way round a group may be too large to write.)
#include "platform/icons/extract_icon.h"
#include "platform/pictures/icon_directory.h"

#include <cstdlib>

inline void CheckIconGroupFile(IconSource& source, int index, bool imageHad, bool module)
{
    const auto ico = ReadIconGroupFile(source, index);
    if (module && ico && !imageHad)
        std::abort();
    if (!ico)
        return;
    IconSource written(*ico);
    const auto header = written.Get<IconDirHeader>(0);
    const IconDirectory dir = ReadIconDirectory(written);
    if (!header || header->count == 0 || dir.images.size() != header->count)
        std::abort();
}
