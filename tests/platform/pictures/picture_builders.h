#pragma once
// Builders of small picture files for the tests: Windows metafiles record by record, DIBs
// and BMP files, icon files.

#include "tests/support/test_data.h"

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace testpic {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v & 0xFF));
    b.push_back(std::uint8_t((v >> 8) & 0xFF));
}
inline void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void Set32(Bytes& b, std::size_t at, std::uint32_t v)
{
    // Grows the buffer when needed; this also keeps gcc's overflow check from guessing.
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (std::size_t i = 0; i < 4; ++i)
        b.at(at + i) = std::uint8_t(v >> (8 * i));
}

// Records of a metafile; parameters are 16-bit words in file order.
struct Wmf {
    Bytes records;
    int objects = 0;
    Wmf& Rec(std::uint16_t function, std::vector<int> words)
    {
        Put32(records, std::uint32_t(3 + words.size()));
        Put16(records, function);
        for (int w : words)
            Put16(records, unsigned(w) & 0xFFFF);
        return *this;
    }
    Wmf& RecBytes(std::uint16_t function, const Bytes& params)
    {
        Bytes p = params;
        if (p.size() & 1)
            p.push_back(0);
        Put32(records, std::uint32_t(3 + p.size() / 2));
        Put16(records, function);
        records.insert(records.end(), p.begin(), p.end());
        return *this;
    }
    static int Lo(std::uint32_t c) { return int(c & 0xFFFF); }
    static int Hi(std::uint32_t c) { return int(c >> 16); }
    static std::uint32_t Rgb(int r, int g, int b)
    {
        return std::uint32_t(r | (g << 8) | (b << 16));
    }

    Wmf& Pen(int style, int width, std::uint32_t color)
    {
        ++objects;
        return Rec(0x02FA, { style, width, 0, Lo(color), Hi(color) });
    }
    Wmf& Brush(int style, std::uint32_t color, int hatch = 0)
    {
        ++objects;
        return Rec(0x02FC, { style, Lo(color), Hi(color), hatch });
    }
    Wmf& Select(int index) { return Rec(0x012D, { index }); }
    Wmf& Delete(int index) { return Rec(0x01F0, { index }); }
    Wmf& Rectangle(int l, int t, int r, int b) { return Rec(0x041B, { b, r, t, l }); }
    Wmf& Ellipse(int l, int t, int r, int b) { return Rec(0x0418, { b, r, t, l }); }
    Wmf& WindowOrg(int x, int y) { return Rec(0x020B, { y, x }); }
    Wmf& WindowExt(int x, int y) { return Rec(0x020C, { y, x }); }

    // The whole file; with inch > 0 a placeable header of box (l,t,r,b) comes first.
    Bytes Build(int inch = 0, int l = 0, int t = 0, int r = 0, int b = 0) const
    {
        Bytes out;
        if (inch > 0) {
            Put32(out, 0x9AC6CDD7u);
            Put16(out, 0);
            Put16(out, unsigned(l));
            Put16(out, unsigned(t));
            Put16(out, unsigned(r));
            Put16(out, unsigned(b));
            Put16(out, unsigned(inch));
            Put32(out, 0);
            unsigned sum = 0;
            for (std::size_t i = 0; i < 20; i += 2)
                sum ^= unsigned(out[i] | (out[i + 1] << 8));
            Put16(out, sum);
        }
        const std::size_t words = 9 + records.size() / 2 + 3;
        Put16(out, 1);
        Put16(out, 9);
        Put16(out, 0x0300);
        Put32(out, std::uint32_t(words));
        Put16(out, unsigned(objects));
        Put32(out, 64);
        Put16(out, 0);
        out.insert(out.end(), records.begin(), records.end());
        Put32(out, 3);
        Put16(out, 0);
        return out;
    }
};

// A placeable metafile of 96 x 64 pixels, no outlines: a red rectangle on the left half, a blue
// ellipse filling the right half.
inline Bytes RedBlueWmf()
{
    Wmf w;
    w.Pen(5, 0, 0).Select(0).Brush(0, 0x0000FF).Select(1).Rectangle(0, 0, 720, 960);
    w.Brush(0, 0xFF0000).Select(2).Ellipse(720, 0, 1440, 960);
    return w.Build(1440, 0, 0, 1440, 960);
}

// A packed DIB with a BITMAPINFOHEADER; `bits` are the rows as stored (bottom-up unless the
// height is negative).
inline Bytes Dib(int width, int height, int bitCount, const std::vector<std::uint32_t>& palette,
    const Bytes& bits, std::uint32_t compression = 0, std::uint32_t colorsUsed = 0)
{
    Bytes b;
    Put32(b, 40);
    Put32(b, std::uint32_t(width));
    Put32(b, std::uint32_t(height));
    Put16(b, 1);
    Put16(b, unsigned(bitCount));
    Put32(b, compression);
    Put32(b, std::uint32_t(bits.size()));
    Put32(b, 3780);
    Put32(b, 3780);
    Put32(b, colorsUsed);
    Put32(b, 0);
    for (std::uint32_t c : palette)
        Put32(b, c); // 0x00RRGGBB stored as B, G, R, 0
    b.insert(b.end(), bits.begin(), bits.end());
    return b;
}

// A BMP file around a packed DIB whose colour table has `paletteEntries` 4-byte entries
// (or `tableBytes` bytes of table and masks).
inline Bytes BmpFile(const Bytes& dib, std::size_t tableBytes)
{
    Bytes b { 'B', 'M' };
    Put32(b, std::uint32_t(14 + dib.size()));
    Put32(b, 0);
    std::uint32_t headerSize = dib[0] | (dib[1] << 8);
    Put32(b, std::uint32_t(14 + headerSize + tableBytes));
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

// An icon file of the given images (each a DIB of doubled height plus mask, or a PNG).
struct IcoImage {
    int width, height, bitCount;
    Bytes data;
};
inline Bytes Ico(const std::vector<IcoImage>& images)
{
    Bytes b;
    Put16(b, 0);
    Put16(b, 1);
    Put16(b, unsigned(images.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * images.size());
    for (const auto& im : images) {
        b.push_back(std::uint8_t(im.width & 0xFF));
        b.push_back(std::uint8_t(im.height & 0xFF));
        b.push_back(0);
        b.push_back(0);
        Put16(b, 1);
        Put16(b, unsigned(im.bitCount));
        Put32(b, std::uint32_t(im.data.size()));
        Put32(b, offset);
        offset += std::uint32_t(im.data.size());
    }
    for (const auto& im : images)
        b.insert(b.end(), im.data.begin(), im.data.end());
    return b;
}

inline Bytes Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

// The shared test-data folder (throws when it is missing, so the test fails).
using ::TestDataDir;

inline std::string AsString(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

} // namespace testpic
