#pragma once
// Copying the listed files from the distribution disks into place, expanding compressed ones,
// asking for the next disk whenever a file is missing.

#include <filesystem>
#include <string>

class DosFile;
class SetupView;
struct GateAnswer;
struct SetupRun;

// What the disk check found.
enum class TFindResult {
    Found, // go on and copy
    Cancel, // the user gave up: the pass fails
    Skip, // the user chose Ignore: leave this file out
};

// Looks for Path; while it is missing asks for the next disk (OK looks again, Cancel gives
// up, Ignore skips). Sets the progress caption to the disk in use once found.
TFindResult FindSourceFile(SetupRun& run, SetupView& view, const std::string& Path);

// Expands (or copies) Source into Target. Target is replaced only once the whole file was
// written: a failed copy leaves a previous Target as it was. Shows entry 9 on failure.
// `contentHash`, when given, gets the ContentHash text of the bytes written (empty when the
// writer could not take it as it wrote). `newFile`, when given, is Target's host name, which
// nothing had when the journal listed it as new: the bytes are written there in place (a
// failed copy removes them), unless the name was taken meanwhile.
bool ExpandCopy(const SetupRun& run, SetupView& view, const std::string& Source,
    const std::string& Target, std::string* contentHash = nullptr,
    const std::filesystem::path* newFile = nullptr);
// The same from a source already opened for reading (not open: it could not be read); the
// copy closes it.
bool ExpandCopy(const SetupRun& run, SetupView& view, DosFile& source, const std::string& Source,
    const std::string& Target, std::string* contentHash = nullptr,
    const std::filesystem::path* newFile = nullptr);

// The [FileList] pass into the destination tree, and the [WinFiles] pass into the Windows
// folders, which keeps an installed file that is newer than the disk's copy.
bool CopyFileList(SetupRun& run, SetupView& view);
bool CopyWinFiles(SetupRun& run, SetupView& view);

// The stage: the journal learns the copy begins, both passes run, and what they installed is
// made durable (once per file system) before any closing box says how it went.
bool CopyFiles(SetupRun& run, SetupView& view);

// A change the gate refused: the log line, and the box that names the target. Always false,
// for the stage to return.
bool ShowRefusal(SetupView& view, const GateAnswer& answer, const char* stage);

// Before a file goes to `target`: when its folder is the Windows or the system folder and the
// drive does not hold it yet (a person's own folder mapped as C:), the missing folders are
// journalled, as the destination's are, and made, so an undo or an uninstall removes them
// again once they are empty. Refused as the gate refuses the folder.
GateAnswer MakeWindowsFolder(SetupRun& run, const std::string& target);
