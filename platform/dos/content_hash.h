#pragma once
// A digest of a file's bytes, kept to tell later whether the file was changed since it was
// written. XXH3-128 runs at memory speed, so a writer can hash the bytes it has in hand as it
// writes them instead of reading the file back. It is not a cryptographic hash: it guards
// against edits, not against someone forging a collision (who could as well edit the record
// the digest is kept in). The text also carries the byte count, so any edit that changes the
// length is told apart for certain; any other edit collides with odds of about 2^-128.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

class ContentHash {
public:
    ContentHash();
    ~ContentHash();
    ContentHash(ContentHash&&) noexcept;
    ContentHash& operator=(ContentHash&&) noexcept;

    // The bytes must come in file order, from the first; a writer that seeks elsewhere calls
    // Invalidate, and the digest then has to come from the file itself.
    void Update(std::span<const std::byte> bytes);
    void Invalidate() { valid_ = false; }
    bool Valid() const { return valid_; }
    std::uint64_t Length() const { return length_; }
    // "xxh3:<bytes>:<32 hex digits>", or empty when invalid.
    std::string Text() const;

    // The digest text of a file's bytes; empty when it cannot be read.
    static std::string OfFile(const std::filesystem::path& file);
    // Whether the file's bytes still give `recorded`, which is this digest's text or, from
    // records written before it, the 64 hex digits of a SHA-256. A file that cannot be read
    // matches only an empty record, as before.
    static bool FileMatches(const std::filesystem::path& file, const std::string& recorded);

private:
    struct State;
    std::unique_ptr<State> state_;
    std::uint64_t length_ = 0;
    bool valid_ = true;
};
