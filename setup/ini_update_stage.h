#pragma once
// The INI update stage: ini.dat, read with the setup list, and its entries written into the
// INI files once the files are installed. (Part of the old Main unit.)

#include <string>

struct SetupRun;

// The fixed text of the box that ends the program when ini.dat cannot be used.
inline constexpr const char* kIniDataMissing
    = "Error opening required file. Click Cancel to abort.";

// Reads "<program drive>:ini.dat" into run.IniFileList. When it cannot be opened or is
// malformed, shows kIniDataMissing with a Cancel button and returns false: the program ends.
bool ReadIniData(SetupRun& run);
// Writes every entry in file order (only when run.IniFiles). False after a write that was
// refused: its "Unable to write to FILE" error box has been shown and the run ends there.
bool UpdateIniFiles(SetupRun& run);
// One entry: the section loses its first and last character, the entry is split at its first
// "=", placeholders are expanded in the file name, key and value. False when refused.
bool WriteIniEntry(SetupRun& run, const std::string& fileName, const std::string& section,
    const std::string& entry);
