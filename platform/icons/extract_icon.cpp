#include "platform/icons/extract_icon.h"

#include "platform/dos/dos_file.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/icon_choice.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>

namespace {

constexpr std::uint64_t kPageBytes = 16 * 1024;
constexpr std::uint64_t kPageSlots = 64;

// A damaged structure; caught at the entry points and turned into a problem text.
class IconFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const char* what)
{
    throw IconFormatError(what);
}

template <typename T> T Need(std::optional<T> value, const char* what)
{
    if (!value)
        Fail(what);
    return *value;
}

std::uint16_t Le16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

struct ResourceSpan {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

enum class ResourceType { Icon, GroupIcon };

// The resources of one module. ForEach visits the resources of a type in file order, only
// those whose data lies inside the file; `id` is the integer name, -1 for a named resource.
// The visitor returns false to stop.
class ModuleResources {
public:
    using Visitor = std::function<bool(ResourceSpan span, long id)>;
    virtual ~ModuleResources() = default;
    virtual void ForEach(ResourceType type, const Visitor& visit) = 0;
};

// --- NE: a resource table of TYPEINFO records, each followed by its NAMEINFO records, with
// offsets and lengths in units of 1 << alignment shift.
class NeResources : public ModuleResources {
public:
    NeResources(IconSource& source, std::uint64_t header)
        : src_(source)
    {
        const auto table = Need(src_.U16(header + 0x24), "the NE header is truncated");
        const auto residentNames = Need(src_.U16(header + 0x26), "the NE header is truncated");
        // Linkers leave the table empty by pointing it at the resident name table.
        if (table == residentNames) {
            empty_ = true;
            return;
        }
        table_ = header + table;
        shift_ = Need(src_.U16(table_), "the resource table lies past the end of the file");
        if (shift_ > 30)
            Fail("the resource alignment shift is out of range");
    }

    void ForEach(ResourceType type, const Visitor& visit) override
    {
        if (empty_)
            return;
        const std::uint16_t wanted = type == ResourceType::Icon ? 0x8003 : 0x800E;
        std::uint64_t pos = table_ + 2;
        for (;;) {
            const auto typeId
                = Need(src_.U16(pos), "the resource table runs past the end of the file");
            if (typeId == 0)
                return;
            const auto count
                = Need(src_.U16(pos + 2), "the resource table runs past the end of the file");
            pos += 8;
            if (!src_.Contains(pos, std::uint64_t(count) * 12))
                Fail("the resource table runs past the end of the file");
            if (typeId == wanted) {
                for (std::uint64_t i = 0; i < count; ++i) {
                    std::array<std::uint8_t, 12> info {};
                    if (!src_.Read(pos + i * 12, info))
                        Fail("the resource table cannot be read");
                    const ResourceSpan span { std::uint64_t(Le16(&info[0])) << shift_,
                        std::uint64_t(Le16(&info[2])) << shift_ };
                    const std::uint16_t rawId = Le16(&info[6]);
                    const long id = (rawId & 0x8000) ? long(rawId & 0x7FFF) : -1;
                    if (src_.Contains(span.offset, span.size) && !visit(span, id))
                        return;
                }
            }
            pos += std::uint64_t(count) * 12;
        }
    }

private:
    IconSource& src_;
    std::uint64_t table_ = 0;
    unsigned shift_ = 0;
    bool empty_ = false;
};

// --- PE: the resource data directory, a tree of type, name and language directories.
class PeResources : public ModuleResources {
public:
    PeResources(IconSource& source, std::uint64_t header)
        : src_(source)
    {
        const std::uint64_t coff = header + 4;
        const auto sections = Need(src_.U16(coff + 2), "the PE header is truncated");
        const auto optionalSize = Need(src_.U16(coff + 16), "the PE header is truncated");
        const std::uint64_t opt = coff + 20;
        const auto magic = Need(src_.U16(opt), "the optional header is truncated");
        std::uint64_t countAt = 0;
        std::uint64_t dirsAt = 0;
        if (magic == 0x10B) { // PE32
            countAt = 92;
            dirsAt = 96;
        } else if (magic == 0x20B) { // PE32+
            countAt = 108;
            dirsAt = 112;
        } else {
            Fail("the optional header is of an unknown kind");
        }
        const auto dirCount = Need(src_.U32(opt + countAt), "the optional header is truncated");
        constexpr int kResourceDir = 2;
        if (dirCount <= kResourceDir || optionalSize < dirsAt + (kResourceDir + 1) * 8)
            return; // no resource directory at all
        const auto rva
            = Need(src_.U32(opt + dirsAt + kResourceDir * 8), "the optional header is truncated");
        if (rva == 0)
            return;

        const std::uint64_t table = opt + optionalSize;
        if (!src_.Contains(table, std::uint64_t(sections) * 40))
            Fail("the section table runs past the end of the file");
        sections_.reserve(sections);
        for (std::uint64_t i = 0; i < sections; ++i) {
            std::array<std::uint8_t, 40> raw {};
            if (!src_.Read(table + i * 40, raw))
                Fail("the section table cannot be read");
            sections_.push_back({ Le32(&raw[12]), Le32(&raw[16]), Le32(&raw[20]) });
        }
        for (const auto& s : sections_) {
            if (rva >= s.va && rva - s.va < s.rawSize) {
                root_ = std::uint64_t(s.rawPointer) + (rva - s.va);
                end_
                    = std::min<std::uint64_t>(std::uint64_t(s.rawPointer) + s.rawSize, src_.Size());
                break;
            }
        }
        if (end_ == 0 || root_ >= end_)
            Fail("the resource directory lies outside the file's sections");
        present_ = true;
    }

    void ForEach(ResourceType type, const Visitor& visit) override
    {
        if (!present_)
            return;
        const std::uint32_t wanted = type == ResourceType::Icon ? 3 : 14;
        // A sound tree visits each entry once; overlapping or shared directories would make
        // the walk quadratic, so the entries walked are bounded by what the section can hold.
        budget_ = (end_ - root_) / 8 + 64;
        std::set<std::uint32_t> walked;
        const Directory root = ReadDirectory(0);
        for (std::uint32_t t = 0; t < root.count; ++t) {
            const Entry typeEntry = ReadEntry(root, t);
            if ((typeEntry.name & 0x80000000u) || typeEntry.name != wanted
                || !(typeEntry.data & 0x80000000u))
                continue;
            const std::uint32_t namesAt = typeEntry.data & 0x7FFFFFFFu;
            if (!walked.insert(namesAt).second)
                continue;
            const Directory names = ReadDirectory(namesAt);
            for (std::uint32_t n = 0; n < names.count; ++n) {
                const Entry nameEntry = ReadEntry(names, n);
                const long id = (nameEntry.name & 0x80000000u) ? -1 : long(nameEntry.name);
                std::uint32_t dataAt = nameEntry.data;
                if (dataAt & 0x80000000u) {
                    // The first language; its data entry, never a deeper directory.
                    const Directory languages = ReadDirectory(dataAt & 0x7FFFFFFFu);
                    if (languages.count == 0)
                        continue;
                    dataAt = ReadEntry(languages, 0).data;
                    if (dataAt & 0x80000000u)
                        continue;
                }
                const auto span = DataSpan(dataAt);
                if (span && !visit(*span, id))
                    return;
            }
        }
    }

private:
    struct Section {
        std::uint32_t va;
        std::uint32_t rawSize;
        std::uint32_t rawPointer;
    };
    struct Directory {
        std::uint64_t entries = 0; // file offset of the first entry
        std::uint32_t count = 0;
    };
    struct Entry {
        std::uint32_t name;
        std::uint32_t data;
    };

    bool InTree(std::uint64_t at, std::uint64_t length) const
    {
        return at >= root_ && at <= end_ && length <= end_ - at;
    }

    Directory ReadDirectory(std::uint32_t offset)
    {
        const std::uint64_t at = root_ + offset;
        if (!InTree(at, 16))
            Fail("a resource directory lies past the end of its section");
        std::array<std::uint8_t, 16> raw {};
        if (!src_.Read(at, raw))
            Fail("a resource directory cannot be read");
        const std::uint32_t count = std::uint32_t(Le16(&raw[12])) + Le16(&raw[14]);
        if (!InTree(at + 16, std::uint64_t(count) * 8))
            Fail("a resource directory runs past the end of its section");
        if (count > budget_)
            Fail("the resource directories are tangled");
        budget_ -= count;
        return { at + 16, count };
    }

    Entry ReadEntry(const Directory& dir, std::uint32_t i)
    {
        std::array<std::uint8_t, 8> raw {};
        if (!src_.Read(dir.entries + std::uint64_t(i) * 8, raw))
            Fail("a resource directory cannot be read");
        return { Le32(&raw[0]), Le32(&raw[4]) };
    }

    // A data entry holds the RVA and size of the resource; none when they are outside the file.
    std::optional<ResourceSpan> DataSpan(std::uint32_t offset)
    {
        const std::uint64_t at = root_ + offset;
        std::array<std::uint8_t, 8> raw {};
        if (!InTree(at, 16) || !src_.Read(at, raw))
            return std::nullopt;
        const std::uint32_t rva = Le32(&raw[0]);
        const std::uint32_t size = Le32(&raw[4]);
        for (const auto& s : sections_) {
            if (rva < s.va || rva - s.va >= s.rawSize || size > s.rawSize - (rva - s.va))
                continue;
            const std::uint64_t file = std::uint64_t(s.rawPointer) + (rva - s.va);
            if (!src_.Contains(file, size))
                return std::nullopt;
            return ResourceSpan { file, size };
        }
        return std::nullopt;
    }

    IconSource& src_;
    std::vector<Section> sections_;
    std::uint64_t root_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t budget_ = 0;
    bool present_ = false;
};

std::unique_ptr<ModuleResources> OpenModule(IconSource& src, IconFileKind kind)
{
    const std::uint64_t header = Need(src.U32(0x3C), "the MZ header is truncated");
    if (kind == IconFileKind::NewExecutable)
        return std::make_unique<NeResources>(src, header);
    return std::make_unique<PeResources>(src, header);
}

// A group's directory: GRPICONDIR, then 14-byte entries naming RT_ICON resources by id.
bool UsableGroup(const ResourceSpan& span)
{
    return span.size >= 6;
}

int BitsFromColours(unsigned colours)
{
    int bits = 0;
    while (bits < 8 && (1u << bits) < colours)
        ++bits;
    return colours == 0 ? 0 : bits;
}

// Colour depth from the image itself, for directory entries that leave it out.
int BitsFromImage(IconSource& src, std::uint64_t offset, std::uint64_t size)
{
    std::array<std::uint8_t, 26> head {};
    if (size < head.size() || !src.Read(offset, head))
        return 0;
    static constexpr std::uint8_t png[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (std::equal(png, png + 8, head.begin())) {
        static constexpr int channels[7] = { 1, 0, 3, 1, 2, 0, 4 };
        const int colourType = head[25];
        return colourType < 7 ? head[24] * channels[colourType] : 0;
    }
    return Le16(&head[14]);
}

struct Candidate {
    IconCandidate shape;
    ResourceSpan image;
};

int EntryBits(
    IconSource& src, std::uint16_t bitCount, std::uint8_t colours, const ResourceSpan& image)
{
    if (bitCount != 0)
        return bitCount;
    if (int bits = BitsFromColours(colours))
        return bits;
    return BitsFromImage(src, image.offset, image.size);
}

std::optional<std::vector<std::uint8_t>> ReadChosen(
    IconSource& src, const std::vector<Candidate>& candidates)
{
    std::vector<IconCandidate> shapes;
    shapes.reserve(candidates.size());
    for (const auto& c : candidates)
        shapes.push_back(c.shape);
    const int chosen = ChooseIconImage(shapes);
    if (chosen < 0)
        Fail("the icon has no image inside the file");
    const ResourceSpan& span = candidates[std::size_t(chosen)].image;
    if (span.size > kMaxIconImageBytes)
        Fail("the icon image is too large");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(span.size));
    if (!src.Read(span.offset, bytes))
        Fail("the icon image cannot be read");
    return bytes;
}

// --- ICO: ICONDIR, then 16-byte entries with the image's offset and size in the file.
struct IcoEntry {
    IconCandidate shape;
    ResourceSpan image;
    std::uint8_t colours;
    std::uint16_t bitCount;
};

std::vector<IcoEntry> ReadIcoEntries(IconSource& src)
{
    const auto count = Need(src.U16(4), "the icon directory is truncated");
    std::vector<IcoEntry> entries;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, 16> raw {};
        if (!src.Read(6 + i * 16, raw))
            break; // a directory cut short keeps the entries that are there
        const ResourceSpan image { Le32(&raw[12]), Le32(&raw[8]) };
        if (image.size == 0 || image.size > kMaxIconImageBytes
            || !src.Contains(image.offset, image.size))
            continue;
        entries.push_back({ { raw[0], raw[1], 0 }, image, raw[2], Le16(&raw[6]) });
    }
    return entries;
}

int CountGroups(IconSource& src, IconFileKind kind)
{
    auto module = OpenModule(src, kind);
    long count = 0;
    try {
        module->ForEach(ResourceType::GroupIcon, [&](ResourceSpan span, long) {
            if (UsableGroup(span))
                ++count;
            return count < INT_MAX;
        });
    } catch (const IconFormatError&) {
        // Damage after some groups: those before it are counted. Extraction walks in the
        // same order and stops at its group, so it reaches exactly these.
        if (count == 0)
            throw;
    }
    return int(count);
}

std::optional<std::vector<std::uint8_t>> ReadGroupImage(
    IconSource& src, IconFileKind kind, int index)
{
    auto module = OpenModule(src, kind);
    std::optional<ResourceSpan> group;
    long seen = 0;
    module->ForEach(ResourceType::GroupIcon, [&](ResourceSpan span, long) {
        if (UsableGroup(span) && seen++ == index) {
            group = span;
            return false;
        }
        return true;
    });
    if (!group)
        Fail("there is no icon of that index");

    std::array<std::uint8_t, 6> head {};
    if (!src.Read(group->offset, head))
        Fail("the icon group cannot be read");
    const std::uint64_t count = std::min<std::uint64_t>(Le16(&head[4]), (group->size - 6) / 14);
    struct Wanted {
        std::array<std::uint8_t, 14> raw;
        std::optional<ResourceSpan> image;
    };
    std::vector<Wanted> wanted(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!src.Read(group->offset + 6 + i * 14, wanted[std::size_t(i)].raw))
            Fail("the icon group cannot be read");
    }
    // Entries by id, so a huge group over a huge icon list stays a sorted lookup per icon.
    std::vector<std::pair<long, std::size_t>> byId;
    byId.reserve(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i)
        byId.emplace_back(Le16(&wanted[i].raw[12]), i);
    std::sort(byId.begin(), byId.end());
    std::size_t missing = wanted.size();
    if (missing > 0) {
        module->ForEach(ResourceType::Icon, [&](ResourceSpan span, long id) {
            auto it
                = std::lower_bound(byId.begin(), byId.end(), std::pair<long, std::size_t>(id, 0));
            for (; it != byId.end() && it->first == id; ++it) {
                auto& w = wanted[it->second];
                if (!w.image) {
                    w.image = span;
                    --missing;
                }
            }
            return missing > 0;
        });
    }

    std::vector<Candidate> candidates;
    for (const auto& w : wanted) {
        if (!w.image || w.image->size == 0)
            continue;
        ResourceSpan image = *w.image;
        // The entry's size is exact; the resource may be padded to the alignment.
        const std::uint32_t declared = Le32(&w.raw[8]);
        if (declared > 0 && declared <= image.size)
            image.size = declared;
        if (image.size > kMaxIconImageBytes)
            continue;
        const int bits = EntryBits(src, Le16(&w.raw[6]), w.raw[2], image);
        candidates.push_back({ { w.raw[0], w.raw[1], bits }, image });
    }
    return ReadChosen(src, candidates);
}

std::optional<std::vector<std::uint8_t>> ReadIcoImage(IconSource& src, int index)
{
    if (index != 0)
        Fail("an icon file holds one icon");
    std::vector<Candidate> candidates;
    for (const auto& e : ReadIcoEntries(src)) {
        IconCandidate shape = e.shape;
        shape.bitCount = EntryBits(src, e.bitCount, e.colours, e.image);
        candidates.push_back({ shape, e.image });
    }
    return ReadChosen(src, candidates);
}

const char* NotIconsText()
{
    return "the file is neither an icon file nor a Windows module";
}

} // namespace

// --- IconSource ----------------------------------------------------------------------------

IconSource::IconSource(std::span<const std::uint8_t> bytes)
    : bytes_(bytes)
    , size_(bytes.size())
{
}

IconSource::IconSource(DosFile& file)
    : file_(&file)
    , size_(file.Size())
{
}

bool IconSource::Read(std::uint64_t offset, std::span<std::uint8_t> out)
{
    if (!Contains(offset, out.size()))
        return false;
    if (!file_) {
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
        return true;
    }
    try {
        if (out.size() > kPageBytes)
            return ReadFile(offset, out);
        // Direct-mapped: the tree's few streams of reads rarely share a slot.
        pages_.resize(kPageSlots);
        while (!out.empty()) {
            const std::uint64_t number = offset / kPageBytes;
            Page& page = pages_[std::size_t(number % kPageSlots)];
            if (page.number != number) {
                page.number = UINT64_MAX;
                page.bytes.resize(
                    std::size_t(std::min<std::uint64_t>(kPageBytes, size_ - number * kPageBytes)));
                if (!ReadFile(number * kPageBytes, page.bytes))
                    return false;
                page.number = number;
            }
            const std::size_t at = std::size_t(offset - number * kPageBytes);
            const std::size_t n = std::min(out.size(), page.bytes.size() - at);
            if (n == 0)
                return false;
            std::memcpy(out.data(), page.bytes.data() + at, n);
            out = out.subspan(n);
            offset += n;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool IconSource::ReadFile(std::uint64_t offset, std::span<std::uint8_t> out)
{
    file_->Seek(offset);
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t n = file_->Read(std::as_writable_bytes(out.subspan(done)));
        if (n == 0)
            return false; // the file shrank under us
        done += n;
    }
    return true;
}

std::optional<std::uint16_t> IconSource::U16(std::uint64_t offset)
{
    std::array<std::uint8_t, 2> b {};
    if (!Read(offset, b))
        return std::nullopt;
    return Le16(b.data());
}

std::optional<std::uint32_t> IconSource::U32(std::uint64_t offset)
{
    std::array<std::uint8_t, 4> b {};
    if (!Read(offset, b))
        return std::nullopt;
    return Le32(b.data());
}

// --- Byte-level core -----------------------------------------------------------------------

IconFileKind DetectIconFileKind(IconSource& source)
{
    std::array<std::uint8_t, 6> head {};
    if (!source.Read(0, head))
        return IconFileKind::Unknown;
    if (head[0] == 'M' && head[1] == 'Z') {
        const auto header = source.U32(0x3C);
        std::array<std::uint8_t, 4> sig {};
        if (!header || !source.Read(*header, sig))
            return IconFileKind::Unknown; // a DOS program, or a damaged one
        if (sig[0] == 'N' && sig[1] == 'E')
            return IconFileKind::NewExecutable;
        if (sig[0] == 'P' && sig[1] == 'E' && sig[2] == 0 && sig[3] == 0)
            return IconFileKind::PortableExecutable;
        return IconFileKind::Unknown;
    }
    if (Le16(&head[0]) == 0 && Le16(&head[2]) == 1)
        return IconFileKind::IconFile;
    return IconFileKind::Unknown;
}

IconCountResult CountIcons(IconSource& source)
{
    IconCountResult result;
    try {
        result.kind = DetectIconFileKind(source);
        switch (result.kind) {
        case IconFileKind::Unknown:
            result.problem = NotIconsText();
            break;
        case IconFileKind::IconFile:
            result.count = ReadIcoEntries(source).empty() ? 0 : 1;
            if (result.count == 0)
                result.problem = "the icon file has no image inside the file";
            break;
        case IconFileKind::NewExecutable:
        case IconFileKind::PortableExecutable:
            result.count = CountGroups(source, result.kind);
            break;
        }
    } catch (const IconFormatError& e) {
        result.count = 0;
        result.problem = e.what();
    }
    return result;
}

std::optional<std::vector<std::uint8_t>> ReadIconImage(
    IconSource& source, int index, std::string* problem)
{
    try {
        if (index < 0)
            Fail("there is no icon of that index");
        const IconFileKind kind = DetectIconFileKind(source);
        if (kind == IconFileKind::IconFile)
            return ReadIcoImage(source, index);
        if (kind == IconFileKind::Unknown)
            Fail(NotIconsText());
        return ReadGroupImage(source, kind, index);
    } catch (const IconFormatError& e) {
        if (problem)
            *problem = e.what();
        return std::nullopt;
    }
}

// --- By DOS name ---------------------------------------------------------------------------

IconCountResult CountIconsInFile(const std::string& dosName)
{
    DosFile file;
    if (!file.Open(dosName, DosFile::Mode::Read)) {
        IconCountResult result;
        result.problem = dosName + ": the file cannot be opened";
        return result;
    }
    IconCountResult result;
    try {
        IconSource source(file);
        result = CountIcons(source);
    } catch (const std::exception& e) { // the file's size cannot be had
        result = {};
        result.problem = e.what();
    }
    if (!result.problem.empty())
        result.problem = dosName + ": " + result.problem;
    return result;
}

int ExtractIconCount(const std::string& dosName)
{
    return CountIconsInFile(dosName).count;
}

std::optional<std::vector<std::uint8_t>> ExtractIconImage(const std::string& dosName, int index)
{
    DosFile file;
    if (index < 0 || !file.Open(dosName, DosFile::Mode::Read))
        return std::nullopt;
    try {
        IconSource source(file);
        return ReadIconImage(source, index);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::unique_ptr<TIcon> ExtractIcon(const std::string& dosName, int index)
{
    const auto image = ExtractIconImage(dosName, index);
    if (!image)
        return nullptr;
    auto icon = std::make_unique<TIcon>();
    try {
        icon->LoadFromResourceImage(*image, dosName);
    } catch (const std::exception&) {
        return nullptr; // the list box leaves the cell empty
    }
    return icon;
}
