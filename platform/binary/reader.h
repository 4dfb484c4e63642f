#pragma once
// The bounded little-endian reader: a cursor over bytes in which every read is checked
// against what is there. A read past the end raises `Error` with a message naming the data
// and what was being read; nothing is ever read outside the bytes.

#include "platform/binary/record.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace binary {

// The reader's error when its user names no other.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether [offset, offset + length) lies inside `size` bytes, without overflow.
constexpr bool FitsIn(std::uint64_t size, std::uint64_t offset, std::uint64_t length)
{
    return offset <= size && length <= size - offset;
}

template <class Error> class BasicReader {
public:
    BasicReader(std::span<const std::uint8_t> bytes, std::string nameForErrors)
        : data_(bytes)
        , name_(std::move(nameForErrors))
    {
    }

    [[noreturn]] void Fail(const std::string& fault) const { throw Error(name_ + ": " + fault); }

    const std::string& Name() const { return name_; }
    std::span<const std::uint8_t> Data() const { return data_; }
    std::size_t Size() const { return data_.size(); }
    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return data_.size() - pos_; }
    // The bytes from the cursor on.
    std::span<const std::uint8_t> Rest() const { return data_.subspan(pos_); }
    bool Has(std::uint64_t n) const { return n <= Remaining(); }

    void Need(std::uint64_t n, const char* what) const
    {
        if (!Has(n))
            Fail(std::string(what) + " runs past the end of the data");
    }
    void Seek(std::uint64_t offset, const char* what)
    {
        if (offset > data_.size())
            Fail(std::string(what) + " lies past the end of the data");
        pos_ = std::size_t(offset);
    }
    void Skip(std::uint64_t n, const char* what)
    {
        Need(n, what);
        pos_ += std::size_t(n);
    }
    // Skips at most `n` bytes, for padding a writer may have left off at the end.
    void SkipUpTo(std::uint64_t n) { pos_ += std::size_t(std::min<std::uint64_t>(n, Remaining())); }

    std::span<const std::uint8_t> Bytes(std::uint64_t n, const char* what)
    {
        Need(n, what);
        const auto s = data_.subspan(pos_, std::size_t(n));
        pos_ += std::size_t(n);
        return s;
    }
    template <std::integral V> V Value(const char* what)
    {
        Need(sizeof(V), what);
        const V v = LoadLe<V>(data_.data() + pos_);
        pos_ += sizeof(V);
        return v;
    }
    std::uint8_t U8(const char* what) { return Value<std::uint8_t>(what); }
    std::uint16_t U16(const char* what) { return Value<std::uint16_t>(what); }
    std::int16_t S16(const char* what) { return Value<std::int16_t>(what); }
    std::uint32_t U32(const char* what) { return Value<std::uint32_t>(what); }
    std::int32_t S32(const char* what) { return Value<std::int32_t>(what); }

    template <Record T> T Read(const char* what)
    {
        Need(kRecordSize<T>, what);
        const T record = DecodeRecord<T>(data_.data() + pos_);
        pos_ += kRecordSize<T>;
        return record;
    }
    // A record at `offset` from the start, leaving the cursor where it was.
    template <Record T> T ReadAt(std::uint64_t offset, const char* what) const
    {
        if (!FitsIn(data_.size(), offset, kRecordSize<T>))
            Fail(std::string(what) + " runs past the end of the data");
        return DecodeRecord<T>(data_.data() + offset);
    }

private:
    std::span<const std::uint8_t> data_;
    std::string name_;
    std::size_t pos_ = 0;
};

using Reader = BasicReader<FormatError>;

} // namespace binary
