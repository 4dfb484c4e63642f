#pragma once
// The metafile reader's cursor, kept while that reader moves to binary::BasicReader: a
// bounded little-endian reader over a byte span whose short reads raise EInvalidGraphic
// naming the file and what was being read. New readers use platform/binary/reader.h.

#include "platform/binary/reader.h"
#include "platform/graphics/graphic.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The picture readers' form of the binary reader.
using PictureReader = binary::BasicReader<EInvalidGraphic>;

struct ByteReader {
    std::span<const std::uint8_t> data;
    std::string name; // file name for messages
    std::size_t pos = 0;

    ByteReader(std::span<const std::uint8_t> bytes, std::string fileName)
        : data(bytes)
        , name(std::move(fileName))
    {
    }

    [[noreturn]] void Fail(const std::string& fault) const
    {
        throw EInvalidGraphic(name + ": " + fault);
    }

    std::size_t Size() const { return data.size(); }
    std::size_t Remaining() const { return pos <= data.size() ? data.size() - pos : 0; }
    bool Has(std::size_t n) const { return n <= Remaining(); }
    void Need(std::size_t n, const char* what) const
    {
        if (!Has(n))
            Fail(std::string(what) + " runs past the end of the data");
    }
    void Seek(std::size_t offset, const char* what)
    {
        if (offset > data.size())
            Fail(std::string(what) + " lies past the end of the data");
        pos = offset;
    }
    void Skip(std::size_t n, const char* what)
    {
        Need(n, what);
        pos += n;
    }
    std::span<const std::uint8_t> Bytes(std::size_t n, const char* what)
    {
        Need(n, what);
        auto s = data.subspan(pos, n);
        pos += n;
        return s;
    }
    template <std::integral V> V Value(const char* what)
    {
        Need(sizeof(V), what);
        const V v = binary::LoadLe<V>(data.data() + pos);
        pos += sizeof(V);
        return v;
    }
    std::uint8_t U8(const char* what) { return Value<std::uint8_t>(what); }
    std::uint16_t U16(const char* what) { return Value<std::uint16_t>(what); }
    std::int16_t S16(const char* what) { return Value<std::int16_t>(what); }
    std::uint32_t U32(const char* what) { return Value<std::uint32_t>(what); }
    std::int32_t S32(const char* what) { return Value<std::int32_t>(what); }
};

// Appends little-endian values to a byte vector, for the test builders that still use it.
#include <vector>
struct ByteWriter {
    std::vector<std::uint8_t> out;
    void U8(unsigned v) { out.push_back(std::uint8_t(v)); }
    void U16(unsigned v)
    {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(std::uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Bytes(std::span<const std::uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }
    void PatchU32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    }
};
