// The PE walk: the resource data directory, a tree of type, name and language directories
// inside one section.
#include "platform/icons/module_resources.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace {

// The four signature bytes are counted in, which makes the record 24 bytes and lets the optional
// header start right behind it.
struct CoffHeader {
    std::uint32_t signature; // "PE\0\0"
    std::uint16_t machine;
    std::uint16_t sectionCount;
    std::uint32_t timeDateStamp;
    std::uint32_t symbolTable;
    std::uint32_t symbolCount;
    std::uint16_t optionalHeaderSize;
    std::uint16_t characteristics;
    static constexpr auto kFields = std::tuple { &CoffHeader::signature, &CoffHeader::machine,
        &CoffHeader::sectionCount, &CoffHeader::timeDateStamp, &CoffHeader::symbolTable,
        &CoffHeader::symbolCount, &CoffHeader::optionalHeaderSize, &CoffHeader::characteristics };
};
static_assert(binary::kRecordSize<CoffHeader> == 24);

// The optional header up to its data directories; the fields between do not matter here.
template <std::size_t kBetween> struct OptionalHeader {
    std::uint16_t magic;
    // The gap is the only difference between the two kinds: 2 + 90 + 4 = 96 bytes for PE32 and 2 +
    // 106 + 4 = 112 for PE32+, so directoryCount lies at offset 92 or 108.
    std::array<std::uint8_t, kBetween> fields;
    std::uint32_t directoryCount;
    static constexpr auto kFields = std::tuple { &OptionalHeader::magic, &OptionalHeader::fields,
        &OptionalHeader::directoryCount };
};
using OptionalHeader32 = OptionalHeader<90>;
using OptionalHeader64 = OptionalHeader<106>;
static_assert(binary::kRecordSize<OptionalHeader32> == 96);
static_assert(binary::kRecordSize<OptionalHeader64> == 112);
constexpr std::uint16_t kPe32 = 0x10B;
constexpr std::uint16_t kPe32Plus = 0x20B;

struct DataDirectory {
    std::uint32_t rva;
    std::uint32_t size;
    static constexpr auto kFields = std::tuple { &DataDirectory::rva, &DataDirectory::size };
};
static_assert(binary::kRecordSize<DataDirectory> == 8);
// Zero-based index into the data directories, so at least three of them must exist.
constexpr std::uint32_t kResourceDirectory = 2;

struct SectionHeader {
    std::array<std::uint8_t, 8> name;
    std::uint32_t virtualSize;
    std::uint32_t virtualAddress;
    std::uint32_t rawSize;
    std::uint32_t rawPointer;
    std::uint32_t relocations;
    std::uint32_t lineNumbers;
    std::uint16_t relocationCount;
    std::uint16_t lineNumberCount;
    std::uint32_t characteristics;
    static constexpr auto kFields = std::tuple { &SectionHeader::name, &SectionHeader::virtualSize,
        &SectionHeader::virtualAddress, &SectionHeader::rawSize, &SectionHeader::rawPointer,
        &SectionHeader::relocations, &SectionHeader::lineNumbers, &SectionHeader::relocationCount,
        &SectionHeader::lineNumberCount, &SectionHeader::characteristics };
};
static_assert(binary::kRecordSize<SectionHeader> == 40);

// Its entries follow directly, the named ones before those with integer ids.
struct ResourceDirectoryTable {
    std::uint32_t characteristics;
    std::uint32_t timeDateStamp;
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
    std::uint16_t namedEntries;
    std::uint16_t idEntries;
    static constexpr auto kFields = std::tuple { &ResourceDirectoryTable::characteristics,
        &ResourceDirectoryTable::timeDateStamp, &ResourceDirectoryTable::majorVersion,
        &ResourceDirectoryTable::minorVersion, &ResourceDirectoryTable::namedEntries,
        &ResourceDirectoryTable::idEntries };
};
static_assert(binary::kRecordSize<ResourceDirectoryTable> == 16);

struct ResourceDirectoryEntry {
    std::uint32_t name; // high bit: a named entry
    std::uint32_t data; // high bit: a subdirectory, else a data entry
    static constexpr auto kFields
        = std::tuple { &ResourceDirectoryEntry::name, &ResourceDirectoryEntry::data };
};
static_assert(binary::kRecordSize<ResourceDirectoryEntry> == 8);

struct ResourceDataEntry {
    std::uint32_t rva;
    std::uint32_t size;
    std::uint32_t codePage;
    std::uint32_t reserved;
    static constexpr auto kFields = std::tuple { &ResourceDataEntry::rva, &ResourceDataEntry::size,
        &ResourceDataEntry::codePage, &ResourceDataEntry::reserved };
};
static_assert(binary::kRecordSize<ResourceDataEntry> == 16);

constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint32_t kPeIcon = 3;
constexpr std::uint32_t kPeGroupIcon = 14;

class PeResources : public ModuleResources {
public:
    // Finds the resource tree and the section that holds it. A module without resources leaves
    // present_ false and ForEach then visits nothing, while a damaged header throws.
    PeResources(binary::Source& source, std::uint64_t header)
        : src_(source)
    {
        const auto coff = IconNeed(src_.Get<CoffHeader>(header), "the PE header is truncated");
        const std::uint64_t opt = header + binary::kRecordSize<CoffHeader>;
        const auto magic = IconNeed(src_.U16(opt), "the optional header is truncated");
        std::uint32_t dirCount = 0;
        std::uint64_t dirsAt = 0;
        if (magic == kPe32) {
            dirCount = IconNeed(src_.Get<OptionalHeader32>(opt), "the optional header is truncated")
                           .directoryCount;
            dirsAt = binary::kRecordSize<OptionalHeader32>;
        } else if (magic == kPe32Plus) {
            dirCount = IconNeed(src_.Get<OptionalHeader64>(opt), "the optional header is truncated")
                           .directoryCount;
            dirsAt = binary::kRecordSize<OptionalHeader64>;
        } else {
            IconFail("the optional header is of an unknown kind");
        }
        constexpr std::uint64_t kDir = binary::kRecordSize<DataDirectory>;
        // Both the declared count and the declared header size must cover the third directory: 96
        // + 3 * 8 = 120 bytes for PE32, 136 for PE32+. Otherwise the bytes at that place belong to
        // something else, such as the section table.
        if (dirCount <= kResourceDirectory
            || coff.optionalHeaderSize < dirsAt + (kResourceDirectory + 1) * kDir)
            return; // no resource directory at all
        // Only the address is used; the walk is bounded by the section, not by the directory's own
        // size field.
        const auto rva = IconNeed(src_.Get<DataDirectory>(opt + dirsAt + kResourceDirectory * kDir),
            "the optional header is truncated")
                             .rva;
        if (rva == 0)
            return;

        // The section table follows the optional header at its declared size, which need not equal
        // the size of the records read above.
        const std::uint64_t table = opt + coff.optionalHeaderSize;
        constexpr std::uint64_t kSection = binary::kRecordSize<SectionHeader>;
        // Checked before the reserve and the loop, so a false section count fails here at once.
        if (!src_.Contains(table, std::uint64_t(coff.sectionCount) * kSection))
            IconFail("the section table runs past the end of the file");
        sections_.reserve(coff.sectionCount);
        for (std::uint64_t i = 0; i < coff.sectionCount; ++i)
            sections_.push_back(IconNeed(
                src_.Get<SectionHeader>(table + i * kSection), "the section table cannot be read"));
        for (const auto& s : sections_) {
            // Turns the address into a file offset: with virtualAddress 0x5000 and rawPointer
            // 0x1C00, rva 0x5010 gives 0x1C10. The first comparison keeps the unsigned subtraction
            // from wrapping. The raw size counts, not the virtual one, because bytes past it are
            // not in the file.
            if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize) {
                root_ = std::uint64_t(s.rawPointer) + (rva - s.virtualAddress);
                // Cut to the file's size, so that a section reaching past the end still allows a
                // walk of the part that is there.
                end_
                    = std::min<std::uint64_t>(std::uint64_t(s.rawPointer) + s.rawSize, src_.Size());
                break;
            }
        }
        // end_ is still 0 when no section matched; root_ can reach end_ when the cut above removed
        // the place where the tree starts.
        if (end_ == 0 || root_ >= end_)
            IconFail("the resource directory lies outside the file's sections");
        present_ = true;
    }

    // Walks type, then name, then language, and hands the visitor one span for each name entry
    // that leads to usable data. Damaged directories throw, but a data entry that leads nowhere is
    // skipped.
    void ForEach(ResourceType type, const Visitor& visit) override
    {
        if (!present_)
            return;
        const std::uint32_t wanted = type == ResourceType::Icon ? kPeIcon : kPeGroupIcon;
        // A sound tree visits each entry once; overlapping or shared directories would make
        // the walk quadratic, so the entries walked are bounded by what the section can hold.
        budget_ = (end_ - root_) / binary::kRecordSize<ResourceDirectoryEntry> + 64;
        std::set<std::uint32_t> walked;
        // Offset 0 is the root directory, as directory offsets count from the start of the tree.
        const Directory root = ReadDirectory(0);
        for (std::uint32_t t = 0; t < root.count; ++t) {
            const auto typeEntry = ReadEntry(root, t);
            // The wanted type must have an integer id and lead to a subdirectory; a named type or
            // a direct data entry is passed over.
            if ((typeEntry.name & kHighBit) || typeEntry.name != wanted
                || !(typeEntry.data & kHighBit))
                continue;
            const std::uint32_t namesAt = typeEntry.data & ~kHighBit;
            // Two type entries sharing one name directory would deliver its resources twice, which
            // would shift the positions of those after them.
            if (!walked.insert(namesAt).second)
                continue;
            const Directory names = ReadDirectory(namesAt);
            for (std::uint32_t n = 0; n < names.count; ++n) {
                const auto nameEntry = ReadEntry(names, n);
                // With the high bit set the field locates a name string and holds no id. Without
                // it the value stays below 0x80000000 and so fits a 32-bit long.
                const long id = (nameEntry.name & kHighBit) ? -1 : long(nameEntry.name);
                std::uint32_t dataAt = nameEntry.data;
                // A name entry may also point straight at its data entry, in which case the
                // language level is skipped.
                if (dataAt & kHighBit) {
                    // The first language; its data entry, never a deeper directory.
                    const Directory languages = ReadDirectory(dataAt & ~kHighBit);
                    if (languages.count == 0)
                        continue;
                    dataAt = ReadEntry(languages, 0).data;
                    if (dataAt & kHighBit)
                        continue;
                }
                // One bad data entry costs only its own resource; the names after it are still
                // visited.
                const auto span = DataSpan(dataAt);
                if (span && !visit(*span, id))
                    return;
            }
        }
    }

private:
    struct Directory {
        std::uint64_t entries = 0; // file offset of the first entry
        std::uint32_t count = 0;
    };

    // Tells whether a range of file bytes lies wholly between root_ and end_, which keeps
    // directories and data entries inside the tree's section.
    bool InTree(std::uint64_t at, std::uint64_t length) const
    {
        return at >= root_ && binary::FitsIn(end_, at, length);
    }

    Directory ReadDirectory(std::uint32_t offset)
    {
        // Offsets are relative to the root, not to the directory that holds the entry. The sum is
        // made in 64 bits, so a large 32-bit offset cannot wrap back into the tree.
        const std::uint64_t at = root_ + offset;
        constexpr std::uint64_t kTable = binary::kRecordSize<ResourceDirectoryTable>;
        if (!InTree(at, kTable))
            IconFail("a resource directory lies past the end of its section");
        const auto table
            = IconNeed(src_.Get<ResourceDirectoryTable>(at), "a resource directory cannot be read");
        // Two 16-bit counts can add up to 131070, hence the wider type.
        const std::uint32_t count = std::uint32_t(table.namedEntries) + table.idEntries;
        if (!InTree(
                at + kTable, std::uint64_t(count) * binary::kRecordSize<ResourceDirectoryEntry>))
            IconFail("a resource directory runs past the end of its section");
        // Compared before the subtraction below, so the unsigned budget never wraps.
        if (count > budget_)
            IconFail("the resource directories are tangled");
        budget_ -= count;
        return { at + kTable, count };
    }

    // Does not check `i` itself: callers stay below dir.count, and ReadDirectory has already shown
    // that this many entries fit in the tree.
    ResourceDirectoryEntry ReadEntry(const Directory& dir, std::uint32_t i)
    {
        return IconNeed(src_.Get<ResourceDirectoryEntry>(dir.entries
                            + std::uint64_t(i) * binary::kRecordSize<ResourceDirectoryEntry>),
            "a resource directory cannot be read");
    }

    // A data entry holds the RVA and size of the resource; none when they are outside the file.
    std::optional<ResourceSpan> DataSpan(std::uint32_t offset)
    {
        const std::uint64_t at = root_ + offset;
        if (!InTree(at, binary::kRecordSize<ResourceDataEntry>))
            return std::nullopt;
        const auto entry = src_.Get<ResourceDataEntry>(at);
        if (!entry)
            return std::nullopt;
        // The resource's address is relative to the module, unlike the offsets within the tree, so
        // the sections are searched again; the data may lie in another section than the
        // directories.
        for (const auto& s : sections_) {
            const std::uint32_t va = s.virtualAddress;
            // The order matters: each subtraction is reached only when it cannot go below zero.
            // With va 0x5000, raw size 0x800, rva 0x5700 and size 0x200, only 0x100 bytes remain,
            // so this section is passed over.
            if (entry->rva < va || entry->rva - va >= s.rawSize
                || entry->size > s.rawSize - (entry->rva - va))
                continue;
            const std::uint64_t file = std::uint64_t(s.rawPointer) + (entry->rva - va);
            // A section header can claim more than the file holds, so fitting the section is not
            // enough.
            if (!src_.Contains(file, entry->size))
                return std::nullopt;
            return ResourceSpan { file, entry->size };
        }
        return std::nullopt;
    }

    binary::Source& src_;
    // Kept after construction because DataSpan maps each resource's address through them.
    std::vector<SectionHeader> sections_;
    // File offsets of the tree's start and, in end_, of the first byte past its section.
    std::uint64_t root_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t budget_ = 0;
    bool present_ = false;
};

} // namespace

std::unique_ptr<ModuleResources> OpenPeResources(binary::Source& source, std::uint64_t header)
{
    return std::make_unique<PeResources>(source, header);
}
