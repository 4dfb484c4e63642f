#pragma once
// Where things go: the destination's placeholders, folders below the destination, and the
// source names on the distribution disks.

#include <string>

struct SetupRun;

// A destination holds at most this many characters, as the destination dialog's edit did.
inline constexpr int kMaxDestDirChars = 128;

// A destination as the edit box would hold it: capitals, at most kMaxDestDirChars characters.
std::string DestinationText(const std::string& typed);

// %I (destination without a trailing "\"), %W (Windows directory), %S (system directory):
// the first of each, case-blind, in that order; cut at 255 characters.
std::string ExpandPath(const SetupRun& run, const std::string& Text);

// Is `subdir` a folder below the destination (no drive, no root, no "..")? Empty is.
bool IsRelativeSubdir(const std::string& subdir);

// The source name of a list entry: the program's drive, ":" and the entry, so that after a
// disk change the same name denotes the file on the new disk.
std::string SourcePath(const std::string& entry);

// The file name part of an expanded name, or empty when there is none usable ("", ".", "..").
// Names come from the disks; only their last component is ever joined to a target folder.
std::string PlainFileName(const std::string& name);
