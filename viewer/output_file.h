#pragma once
// Files a person names or the program names for them (converted bitmaps, saved icons): the
// name is kept as given. The folder is found as every DOS look-up finds it, case-blind, but a
// file whose name differs only in letter case is another person's file, never the target.

#include <cstdint>
#include <span>
#include <string>

// Whether the file is on disk when the call returns: a saved picture a person waits for is; a
// thumbnail, which the service that asked for it reads at once, need not be.
enum class OutputFlush { Flushed, Unflushed };

// Writes `bytes` as the file `dosName`, wholly or not at all: a file of exactly that name is
// replaced (keeping its permissions), otherwise a new one is made, beside any case twin.
// Returns the full DOS name written. Throws EInOutError naming the file: no such folder, a
// read-only or non-file target, a full disk.
std::string WriteOutputFile(const std::string& dosName, std::span<const std::uint8_t> bytes,
    OutputFlush flush = OutputFlush::Flushed);
