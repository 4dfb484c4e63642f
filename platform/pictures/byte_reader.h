#pragma once
// What remains of the pictures' first byte helpers: the appending writer the test builders
// use. Readers use platform/pictures/picture_reader.h, writers platform/binary/writer.h.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Appends little-endian values to a byte vector.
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
