#pragma once
// The INI update stage: ini.dat, read with the setup list, and its entries written into the
// INI files once the files are installed. (Part of the old Main unit.)

#include <string>

class SetupView;
struct SetupRun;

// Writes every entry in file order (only when run.IniFiles). False after a write that was
// refused: its "Unable to write to FILE" error box has been shown and the run ends there.
bool UpdateIniFiles(SetupRun& run, SetupView& view);
// One entry: the section loses its first and last character, the entry is split at its first
// "=", placeholders are expanded in the file name, key and value. False when refused.
bool WriteIniEntry(SetupRun& run, SetupView& view, const std::string& fileName,
    const std::string& section, const std::string& entry);
