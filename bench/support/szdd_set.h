#pragma once
// Shared by the benchmarks that expand SZDD sets: a set made by mscompress, and the limit a
// caller of libmspack reaches with a buffered write over plain file descriptors.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

// The compressed files of `dir` (names ending in "_"), sorted.
std::vector<std::filesystem::path> CompressedFiles(const std::filesystem::path& dir);
// Expands every compressed file of `dir` into `out` through libmspack alone, output gathered
// in 64 KiB; returns the bytes expanded. `byteFastPath` stores the decoder's one-byte writes
// without the general copy, as a caller tuned for it would; without it every write takes the
// general path, as a plain buffered callback does.
std::uint64_t ExpandReference(
    const std::filesystem::path& dir, const std::filesystem::path& out, bool byteFastPath = true);
// `files` files FILE<n>.DAT_ of `kib` KiB of text-like data each, which compresses about as
// setup files do; a few distinct ones are compressed and copied under the other names.
void MakeSet(const std::filesystem::path& dir, int files, std::size_t kib);
