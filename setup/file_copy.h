#pragma once
// Copying the listed files from the distribution disks into place, expanding compressed ones,
// asking for the next disk whenever a file is missing.

#include <string>

struct SetupRun;

// What the disk check found.
enum class TFindResult {
    Found, // go on and copy
    Cancel, // the user gave up: the pass fails
    Skip, // the user chose Ignore: leave this file out
};

// The source name of a list entry: the program's drive, ":" and the entry, so that after a
// disk change the same name denotes the file on the new disk.
std::string SourcePath(const std::string& entry);

// Looks for Path; while it is missing asks for the next disk (OK looks again, Cancel gives
// up, Ignore skips). Sets the progress caption to the disk in use once found.
TFindResult FindSourceFile(SetupRun& run, const std::string& Path);

// Expands (or copies) Source into Target. Target is replaced only once the whole file was
// written: a failed copy leaves a previous Target as it was. Shows entry 9 on failure.
bool ExpandCopy(const SetupRun& run, const std::string& Source, const std::string& Target);

// The [FileList] pass into the destination tree, and the [WinFiles] pass into the Windows
// folders, which keeps an installed file that is newer than the disk's copy.
bool CopyFileList(SetupRun& run);
bool CopyWinFiles(SetupRun& run);

// The file name part of an expanded name, or empty when there is none usable ("", ".", "..").
// Names come from the disks; only their last component is ever joined to a target folder.
std::string PlainFileName(const std::string& name);
// Is `subdir` a folder below the destination (no drive, no root, no "..")? Empty is.
bool IsRelativeSubdir(const std::string& subdir);
