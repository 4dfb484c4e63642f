// The icon extractor's byte-level core: icon files and the group icons of NE and PE modules
// read from a bounded source, without Qt or the DOS layer (artvane-thumbnailer reads icons
// through it too). The calls by DOS name, the parsed-module cache and the icon objects are
// extract_icon.cpp's.

#include "platform/icons/icon_extraction.h"

#include "platform/binary/writer.h"
#include "platform/icons/icon_file.h"
#include "platform/pictures/icon_directory.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

struct MzHeader {
    std::array<std::uint8_t, 2> magic; // "MZ"
    std::array<std::uint8_t, 58> dosFields;
    std::uint32_t newHeader; // where the NE or PE header starts
    static constexpr auto kFields
        = std::tuple { &MzHeader::magic, &MzHeader::dosFields, &MzHeader::newHeader };
};
static_assert(binary::kRecordSize<MzHeader> == 0x40);

// A group icon resource's entry: an icon file entry with the RT_ICON id in place of the offset.
struct GroupIconEntry {
    std::uint8_t width;
    std::uint8_t height;
    std::uint8_t colours;
    std::uint8_t reserved;
    std::uint16_t planes;
    std::uint16_t bitCount;
    std::uint32_t bytesInRes;
    std::uint16_t id;
    static constexpr auto kFields = std::tuple { &GroupIconEntry::width, &GroupIconEntry::height,
        &GroupIconEntry::colours, &GroupIconEntry::reserved, &GroupIconEntry::planes,
        &GroupIconEntry::bitCount, &GroupIconEntry::bytesInRes, &GroupIconEntry::id };
};
static_assert(binary::kRecordSize<GroupIconEntry> == 14);

constexpr std::uint64_t kGroupHeader = binary::kRecordSize<IconDirHeader>;
// Largest icon file written from one group (a group of a dozen 256 x 256 images at 32 bits is
// about 3 MB).
constexpr std::uint64_t kMaxIconGroupBytes = 64u << 20;
constexpr std::uint64_t kGroupEntry = binary::kRecordSize<GroupIconEntry>;

const char* NotIconsText()
{
    return "the file is neither an icon file nor a Windows module";
}

std::optional<std::uint64_t> ModuleHeader(binary::Source& src)
{
    const auto mz = src.Get<MzHeader>(0);
    if (!mz)
        return std::nullopt;
    return mz->newHeader;
}

std::unique_ptr<ModuleResources> OpenModule(binary::Source& src, IconFileKind kind)
{
    const std::uint64_t header = IconNeed(ModuleHeader(src), "the MZ header is truncated");
    if (kind == IconFileKind::NewExecutable)
        return OpenNeResources(src, header);
    return OpenPeResources(src, header);
}

// A group's directory needs its header at least.
bool UsableGroup(const ResourceSpan& span)
{
    return span.size >= kGroupHeader;
}

} // namespace

namespace icon_extraction {

ParsedModule ParseModule(binary::Source& src, IconFileKind kind)
{
    ParsedModule parsed;
    parsed.kind = kind;
    auto module = OpenModule(src, kind);
    try {
        module->ForEach(ResourceType::GroupIcon, [&](ResourceSpan span, long) {
            if (UsableGroup(span))
                parsed.groups.push_back(span);
            return parsed.groups.size() < std::size_t(INT_MAX);
        });
    } catch (const IconFormatError& e) {
        // Damage after some groups: those before it are counted and can be extracted.
        if (parsed.groups.empty())
            throw;
        parsed.groupDamage = e.what();
    }
    return parsed;
}

} // namespace icon_extraction

namespace {

using icon_extraction::ParsedModule;

void IndexIcons(binary::Source& src, ParsedModule& parsed)
{
    if (parsed.iconsIndexed)
        return;
    auto module = OpenModule(src, parsed.kind);
    try {
        module->ForEach(ResourceType::Icon, [&](ResourceSpan span, long id) {
            parsed.icons.emplace_back(id, span);
            return true;
        });
    } catch (const IconFormatError& e) {
        parsed.iconDamage = e.what(); // the icons before the damage are still found
    }
    std::stable_sort(parsed.icons.begin(), parsed.icons.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    parsed.iconsIndexed = true;
}

std::optional<ResourceSpan> FindIcon(const ParsedModule& parsed, long id)
{
    const auto it = std::lower_bound(parsed.icons.begin(), parsed.icons.end(), id,
        [](const auto& entry, long wanted) { return entry.first < wanted; });
    if (it != parsed.icons.end() && it->first == id)
        return it->second;
    if (!parsed.iconDamage.empty())
        throw IconFormatError(parsed.iconDamage);
    return std::nullopt;
}

// The entries of group `index`, with the module's icons indexed when there are any.
std::vector<GroupIconEntry> GroupEntries(binary::Source& src, ParsedModule& parsed, int index)
{
    if (std::size_t(index) >= parsed.groups.size()) {
        if (!parsed.groupDamage.empty())
            throw IconFormatError(parsed.groupDamage);
        IconFail("there is no icon of that index");
    }
    const ResourceSpan group = parsed.groups[std::size_t(index)];
    const auto header
        = IconNeed(src.Get<IconDirHeader>(group.offset), "the icon group cannot be read");
    const std::uint64_t count
        = std::min<std::uint64_t>(header.count, (group.size - kGroupHeader) / kGroupEntry);
    std::vector<GroupIconEntry> entries;
    entries.reserve(std::size_t(count));
    for (std::uint64_t i = 0; i < count; ++i)
        entries.push_back(
            IconNeed(src.Get<GroupIconEntry>(group.offset + kGroupHeader + i * kGroupEntry),
                "the icon group cannot be read"));
    if (!entries.empty())
        IndexIcons(src, parsed);
    return entries;
}

// Where an entry's image lies: its icon resource, cut to the entry's exact size (the resource
// may be padded to the alignment); none when the module has no usable image for it.
std::optional<ResourceSpan> EntryImage(const ParsedModule& parsed, const GroupIconEntry& e)
{
    const auto found = FindIcon(parsed, e.id);
    if (!found || found->size == 0)
        return std::nullopt;
    ResourceSpan image = *found;
    if (e.bytesInRes > 0 && e.bytesInRes <= image.size)
        image.size = e.bytesInRes;
    if (image.size > kMaxIconImageBytes)
        return std::nullopt;
    return image;
}

std::vector<std::uint8_t> ReadGroupImage(
    binary::Source& src, ParsedModule& parsed, int index, IconImagePick pick)
{
    std::vector<IconImageEntry> images;
    for (const auto& e : GroupEntries(src, parsed, index)) {
        const auto image = EntryImage(parsed, e);
        if (!image)
            continue;
        const int bits = IconEntryBits(src, e.bitCount, e.colours, image->offset, image->size);
        images.push_back({ { e.width, e.height, bits }, image->offset, image->size });
    }
    const int chosen = ChooseIconEntry(images, pick);
    if (chosen < 0)
        IconFail("the icon has no image inside the file");
    const IconImageEntry& e = images[std::size_t(chosen)];
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(e.size));
    if (!src.Read(e.offset, bytes))
        IconFail("the icon image cannot be read");
    return bytes;
}

// An icon file of the images given: the directory (each entry as it came, with the offset of
// its bytes here), then the images in order, byte for byte.
class IconFileWriter {
public:
    // `entry.bytesInRes` bytes from `offset` of the source.
    void Add(IconDirEntry entry, std::uint64_t offset)
    {
        total_ += entry.bytesInRes;
        if (parts_.size() >= 0xFFFF || total_ > kMaxIconGroupBytes)
            IconFail("the icon group is too large to write");
        parts_.push_back({ entry, offset });
    }
    std::vector<std::uint8_t> Write(binary::Source& src) const
    {
        if (parts_.empty())
            IconFail("the icon has no image inside the file");
        binary::Writer out;
        out.Write(IconDirHeader { 0, 1, std::uint16_t(parts_.size()) });
        std::uint64_t at = binary::kRecordSize<
                               IconDirHeader> + parts_.size() * binary::kRecordSize<IconDirEntry>;
        for (const auto& [entry, offset] : parts_) {
            IconDirEntry placed = entry;
            placed.imageOffset = std::uint32_t(at);
            out.Write(placed);
            at += entry.bytesInRes;
        }
        std::vector<std::uint8_t> bytes = out.Take();
        bytes.resize(std::size_t(at));
        std::size_t next = std::size_t(
            binary::kRecordSize<IconDirHeader> + parts_.size() * binary::kRecordSize<IconDirEntry>);
        for (const auto& [entry, offset] : parts_) {
            if (!src.Read(offset, std::span(bytes).subspan(next, entry.bytesInRes)))
                IconFail("the icon image cannot be read");
            next += entry.bytesInRes;
        }
        return bytes;
    }

private:
    std::vector<std::pair<IconDirEntry, std::uint64_t>> parts_;
    std::uint64_t total_ = 0;
};

} // namespace

namespace icon_extraction {

std::vector<std::uint8_t> ReadGroupFile(binary::Source& src, ParsedModule& parsed, int index)
{
    IconFileWriter writer;
    for (const auto& e : GroupEntries(src, parsed, index))
        if (const auto image = EntryImage(parsed, e))
            writer.Add({ e.width, e.height, e.colours, e.reserved, e.planes, e.bitCount,
                           std::uint32_t(image->size), 0 },
                image->offset);
    return writer.Write(src);
}

} // namespace icon_extraction

namespace {

// An icon file's own images, as its directory lists them, each lying inside the file.
std::vector<std::uint8_t> ReadIconFileGroup(binary::Source& src)
{
    const auto header = IconNeed(src.Get<IconDirHeader>(0), "the icon directory cannot be read");
    IconFileWriter writer;
    for (std::uint64_t i = 0; i < header.count; ++i) {
        const auto e = src.Get<IconDirEntry>(
            binary::kRecordSize<IconDirHeader> + i * binary::kRecordSize<IconDirEntry>);
        if (!e)
            break; // a directory cut short keeps the entries before the cut
        if (e->bytesInRes == 0 || e->bytesInRes > kMaxIconImageBytes
            || std::uint64_t(e->imageOffset) + e->bytesInRes > src.Size())
            continue;
        writer.Add(*e, e->imageOffset);
    }
    return writer.Write(src);
}

} // namespace

IconFileKind DetectIconFileKind(IconSource& source)
{
    const auto head = source.Get<IconDirHeader>(0);
    if (!head)
        return IconFileKind::Unknown;
    std::array<std::uint8_t, 2> magic {};
    source.Read(0, magic);
    if (magic[0] == 'M' && magic[1] == 'Z') {
        const auto header = ModuleHeader(source);
        std::array<std::uint8_t, 4> sig {};
        if (!header || !source.Read(*header, sig))
            return IconFileKind::Unknown; // a DOS program, or a damaged one
        if (sig[0] == 'N' && sig[1] == 'E')
            return IconFileKind::NewExecutable;
        if (sig[0] == 'P' && sig[1] == 'E' && sig[2] == 0 && sig[3] == 0)
            return IconFileKind::PortableExecutable;
        return IconFileKind::Unknown;
    }
    if (head->reserved == 0 && head->type == 1)
        return IconFileKind::IconFile;
    return IconFileKind::Unknown;
}

namespace icon_extraction {

IconCountResult Count(IconSource& source, const std::function<int(IconFileKind)>& countModule)
{
    IconCountResult result;
    try {
        result.kind = DetectIconFileKind(source);
        switch (result.kind) {
        case IconFileKind::Unknown:
            result.problem = NotIconsText();
            break;
        case IconFileKind::IconFile:
            result.count = CountIconFileIcons(source, result.problem);
            break;
        case IconFileKind::NewExecutable:
        case IconFileKind::PortableExecutable:
            result.count = countModule(result.kind);
            break;
        }
    } catch (const IconFormatError& e) {
        result.count = 0;
        result.problem = e.what();
    }
    return result;
}

std::optional<Bytes> Read(IconSource& source, int index, std::string* problem,
    const IconFileRead& readIconFile, const std::function<Bytes(IconFileKind)>& readModule)
{
    try {
        if (index < 0)
            IconFail("there is no icon of that index");
        const IconFileKind kind = DetectIconFileKind(source);
        if (kind == IconFileKind::IconFile)
            return readIconFile(source, index);
        if (kind == IconFileKind::Unknown)
            IconFail(NotIconsText());
        return readModule(kind);
    } catch (const IconFormatError& e) {
        if (problem)
            *problem = e.what();
        return std::nullopt;
    }
}

int GroupCount(const ParsedModule& parsed)
{
    return int(std::min<std::size_t>(parsed.groups.size(), INT_MAX));
}

} // namespace icon_extraction

using namespace icon_extraction;

IconCountResult CountIcons(IconSource& source)
{
    return Count(source, [&](IconFileKind kind) { return GroupCount(ParseModule(source, kind)); });
}

namespace {

// One icon's image (by pick) or the whole group, from bytes.
std::optional<Bytes> ReadFromSource(IconSource& source, int index, std::string* problem,
    const IconFileRead& readIconFile, const ModuleRead& readModule)
{
    return Read(source, index, problem, readIconFile, [&](IconFileKind kind) {
        ParsedModule parsed = ParseModule(source, kind);
        return readModule(source, parsed, index);
    });
}

} // namespace

namespace icon_extraction {

IconFileRead ImageOfIconFile(IconImagePick pick)
{
    return [pick](IconSource& source, int index) { return ReadIconFileImage(source, index, pick); };
}

ModuleRead ImageOfGroup(IconImagePick pick)
{
    return [pick](IconSource& source, ParsedModule& parsed, int index) {
        return ReadGroupImage(source, parsed, index, pick);
    };
}

Bytes IconFileOfIconFile(IconSource& source, int index)
{
    if (index != 0)
        IconFail("an icon file holds one icon");
    return ReadIconFileGroup(source);
}

} // namespace icon_extraction

std::optional<std::vector<std::uint8_t>> ReadIconImage(
    IconSource& source, int index, std::string* problem, IconImagePick pick)
{
    return ReadFromSource(source, index, problem, ImageOfIconFile(pick), ImageOfGroup(pick));
}

std::optional<std::vector<std::uint8_t>> ReadIconGroupFile(
    IconSource& source, int index, std::string* problem)
{
    return ReadFromSource(source, index, problem, IconFileOfIconFile, ReadGroupFile);
}
