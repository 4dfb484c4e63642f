#pragma once
// The little-endian writer of the BMP and ICO writers: appends values and records to a byte
// vector; a patch is checked against what has been written.

#include "platform/binary/record.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace binary {

class Writer {
public:
    void Reserve(std::size_t n) { out_.reserve(n); }
    std::size_t Size() const { return out_.size(); }

    template <std::integral V> void Value(V v)
    {
        std::uint8_t b[sizeof(V)];
        StoreLe<V>(b, v);
        out_.insert(out_.end(), b, b + sizeof(V));
    }
    void U8(std::uint8_t v) { out_.push_back(v); }
    void U16(std::uint16_t v) { Value(v); }
    void U32(std::uint32_t v) { Value(v); }
    void Bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }

    template <Record T> void Write(const T& record)
    {
        const std::size_t at = out_.size();
        out_.resize(at + kRecordSize<T>);
        EncodeRecord(record, out_.data() + at);
    }
    template <std::integral V> void PatchAt(std::size_t at, V v)
    {
        if (at > out_.size() || sizeof(V) > out_.size() - at)
            throw std::out_of_range("patch past the end of the written bytes");
        StoreLe<V>(out_.data() + at, v);
    }

    std::vector<std::uint8_t> Take() { return std::move(out_); }
    const std::vector<std::uint8_t>& Bytes() const { return out_; }

private:
    std::vector<std::uint8_t> out_;
};

} // namespace binary
