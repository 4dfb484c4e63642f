#pragma once
// The shell's icon extractor: the icons of an icon file (.ICO), of a 16-bit NE module (.EXE,
// .DLL, .ICL, .NIL, .VBX) or of a 32- or 64-bit PE module. One icon per icon group, in the
// file's order; of a group's images the one for the system icon size (32 x 32), richest colour
// depth first.
//
// The old call was one function: ExtractIcon(instance, file, -1) gave the count and
// ExtractIcon(instance, file, i) the i-th icon. Here the count is ExtractIconCount and the
// icon is ExtractIcon with i >= 0.
//
// Nothing in the file is trusted: every offset, size and count is checked against the file's
// real size before use, reads are capped, and each resource directory is walked at most once.

#include "platform/binary/source.h"
#include "platform/pictures/icon_directory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TIcon;

// A bounded random-access view of a file or of bytes in memory.
using IconSource = binary::Source;

enum class IconFileKind { Unknown, IconFile, NewExecutable, PortableExecutable };

struct IconCountResult {
    IconFileKind kind = IconFileKind::Unknown;
    int count = 0;
    std::string problem; // why the file yields no icons; empty when it was read
};

// Byte-level core, usable without files.
IconFileKind DetectIconFileKind(IconSource& source);
IconCountResult CountIcons(IconSource& source);
std::optional<std::vector<std::uint8_t>> ReadIconImage(IconSource& source, int index,
    std::string* problem = nullptr, IconImagePick pick = IconImagePick::SystemSize);
// Icon `index` as an icon file of its own, the group exactly as the file holds it: every image
// (every size and depth, PNG images kept) under its own directory entry, its bytes unchanged.
// An image the module lacks is left out; with none left, or on damage, none and `problem`.
std::optional<std::vector<std::uint8_t>> ReadIconGroupFile(
    IconSource& source, int index, std::string* problem = nullptr);

// The same by DOS file name. CountIconsInFile says why a file yields no icons (for messages).
IconCountResult CountIconsInFile(const std::string& dosName);
int ExtractIconCount(const std::string& dosName);
// Raw bytes of the chosen image of icon `index` (a DIB of doubled height, or a PNG): the one
// for the system icon size, or the group's largest.
std::optional<std::vector<std::uint8_t>> ExtractIconImage(
    const std::string& dosName, int index, IconImagePick pick = IconImagePick::SystemSize);
// The icon file of icon `index`; `problem` names the file.
std::optional<std::vector<std::uint8_t>> ExtractIconGroupFile(
    const std::string& dosName, int index, std::string* problem = nullptr);
// Icon `index` (0-based) as an icon object; nullptr when it cannot be had or decoded, and for
// a negative index (the count is ExtractIconCount).
std::unique_ptr<TIcon> ExtractIcon(const std::string& dosName, int index);

// The by-name calls keep the directories of the last few modules they parsed, checked against
// each file's size and modification time; this drops them (for measurements).
void ForgetParsedIconModules();
