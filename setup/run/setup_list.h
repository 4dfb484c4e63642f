#pragma once
// The setup list SETUP.LST: the table the whole installation is driven by.

#include <cstddef>
#include <string>

struct SetupRun;

// Read limits of the old profile calls, kept because values are cut at them.
inline constexpr std::size_t kSetupValueBuffer = 129; // 128 characters
inline constexpr std::size_t kKeyListBuffer = 12801; // all key names of a section

// The setup list as the stages read it: "setup.lst" in the current directory of the
// program's drive (a drive-relative name, so a disk change is followed).
std::string SetupListName();

// [Section] Key of the setup list, at most 128 characters; Default when missing.
std::string ReadSetupValue(
    const std::string& Section, const std::string& Key, const std::string& Default);
// Only the exact text "True" is true.
bool IsTrue(const std::string& Value);

// Fills the flags and lists of the run; false when "setup.lst" is not in the current
// directory or cannot be read (nothing is read then).
bool ReadSetupList(SetupRun& run);

// One section each, appended to the run's list(s).
void ReadFileList(SetupRun& run);
void ReadSubdirs(SetupRun& run);
void ReadPMMappings(SetupRun& run);
void ReadTasks(SetupRun& run);
void ReadExtraFiles(SetupRun& run);
void ReadAliases(SetupRun& run);
void ReadWinFiles(SetupRun& run);
