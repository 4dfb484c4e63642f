#pragma once
// The INI update stage: ini.dat, read with the setup list, and its entries written into the
// INI files once the files are installed. (Part of the old Main unit.)

#include <string>

class SetupView;
struct IniDataFile;
struct SetupRun;

// Writes every entry in file order (only when run.IniFiles). False after a write that was
// refused: its "Unable to write to FILE" error box has been shown and the run ends there.
bool UpdateIniFiles(SetupRun& run, SetupView& view);
// The entries of one ini.dat file: the file is read once, its entries applied in order and
// journalled as one change with every key, then it is written once. An entry without "=" is
// passed over with a log line; a refused name or value (one that would not read back, or that
// the file's encoding cannot hold) refuses the file's writes, which are then not made.
bool WriteIniFile(SetupRun& run, SetupView& view, const IniDataFile& data);
// One entry: the section loses its first and last character, the entry is split at its first
// "=", placeholders are expanded in the file name, key and value. False when refused.
bool WriteIniEntry(SetupRun& run, SetupView& view, const std::string& fileName,
    const std::string& section, const std::string& entry);
