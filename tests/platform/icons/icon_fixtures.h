#pragma once
// Builders of small icon-bearing files for the extractor's tests, benchmark and fuzz seeds:
// icon images (DIB or PNG), .ICO files, NE modules and PE32 / PE32+ modules with group icons.
// Icon resource ids run 1, 2, ... over the groups' images in order. The seeds under
// fuzz/corpus/{ne,pe,icofile} were written with these builders (small images, a few groups).

#include "platform/pictures/byte_reader.h"

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace icon_fixtures {

using Bytes = std::vector<std::uint8_t>;

// ByteWriter with the layout helpers the builders need.
struct Writer : ByteWriter {
    void Append(const std::vector<std::uint8_t>& b) { ByteWriter::Bytes(b); }
    void PadTo(std::size_t size) { out.resize(std::max(out.size(), size), 0); }
    void Align(std::size_t unit) { PadTo((out.size() + unit - 1) / unit * unit); }
    void Put16(std::size_t at, unsigned v)
    {
        out[at] = std::uint8_t(v);
        out[at + 1] = std::uint8_t(v >> 8);
    }
    void Put32(std::size_t at, std::uint32_t v) { PatchU32(at, v); }
};

// A writer over a copy of a built file, for tests that damage it.
inline Writer Editing(std::vector<std::uint8_t> bytes)
{
    Writer w;
    w.out = std::move(bytes);
    return w;
}

struct Image {
    int width = 32;
    int height = 32;
    int bits = 4;
    Bytes data;
};

// A DIB icon image: BITMAPINFOHEADER of doubled height, a grey palette up to 8 bits, the XOR
// bits filled with `shade`, an all-opaque AND mask.
inline Image Dib(int width, int height, int bits, std::uint8_t shade = 0x5A)
{
    Writer w;
    const std::uint32_t xorStride = std::uint32_t((width * bits + 31) / 32 * 4);
    const std::uint32_t andStride = std::uint32_t((width + 31) / 32 * 4);
    w.U32(40);
    w.U32(std::uint32_t(width));
    w.U32(std::uint32_t(height * 2));
    w.U16(1);
    w.U16(unsigned(bits));
    w.U32(0);
    w.U32((xorStride + andStride) * std::uint32_t(height));
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    if (bits <= 8) {
        for (int i = 0; i < (1 << bits); ++i) {
            const unsigned g = unsigned(i * 255 / ((1 << bits) - 1));
            w.U32(g | (g << 8) | (g << 16));
        }
    }
    w.out.insert(w.out.end(), std::size_t(xorStride) * std::size_t(height), shade);
    w.out.insert(w.out.end(), std::size_t(andStride) * std::size_t(height), 0);
    return { width, height, bits, std::move(w.out) };
}

inline Image Png(int width, int height, QRgb colour = 0xFF3366CC)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray& b = buffer.data();
    return { width, height, 32, Bytes(b.begin(), b.end()) };
}

using Group = std::vector<Image>;

// The 14-byte group entry and the 16-byte file entry share their first 12 bytes.
inline void EntryHead(Writer& w, const Image& image)
{
    w.U8(unsigned(image.width >= 256 ? 0 : image.width));
    w.U8(unsigned(image.height >= 256 ? 0 : image.height));
    w.U8(image.bits < 8 ? (1u << image.bits) : 0);
    w.U8(0);
    w.U16(1);
    w.U16(unsigned(image.bits));
    w.U32(std::uint32_t(image.data.size()));
}

inline Bytes GroupData(const Group& group, unsigned firstId)
{
    Writer w;
    w.U16(0);
    w.U16(1);
    w.U16(unsigned(group.size()));
    for (std::size_t i = 0; i < group.size(); ++i) {
        EntryHead(w, group[i]);
        w.U16(firstId + unsigned(i));
    }
    return w.out;
}

inline Bytes BuildIco(const std::vector<Image>& images)
{
    Writer w;
    w.U16(0);
    w.U16(1);
    w.U16(unsigned(images.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * images.size());
    for (const auto& image : images) {
        EntryHead(w, image);
        w.U32(offset);
        offset += std::uint32_t(image.data.size());
    }
    for (const auto& image : images)
        w.Append(image.data);
    return w.out;
}

// Every icon image and every group's directory, in resource order.
struct Resources {
    std::vector<const Bytes*> icons;
    std::vector<Bytes> groups;
};

inline Resources Collect(const std::vector<Group>& groups)
{
    Resources r;
    unsigned id = 1;
    for (const auto& g : groups) {
        r.groups.push_back(GroupData(g, id));
        for (const auto& image : g)
            r.icons.push_back(&image.data);
        id += unsigned(g.size());
    }
    return r;
}

inline Bytes DosHeader()
{
    Writer w;
    w.U8('M');
    w.U8('Z');
    w.PadTo(0x3C);
    w.U32(0x40);
    return w.out;
}

struct NeOptions {
    unsigned shift = 4;
    bool tablePastEnd = false; // the resource table offset points beyond the file
};

inline Bytes BuildNe(const std::vector<Group>& groups, NeOptions options = {})
{
    const Resources r = Collect(groups);
    Writer w;
    w.Append(DosHeader());
    const std::size_t ne = w.out.size();
    w.U8('N');
    w.U8('E');
    w.PadTo(ne + 64);
    const std::size_t table = w.out.size();
    const std::size_t tableSize = 2 + (8 + 12 * r.icons.size()) + (8 + 12 * r.groups.size()) + 2;
    w.Put16(ne + 0x24, options.tablePastEnd ? 0xFFF0 : unsigned(table - ne));
    w.Put16(ne + 0x26, unsigned(table - ne + tableSize));
    w.U16(options.shift);
    const unsigned unit = 1u << options.shift;
    // Offsets are patched in once the data is placed.
    std::vector<std::size_t> iconInfo, groupInfo;
    auto typeInfo
        = [&](unsigned type, std::size_t count, std::vector<std::size_t>& infos, unsigned id) {
              w.U16(type);
              w.U16(unsigned(count));
              w.U32(0);
              for (std::size_t i = 0; i < count; ++i) {
                  infos.push_back(w.out.size());
                  w.U32(0);
                  w.U16(0x1C30); // moveable, pure, preload
                  w.U16(0x8000 | (id + unsigned(i)));
                  w.U32(0);
              }
          };
    typeInfo(0x8003, r.icons.size(), iconInfo, 1);
    typeInfo(0x800E, r.groups.size(), groupInfo, 1);
    w.U16(0);
    w.U8(0); // resident name table: empty
    auto place = [&](const Bytes& data, std::size_t info) {
        w.Align(unit);
        w.Put16(info, unsigned(w.out.size() >> options.shift));
        w.Put16(info + 2, unsigned((data.size() + unit - 1) >> options.shift));
        w.Append(data);
    };
    for (std::size_t i = 0; i < r.icons.size(); ++i)
        place(*r.icons[i], iconInfo[i]);
    for (std::size_t i = 0; i < r.groups.size(); ++i)
        place(r.groups[i], groupInfo[i]);
    w.Align(unit);
    return w.out;
}

// Where BuildPe put things, for tests that damage them.
struct PeLayout {
    std::size_t optionalHeader = 0;
    std::size_t section = 0; // the .rsrc section header
    std::size_t rsrc = 0; // file offset of the resource section
};

inline Bytes BuildPe(const std::vector<Group>& groups, bool pe32plus, PeLayout* layout = nullptr)
{
    const Resources r = Collect(groups);
    constexpr std::uint32_t kRva = 0x1000;
    constexpr std::size_t kRaw = 0x200;
    const std::size_t nIcons = r.icons.size(), nGroups = r.groups.size();

    // The resource section: root, two name directories, one language directory per
    // resource, the data entries, then the data.
    Writer s;
    const std::size_t iconNames = 16 + 2 * 8;
    const std::size_t groupNames = iconNames + 16 + nIcons * 8;
    const std::size_t languages = groupNames + 16 + nGroups * 8;
    const std::size_t dataEntries = languages + (nIcons + nGroups) * 24;
    auto dir = [&](std::size_t ids) {
        s.U32(0);
        s.U32(0);
        s.U16(4);
        s.U16(0);
        s.U16(0);
        s.U16(unsigned(ids));
    };
    dir(2);
    s.U32(3);
    s.U32(0x80000000u | std::uint32_t(iconNames));
    s.U32(14);
    s.U32(0x80000000u | std::uint32_t(groupNames));
    for (int type = 0; type < 2; ++type) {
        const std::size_t count = type == 0 ? nIcons : nGroups;
        const std::size_t firstLanguage = type == 0 ? 0 : nIcons;
        dir(count);
        for (std::size_t i = 0; i < count; ++i) {
            s.U32(std::uint32_t(i + 1));
            s.U32(0x80000000u | std::uint32_t(languages + (firstLanguage + i) * 24));
        }
    }
    for (std::size_t i = 0; i < nIcons + nGroups; ++i) {
        dir(1);
        s.U32(0x409);
        s.U32(std::uint32_t(dataEntries + i * 16));
    }
    s.PadTo(dataEntries + (nIcons + nGroups) * 16);
    for (std::size_t i = 0; i < nIcons + nGroups; ++i) {
        const Bytes& data = i < nIcons ? *r.icons[i] : r.groups[i - nIcons];
        s.Align(8);
        s.Put32(dataEntries + i * 16, kRva + std::uint32_t(s.out.size()));
        s.Put32(dataEntries + i * 16 + 4, std::uint32_t(data.size()));
        s.Append(data);
    }
    const std::uint32_t virtualSize = std::uint32_t(s.out.size());
    s.Align(0x200);

    Writer w;
    w.Append(DosHeader());
    w.U8('P');
    w.U8('E');
    w.U16(0);
    w.U16(pe32plus ? 0x8664 : 0x14C);
    w.U16(1);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    const unsigned optionalSize = pe32plus ? 240 : 224;
    w.U16(optionalSize);
    w.U16(0x2102); // executable DLL
    const std::size_t opt = w.out.size();
    w.U16(pe32plus ? 0x20B : 0x10B);
    w.PadTo(opt + optionalSize);
    w.Put32(opt + 32, 0x1000); // section alignment
    w.Put32(opt + 36, 0x200); // file alignment
    w.Put32(opt + 56, kRva + ((virtualSize + 0xFFF) & ~0xFFFu)); // size of image
    w.Put32(opt + 60, std::uint32_t(kRaw)); // size of headers
    const std::size_t dirs = opt + (pe32plus ? 112 : 96);
    w.Put32(dirs - 4, 16);
    w.Put32(dirs + 16, kRva);
    w.Put32(dirs + 20, virtualSize);
    const std::size_t section = w.out.size();
    for (char c : std::string(".rsrc\0\0\0", 8))
        w.U8(std::uint8_t(c));
    w.U32(virtualSize);
    w.U32(kRva);
    w.U32(std::uint32_t(s.out.size()));
    w.U32(std::uint32_t(kRaw));
    w.PadTo(section + 36);
    w.U32(0x40000040u); // initialised data, readable
    w.PadTo(kRaw);
    w.Append(s.out);
    if (layout)
        *layout = { opt, section, kRaw };
    return w.out;
}

} // namespace icon_fixtures
