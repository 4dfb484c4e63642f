#pragma once
// What the icon extractor's calls by DOS name (extract_icon.cpp) share with its byte-level
// core (icon_extraction.cpp): a module's icon groups parsed once, and an icon's image or group
// read from an icon file or a parsed module.

#include "platform/icons/extract_icon.h"
#include "platform/icons/module_resources.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace icon_extraction {

// What a module's icons need, walked once: its usable groups in file order, and its icon
// images by id (found when the first image is asked for).
struct ParsedModule {
    IconFileKind kind = IconFileKind::Unknown;
    std::vector<ResourceSpan> groups;
    std::string groupDamage; // damage met after the groups listed
    bool iconsIndexed = false;
    std::vector<std::pair<long, ResourceSpan>> icons; // sorted by id, first in file order wins
    std::string iconDamage;
};

ParsedModule ParseModule(binary::Source& src, IconFileKind kind);
int GroupCount(const ParsedModule& parsed);

using Bytes = std::vector<std::uint8_t>;
// What is read of an icon file, and of a parsed module's icon `index`.
using IconFileRead = std::function<Bytes(IconSource& source, int index)>;
using ModuleRead = std::function<Bytes(IconSource& source, ParsedModule& parsed, int index)>;

// The count of the file in `source`, modules counted by `countModule`; the problem when none.
IconCountResult Count(IconSource& source, const std::function<int(IconFileKind)>& countModule);
// Icon `index` read by the one of the two that fits the file; none, with `problem`, on damage.
std::optional<Bytes> Read(IconSource& source, int index, std::string* problem,
    const IconFileRead& readIconFile, const std::function<Bytes(IconFileKind)>& readModule);

IconFileRead ImageOfIconFile(IconImagePick pick);
ModuleRead ImageOfGroup(IconImagePick pick);
Bytes IconFileOfIconFile(IconSource& source, int index);
Bytes ReadGroupFile(binary::Source& src, ParsedModule& parsed, int index);

} // namespace icon_extraction
