#pragma once
// The setup list SETUP.LST: the table the whole installation is driven by.

#include <cstddef>
#include <string>

class ProfileSnapshot;
struct SetupRun;

// Read limit of the old profile call, kept because values are cut at it. Key listings read
// every key (the old 12801-byte listing cut a long section in the middle of a name).
inline constexpr std::size_t kSetupValueBuffer = 129; // 128 characters

// The setup list as the stages read it: "setup.lst" in the current directory of the
// program's drive (a drive-relative name, so a disk change is followed).
std::string SetupListName();

// [Section] Key of the setup list, at most 128 characters; Default when missing.
std::string ReadSetupValue(
    const std::string& Section, const std::string& Key, const std::string& Default);
// Only the exact text "True" is true.
bool IsTrue(const std::string& Value);

// Fills the flags and lists of the run; false when "setup.lst" is not in the current
// directory or cannot be read (nothing is read then), or holds a key name of more than 255
// characters.
bool ReadSetupList(SetupRun& run);

// Whether the list read names anything to install: a list without [FileList] and [WinFiles]
// entries (another installer's list, say) is no usable setup list.
bool InstallsAnything(const SetupRun& run);

// One section each of the list as read, appended to the run's list(s). A key name of more
// than 255 characters throws std::runtime_error naming the section (ReadSetupList then
// refuses the list).
void ReadFileList(SetupRun& run, const ProfileSnapshot& list);
void ReadSubdirs(SetupRun& run, const ProfileSnapshot& list);
void ReadPMMappings(SetupRun& run, const ProfileSnapshot& list);
void ReadTasks(SetupRun& run, const ProfileSnapshot& list);
void ReadExtraFiles(SetupRun& run, const ProfileSnapshot& list);
void ReadAliases(SetupRun& run, const ProfileSnapshot& list);
void ReadWinFiles(SetupRun& run, const ProfileSnapshot& list);
