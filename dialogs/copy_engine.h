#pragma once
// The copy run of the copy box without its window: directory and disk checks, the space
// checks, overwrite questions and the block copy. The copy box (copy_box.h) puts its progress
// form in front of it; the benchmark drives it with no window at all.

#include "platform/dos/dos_folder.h"
#include "platform/ui/ui_service.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A file's date and size as the overwrite question shows them. Sizes are 64-bit: drives of today
// hold more than 2 GiB.
struct TFileInfo {
    std::uint32_t Time = 0; // DOS date in the high word, time in the low word
    std::uint64_t Size = 0;
};

// What a run does with a target file that exists already.
enum class TOverwrite {
    Ask, // ask before replacing it (Yes, No, All)
    Replace, // replace it without a question
};

// How a run ended, so the caller only reports success after a real copy run.
enum class TCopyResult {
    Completed, // every file was copied or deliberately skipped
    Cancelled, // the user ended the run
    Refused, // a directory or space check stopped the run before any copy
};

// What the run shows while it works; the progress form implements it.
class TCopyProgress {
public:
    virtual ~TCopyProgress() = default;
    // Names the file being copied and puts the gauge back to 0.
    virtual void ShowFile(const std::string& source, const std::string& target) = 0;
    virtual void SetProgress(int percent) = 0;
    // Shows at once what the last calls said; a form may draw them later otherwise.
    virtual void Flush() { }
    virtual bool CancelRequested() const = 0;
    virtual void ResetCancel() = 0;
};

// A progress sink that shows nothing and is never cancelled.
class TNullCopyProgress : public TCopyProgress {
public:
    void ShowFile(const std::string&, const std::string&) override { }
    void SetProgress(int) override { }
    bool CancelRequested() const override { return false; }
    void ResetCancel() override { }
};

inline constexpr std::size_t kCopyBlockSize = 32768;
// Below this much room beyond a file's size, the disk is asked for its free space again.
inline constexpr std::uint64_t kCopySpaceMargin = 64ull << 20;

class TCopyEngine {
public:
    TCopyEngine() = default;
    virtual ~TCopyEngine() = default;

    // Prepare (when there are files) and the copy run, reporting to `progress`.
    TCopyResult Run(TCopyProgress& progress, TOverwrite overwrite = TOverwrite::Replace);

protected:
    std::string StartDir;
    bool Confirm = false;
    bool Cancelled = false;

public:
    std::string SourceDir;
    std::string TargetDir;
    // Only the name part of each entry is used; files always come from SourceDir.
    std::vector<std::string> FileList;

protected:
    // The run's boxes; the progress form is brought up to date first.
    int Ask(const std::string& text, TMsgDlgType kind, const TMsgDlgButtons& buttons);
    void Warning(const std::string& text);
    void Prepare(const std::string& source, const std::string& target, bool confirm);
    std::string NormalizeDir(const std::string& dir);
    bool CheckDirectory(const std::string& dir);
    bool CheckDisk(int drive);
    TCopyResult CopyFiles();
    // One file of the run: its name in the two folders and the target it replaces, if any.
    struct CopyItem {
        DosFolder& from;
        DosFolder& to;
        const std::string& name;
        const std::string& sourcePath;
        const std::string& targetPath;
        const std::optional<DosFolder::Entry>& existing;
    };
    void CopyOneFile(const CopyItem& item);

private:
    TOverwrite overwrite_ = TOverwrite::Replace;
    // Existing targets are replaced without asking for the rest of the run.
    bool OverwriteAll = false;
    TCopyProgress* progress_ = nullptr;
    // The target's free space as last asked, less what the run has written since.
    std::uint64_t freeSpace_ = 0;
    std::unique_ptr<std::byte[]> buffer_;
};

// Whether two DOS directories are one folder: the host folders they resolve to when both
// resolve (sibling folders "Pics" and "pics" are two), else the names ignoring case.
bool SameDirectory(const std::string& a, const std::string& b);

// The text of the overwrite question's date: short date, then the long time unless midnight.
std::string CopyDateText(std::uint32_t dosDateTime);
