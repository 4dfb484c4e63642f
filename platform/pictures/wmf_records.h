#pragma once
// The Windows metafile format's on-disk headers and record functions, shared by the reader
// and the player.

#include "platform/binary/reader.h"
#include "platform/graphics/graphic.h"

#include <cstdint>
#include <tuple>

namespace wmf {

// The bounded reader of metafile bytes: a short read raises EInvalidGraphic.
using Reader = binary::BasicReader<EInvalidGraphic>;

inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;

// The placeable header some programs put before the metafile: the picture's box in its
// logical units and how many of them make an inch.
struct PlaceableHeader {
    std::uint32_t key = 0;
    std::uint16_t handle = 0;
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
    std::uint16_t unitsPerInch = 0;
    std::uint32_t reserved = 0;
    std::uint16_t checksum = 0;
    static constexpr auto kFields = std::tuple { &PlaceableHeader::key, &PlaceableHeader::handle,
        &PlaceableHeader::left, &PlaceableHeader::top, &PlaceableHeader::right,
        &PlaceableHeader::bottom, &PlaceableHeader::unitsPerInch, &PlaceableHeader::reserved,
        &PlaceableHeader::checksum };
};
static_assert(binary::kRecordSize<PlaceableHeader> == 22);

struct MetaHeader {
    std::uint16_t type = 0; // 1 in memory, 2 on disk
    std::uint16_t headerWords = 0;
    std::uint16_t version = 0;
    std::uint32_t sizeWords = 0;
    std::uint16_t objects = 0;
    std::uint32_t maxRecordWords = 0;
    std::uint16_t members = 0;
    static constexpr auto kFields = std::tuple { &MetaHeader::type, &MetaHeader::headerWords,
        &MetaHeader::version, &MetaHeader::sizeWords, &MetaHeader::objects,
        &MetaHeader::maxRecordWords, &MetaHeader::members };
};
static_assert(binary::kRecordSize<MetaHeader> == 18);

// Each record starts with its size in 16-bit words (these six bytes included).
struct RecordHeader {
    std::uint32_t words = 0;
    std::uint16_t function = 0;
    static constexpr auto kFields = std::tuple { &RecordHeader::words, &RecordHeader::function };
};
static_assert(binary::kRecordSize<RecordHeader> == 6);

// The parameters of the origin and extent records, y first as the format stores them.
struct PointParams {
    std::int16_t y = 0, x = 0;
    static constexpr auto kFields = std::tuple { &PointParams::y, &PointParams::x };
};
static_assert(binary::kRecordSize<PointParams> == 4);

// Record functions of the Windows metafile format.
enum Function : std::uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

} // namespace wmf
