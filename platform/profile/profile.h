#pragma once
// Profile strings (INI files) with the old platform's rules: case-blind sections and keys,
// first duplicate wins, blanks around names and values trimmed, a name without a folder
// lives in the Windows directory. Files keep their encoding, line ends and untouched lines;
// every write replaces the file atomically.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Buffer sizes of the old API calls are behaviour: a 129-byte buffer holds 128 characters.
// `bufferSize` counts bytes including the terminating NUL, as the old call did; the result is
// cut at bufferSize - 1 characters (never splitting one).
//
// With key empty (nullopt) the result is the section's key names, each ended by a NUL and
// the whole list by a second NUL, cut to fit `bufferSize` bytes (a cut list still ends with
// two NULs, as the old platform did). With section nullopt: the section names the same way.
std::string GetPrivateProfileString(const std::optional<std::string>& section,
    const std::optional<std::string>& key, const std::string& defaultValue, std::size_t bufferSize,
    const std::string& fileName);

// Splits a double-NUL list into its names.
std::vector<std::string> SplitNulList(const std::string& list);

// Creates the file, the section or the key as needed; replaces a value in place.
// key nullopt deletes the section; value nullopt deletes the key. False when it cannot write.
bool WritePrivateProfileString(const std::optional<std::string>& section,
    const std::optional<std::string>& key, const std::optional<std::string>& value,
    const std::string& fileName);

// The value as a number (its leading digits; 0 when it has none); the default when missing.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
    const std::string& fileName);

// WIN.INI in the Windows directory.
std::string GetProfileString(const std::string& section, const std::string& key,
    const std::string& defaultValue, std::size_t bufferSize = 256);
bool WriteProfileString(
    const std::string& section, const std::string& key, const std::string& value);

// Throws EInOutError (naming the file and the fault) when a profile file is there but cannot
// be read: larger than the reader's 16 MiB cap, refused by the host, an I/O error. The calls
// above answer such a file as the old ones did (defaults, empty lists), the same as a missing
// file; a caller that must tell an unreadable file from an empty or missing one asks here.
void CheckProfileReadable(const std::string& fileName);

// The DOS path a profile file name stands for (Windows directory for a bare name).
std::string ProfilePath(const std::string& fileName);
