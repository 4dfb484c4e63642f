// The NE walk: a resource table of TYPEINFO records, each followed by its NAMEINFO records,
// with offsets and lengths in units of 1 << alignment shift.
#include "platform/icons/module_resources.h"

#include <array>

namespace {

// The part of the NE header up to the resident name table's offset.
struct NeHeader {
    std::array<std::uint8_t, 2> signature;
    std::uint8_t linkerVersion;
    std::uint8_t linkerRevision;
    std::uint16_t entryTable;
    std::uint16_t entryTableSize;
    std::uint32_t crc;
    std::uint16_t flags;
    std::uint16_t autoDataSegment;
    std::uint16_t heapSize;
    std::uint16_t stackSize;
    std::uint32_t csIp;
    std::uint32_t ssSp;
    std::uint16_t segmentCount;
    std::uint16_t moduleReferenceCount;
    std::uint16_t nonResidentNamesSize;
    std::uint16_t segmentTable;
    std::uint16_t resourceTable;
    std::uint16_t residentNames;
    static constexpr auto kFields = std::tuple { &NeHeader::signature, &NeHeader::linkerVersion,
        &NeHeader::linkerRevision, &NeHeader::entryTable, &NeHeader::entryTableSize, &NeHeader::crc,
        &NeHeader::flags, &NeHeader::autoDataSegment, &NeHeader::heapSize, &NeHeader::stackSize,
        &NeHeader::csIp, &NeHeader::ssSp, &NeHeader::segmentCount, &NeHeader::moduleReferenceCount,
        &NeHeader::nonResidentNamesSize, &NeHeader::segmentTable, &NeHeader::resourceTable,
        &NeHeader::residentNames };
};
// Records are read field by field in kFields order, so a missing or mistyped field would shift all
// that follow. At 0x28 bytes, resourceTable sits at 0x24 and residentNames at 0x26.
static_assert(binary::kRecordSize<NeHeader> == 0x28);

struct NeTypeInfo {
    std::uint16_t typeId; // 0 ends the table
    std::uint16_t count;
    std::uint32_t reserved;
    static constexpr auto kFields
        = std::tuple { &NeTypeInfo::typeId, &NeTypeInfo::count, &NeTypeInfo::reserved };
};
static_assert(binary::kRecordSize<NeTypeInfo> == 8);

struct NeNameInfo {
    std::uint16_t offset; // in alignment units
    std::uint16_t length;
    std::uint16_t flags;
    std::uint16_t id; // high bit set for an integer id
    std::uint16_t handle;
    std::uint16_t usage;
    static constexpr auto kFields = std::tuple { &NeNameInfo::offset, &NeNameInfo::length,
        &NeNameInfo::flags, &NeNameInfo::id, &NeNameInfo::handle, &NeNameInfo::usage };
};
static_assert(binary::kRecordSize<NeNameInfo> == 12);

// The high bit marks an integer type, so these are resource types 3 and 14, the numbers the PE
// walk uses without that bit.
constexpr std::uint16_t kNeIcon = 0x8003;
constexpr std::uint16_t kNeGroupIcon = 0x800E;

class NeResources : public ModuleResources {
public:
    NeResources(binary::Source& source, std::uint64_t header)
        : src_(source)
    {
        const auto ne = IconNeed(src_.Get<NeHeader>(header), "the NE header is truncated");
        // Linkers leave the table empty by pointing it at the resident name table.
        if (ne.resourceTable == ne.residentNames) {
            empty_ = true;
            return;
        }
        // The table's offset counts from the NE signature, not from the start of the file; the
        // resource offsets inside the table count from the start of the file.
        table_ = header + ne.resourceTable;
        shift_ = IconNeed(src_.U16(table_), "the resource table lies past the end of the file");
        // With at most 30, a 16-bit value shifted left needs no more than 46 bits, so the spans
        // computed in ForEach cannot overflow 64 bits.
        if (shift_ > 30)
            IconFail("the resource alignment shift is out of range");
    }

    void ForEach(ResourceType type, const Visitor& visit) override
    {
        if (empty_)
            return;
        const std::uint16_t wanted = type == ResourceType::Icon ? kNeIcon : kNeGroupIcon;
        constexpr std::uint64_t kName = binary::kRecordSize<NeNameInfo>;
        // The first type record follows the two-byte alignment shift.
        std::uint64_t pos = table_ + 2;
        for (;;) {
            // The type id is read alone first because the terminator is just these two bytes;
            // asking for a full 8-byte record would reject a table that ends with the file.
            const auto typeId
                = IconNeed(src_.U16(pos), "the resource table runs past the end of the file");
            if (typeId == 0)
                return;
            const auto info = IconNeed(
                src_.Get<NeTypeInfo>(pos), "the resource table runs past the end of the file");
            pos += binary::kRecordSize<NeTypeInfo>;
            // The whole run of names is checked before a single one is visited, also for types
            // that are not wanted, since the walk has to step over them.
            if (!src_.Contains(pos, std::uint64_t(info.count) * kName))
                IconFail("the resource table runs past the end of the file");
            if (info.typeId == wanted) {
                for (std::uint64_t i = 0; i < info.count; ++i) {
                    const auto name = IconNeed(
                        src_.Get<NeNameInfo>(pos + i * kName), "the resource table cannot be read");
                    // With a shift of 4, offset 0x120 and length 0x2F become file offset 0x1200
                    // and size 0x2F0. The size is a multiple of the unit, so it can include
                    // padding after the resource.
                    const ResourceSpan span { std::uint64_t(name.offset) << shift_,
                        std::uint64_t(name.length) << shift_ };
                    // For example 0x8005 gives id 5; without the high bit the field refers to a
                    // name string and the id is -1.
                    const long id = (name.id & 0x8000) ? long(name.id & 0x7FFF) : -1;
                    // A span outside the file is passed over and the walk goes on; a false from
                    // the visitor ends the whole walk.
                    if (src_.Contains(span.offset, span.size) && !visit(span, id))
                        return;
                }
            }
            pos += std::uint64_t(info.count) * kName;
        }
    }

private:
    // Held by reference, so the source must outlive this object.
    binary::Source& src_;
    std::uint64_t table_ = 0;
    unsigned shift_ = 0;
    bool empty_ = false;
};

} // namespace

std::unique_ptr<ModuleResources> OpenNeResources(binary::Source& source, std::uint64_t header)
{
    return std::make_unique<NeResources>(source, header);
}
