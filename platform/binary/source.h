#pragma once
// A bounded random-access source of bytes: bytes in memory, or a file read through a small
// page cache. Every read is checked against the real size (overflow-safe) and is all or
// nothing; records come out through the same decoding as the reader's.

#include "platform/binary/reader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class DosFile;

namespace binary {

// Where a source reads a file from: exactly out.size() bytes at `offset`, false when they
// cannot be read. Programs without the DOS layer read host files through one of their own.
class FileReader {
public:
    virtual ~FileReader() = default;
    virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class Source {
public:
    explicit Source(std::span<const std::uint8_t> bytes);
    explicit Source(DosFile& file); // the file stays open while the source is used
    Source(FileReader& file, std::uint64_t size); // the reader outlives the source
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    std::uint64_t Size() const { return size_; }
    bool Contains(std::uint64_t offset, std::uint64_t length) const
    {
        return FitsIn(size_, offset, length);
    }
    // Copies the bytes at `offset` into `out`; false when they do not lie wholly inside the
    // data or the file cannot be read. Other failures pass through.
    bool Read(std::uint64_t offset, std::span<std::uint8_t> out);

    template <Record T> std::optional<T> Get(std::uint64_t offset)
    {
        std::array<std::uint8_t, kRecordSize<T>> raw;
        if (!Read(offset, raw))
            return std::nullopt;
        return DecodeRecord<T>(raw.data());
    }
    template <std::integral V> std::optional<V> Value(std::uint64_t offset)
    {
        std::array<std::uint8_t, sizeof(V)> raw;
        if (!Read(offset, raw))
            return std::nullopt;
        return LoadLe<V>(raw.data());
    }
    std::optional<std::uint16_t> U16(std::uint64_t offset) { return Value<std::uint16_t>(offset); }
    std::optional<std::uint32_t> U32(std::uint64_t offset) { return Value<std::uint32_t>(offset); }

private:
    struct Page {
        std::uint64_t number = UINT64_MAX;
        std::uint64_t used = 0; // when it was last read, for eviction
        std::vector<std::uint8_t> bytes;
    };
    bool ReadFile(std::uint64_t offset, std::span<std::uint8_t> out);
    Page* FilePage(std::uint64_t number);

    std::span<const std::uint8_t> bytes_;
    std::unique_ptr<FileReader> ownReader_;
    FileReader* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::vector<Page> pages_;
    std::array<std::uint8_t, 64> hints_ {}; // page number modulo 64 -> slot, checked on use
    std::uint64_t clock_ = 0;
};

} // namespace binary
