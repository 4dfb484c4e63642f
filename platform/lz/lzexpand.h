#pragma once
// The expansion library of the old platform: copies that expand SZDD-compressed files
// (the format of the old COMPRESS tool) and copy any other file unchanged.

#include <string>

class DosFile;

// Old-style error results of CopyLZFile.
inline constexpr long LZERROR_BADINHANDLE = -1;
inline constexpr long LZERROR_BADOUTHANDLE = -2;
inline constexpr long LZERROR_READ = -3; // also damaged or truncated compressed data
inline constexpr long LZERROR_WRITE = -4;
inline constexpr long LZERROR_GLOBALLOC = -5;
inline constexpr long LZERROR_GLOBLOCK = -6;
inline constexpr long LZERROR_BADVALUE = -7;
inline constexpr long LZERROR_UNKNOWNALG = -8; // SZDD header naming another method

// Starts the engine for a run of copies (its buffers are reused by every CopyLZFile until
// LZDone). Non-zero when ready, 0 when it cannot start. Calls nest.
int LZStart();
void LZDone();

// Copies `source` (open for reading; read from its start) into `target` (open for
// writing; written at its current position). An SZDD source is expanded,
// any other is copied byte for byte. Returns the bytes written, or an LZERROR_* code.
// Works without LZStart too (the engine is then made for this one copy).
long CopyLZFile(DosFile& source, DosFile& target);

// The name a compressed file had before compression: the trailing '_' of `dosName` is
// replaced by the character the SZDD header recorded. Unchanged when the file cannot be
// read, is not compressed, records no character, or records one that is no plain name
// character (so a header can never turn a name into a path).
std::string GetExpandedName(const std::string& dosName);
