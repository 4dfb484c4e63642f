#include "setup/stages/copy_stage.h"

#include "platform/dos/content_hash.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_time.h"
#include "platform/dos/sync.h"
#include "platform/dos/windows_folders.h"
#include "platform/lz/lzexpand.h"
#include "platform/text/text.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_service.h"
#include "setup/journal/journal.h"
#include "setup/run/install_paths.h"
#include "setup/run/messages.h"
#include "setup/run/setup_run.h"
#include "setup/run/stage_log.h"
#include "setup/view/setup_view.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char* kStage = "copy";

std::string WithBackslash(std::string dir)
{
    if (dir.empty() || dir.back() != '\\')
        dir += '\\';
    return dir;
}

void CopyFailed(const SetupRun& run, SetupView& view)
{
    ShowBox(
        view, run.MsgTable[Msg::CopyFailed], TMsgDlgType::mtInformation, { TMsgDlgBtn::mbCancel });
}

// Holds the expansion engine for one pass, so every way out of the loop releases it.
class EngineForPass {
public:
    EngineForPass()
        : started_(LZStart() != 0)
    {
    }
    ~EngineForPass()
    {
        if (started_)
            LZDone();
    }
    EngineForPass(const EngineForPass&) = delete;
    EngineForPass& operator=(const EngineForPass&) = delete;
    bool Started() const { return started_; }

private:
    bool started_;
};

bool StartFailed(const SetupRun& run, SetupView& view)
{
    ShowBox(view, run.MsgTable[Msg::EngineNotStarted], TMsgDlgType::mtWarning,
        { TMsgDlgBtn::mbCancel });
    return false;
}

// A temporary file that an earlier, stopped copy left beside its target: the writer names
// them after the target with ".~tmp" and eight hex digits.
bool IsLeftoverTempName(const std::string& name)
{
    constexpr std::string_view kMark = ".~tmp";
    constexpr std::size_t kDigits = 8;
    if (name.size() <= kMark.size() + kDigits)
        return false;
    const std::size_t mark = name.size() - kDigits - kMark.size();
    if (name.compare(mark, kMark.size(), kMark) != 0)
        return false;
    return std::all_of(name.end() - kDigits, name.end(),
        [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes those leftovers from the folder of `target`, once a folder per pass.
void RemoveLeftovers(const std::string& target, std::set<std::string>& swept)
{
    const std::string folder = ExtractFilePath(target);
    if (folder.empty() || !swept.insert(UpperAscii(folder)).second)
        return;
    DosNamespace& dos = DosNamespace::Instance();
    for (const DosDirEntry& entry : dos.ListDirectory(folder))
        if (!entry.isDirectory && IsLeftoverTempName(entry.name))
            dos.DeleteFile(folder + entry.name);
}

// One list entry that the disk check found: where it comes from, the name it is installed
// under and the source opened for reading (closed when it could not be read).
struct FoundEntry {
    std::string source;
    std::string expanded;
    DosFile file;
};

// The steps both passes take for entry `i` before they copy it: the progress line, the disk
// check and, when the file was found, its source path, installed name (`known` when its
// journal batch found it already) and the source opened.
TFindResult BeginEntry(SetupRun& run, SetupView& view, const std::string& name, std::size_t i,
    const std::string& known, FoundEntry& entry)
{
    view.ShowProgress(run, run.MsgTable[Msg::Copying] + " " + name, std::int32_t(i));
    entry.source = SourcePath(name);
    // Opening it is the look-up: the disk check runs only for a source that is not there.
    if (entry.file.Open(entry.source, DosFile::Mode::Read)) {
        view.ShowDisk(run);
    } else {
        const TFindResult found = FindSourceFile(run, view, entry.source);
        if (found != TFindResult::Found)
            return found;
        entry.file.Open(entry.source, DosFile::Mode::Read);
    }
    entry.expanded = known.empty() ? PlainFileName(GetExpandedName(name)) : known;
    view.Refresh();
    return TFindResult::Found;
}

// The journal records the intent for a batch of files in one flushed write: 64 at first, so
// the first file is copied soon, then eight times as many each time, up to a disk's worth
// (each flush costs the disk a commit, and the next file made waits for it).
constexpr std::size_t kFirstJournalBatch = 64;
constexpr std::size_t kLargestJournalBatch = 4096;

// A target as the pass resolved it for the journal, once: the copy writes where the journal
// says. `known` maps the case key of each DOS name of the batch to the entry that resolved it,
// so a name the list gives twice, in any letter case, is one file (the first one makes it).
using KnownTargets = std::unordered_map<std::string, const JournalTarget*>;
void ResolveTarget(const std::string& target, KnownTargets& known, JournalTarget& into)
{
    std::string key = DosCaseKey(DosNamespace::Instance().FullPath(target));
    if (const auto it = known.find(key); it != known.end()) {
        into = { target, it->second->name };
        return;
    }
    into = { target, {} };
    if (auto name = DosNamespace::Instance().HostName(target))
        into.name = std::move(*name);
    known.emplace(std::move(key), &into);
}

// Records in the journal, with one flush, the files entries `from`, ... will write: as far as
// their sources are at hand (an entry that needs another disk waits for it, and for its own
// record) and at most `batch` files. Returns the first entry not looked at; `expanded` gets
// the installed names it found and `resolved` the targets it recorded.
template <typename TargetOf, typename KeepInstalled>
std::size_t JournalBatch(SetupRun& run, const ChangeScope& scope, const TStringList& names,
    std::size_t from, std::size_t batch, TargetOf& targetOf, KeepInstalled& keepInstalled,
    bool windowsFolders, std::vector<std::string>& expanded, std::vector<JournalTarget>& resolved,
    GateAnswer& answer)
{
    DosNamespace& dos = DosNamespace::Instance();
    std::vector<JournalTarget> targets;
    KnownTargets known;
    std::size_t i = from;
    for (; i < names.size() && targets.size() < batch; ++i) {
        const std::string source = SourcePath(names[i]);
        if (!dos.FileExists(source))
            break;
        expanded[i] = PlainFileName(GetExpandedName(names[i]));
        const std::optional<std::string> target
            = expanded[i].empty() ? std::nullopt : targetOf(i, expanded[i]);
        // A target the gate refuses waits for its own turn, which shows the refusal.
        if (!target || scope.RefusalOf(*target))
            break;
        if (keepInstalled(source, *target))
            continue;
        // Its folders' lines come before its own, so an undo removes the file first.
        if (windowsFolders && !MakeWindowsFolder(run, *target))
            break;
        ResolveTarget(*target, known, resolved[i]);
        if (!resolved[i].name.host.empty())
            targets.push_back(resolved[i]);
    }
    answer = JournalFiles(run, targets);
    return answer ? i : from;
}

// A pass over `names`: `targetOf` decides where entry i goes (nullopt: the entry is unusable
// and the pass fails), `keepInstalled` whether an installed copy stays; with `windowsFolders`
// a missing Windows or system folder is made for the first file that goes there.
template <typename TargetOf, typename KeepInstalled>
bool CopyPass(SetupRun& run, SetupView& view, const TStringList& names, TargetOf targetOf,
    KeepInstalled keepInstalled, bool windowsFolders)
{
    EngineForPass engine;
    if (!engine.Started())
        return StartFailed(run, view);
    std::set<std::string> swept;
    std::size_t recordedUntil = 0;
    std::size_t batch = kFirstJournalBatch;
    std::vector<std::string> expanded(names.size());
    std::vector<JournalTarget> resolved(names.size());
    const ChangeScope scope = ChangeScope::Current();
    const bool journal = InstallJournalEnabled();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i >= recordedUntil && journal) {
            GateAnswer journalled;
            recordedUntil = JournalBatch(run, scope, names, i, batch, targetOf, keepInstalled,
                windowsFolders, expanded, resolved, journalled);
            if (!journalled)
                return ShowRefusal(view, journalled, kStage);
            batch = std::min(batch * 8, kLargestJournalBatch);
        }
        FoundEntry entry;
        const TFindResult found = BeginEntry(run, view, names[i], i, expanded[i], entry);
        if (found == TFindResult::Cancel)
            return false;
        if (found == TFindResult::Skip)
            continue;
        const std::optional<std::string> target
            = entry.expanded.empty() ? std::nullopt : targetOf(i, entry.expanded);
        if (!target) {
            CopyFailed(run, view);
            return false;
        }
        // Nothing outside what the install may change is written, kept or swept.
        if (const GateAnswer allowed = CheckTarget(scope, *target); !allowed)
            return ShowRefusal(view, allowed, kStage);
        RemoveLeftovers(*target, swept);
        if (keepInstalled(entry.source, *target)) {
            // The list names it: the application uses the installed copy.
            if (const GateAnswer kept = JournalFileKept(run, *target); !kept)
                return ShowRefusal(view, kept, kStage);
            continue;
        }
        if (windowsFolders)
            if (const GateAnswer made = MakeWindowsFolder(run, *target); !made)
                return ShowRefusal(view, made, kStage);
        run.CopiedFolders.insert(ExtractFilePath(*target));
        // Recorded already when its batch was, unless it had to wait for its disk.
        JournalTarget& resolvedTarget = resolved[i];
        if (journal && (i >= recordedUntil || resolvedTarget.dos != *target)) {
            KnownTargets known;
            ResolveTarget(*target, known, resolvedTarget);
            if (!resolvedTarget.name.host.empty())
                if (const GateAnswer recorded = JournalFiles(run, { resolvedTarget }); !recorded)
                    return ShowRefusal(view, recorded, kStage);
        }
        // A file that was not there is written in place: the journal lists it as new, so an
        // undo removes whatever a stop leaves of it. An installed file is replaced whole.
        const DosHostName& name = resolvedTarget.name;
        const bool inPlace = journal && !name.host.empty() && !name.exists;
        std::string hash;
        if (!ExpandCopy(run, view, entry.file, entry.source, *target, &hash,
                inPlace ? &name.host : nullptr))
            return false;
        if (journal && !name.host.empty())
            if (const GateAnswer written = JournalFileWritten(run, resolvedTarget, hash); !written)
                return ShowRefusal(view, written, kStage);
    }
    return true;
}

} // namespace

GateAnswer MakeWindowsFolder(SetupRun& run, const std::string& target)
{
    const std::vector<std::string> missing = MissingWindowsFolders(ExtractFilePath(target));
    if (missing.empty())
        return {};
    if (GateAnswer allowed = JournalFolder(run, missing.back()); !allowed)
        return allowed;
    DosNamespace& dos = DosNamespace::Instance();
    for (const std::string& folder : missing)
        if (dos.CreateDirectory(folder) != ERROR_SUCCESS) {
            // The copy into it fails then and names why.
            StageLog(kStage, folder + ": could not be made");
            break;
        }
    return {};
}

TFindResult FindSourceFile(SetupRun& run, SetupView& view, const std::string& Path)
{
    DosNamespace& dos = DosNamespace::Instance();
    if (!dos.FileExists(Path)) {
        ++run.DiskNumber;
        for (;;) {
            MessageBoxRequest prompt;
            prompt.text
                = FillMessage(run.MsgTable[Msg::InsertDisk], Path, std::to_string(run.DiskNumber));
            prompt.kind = TMsgDlgType::mtInformation;
            prompt.buttons = { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbIgnore };
            prompt.caption = Application::Title();
            const std::string full = dos.FullPath(Path);
            prompt.diskDrive = full.empty() ? char(0) : full[0];
            prompt.diskNumber = run.DiskNumber;
            const int answer = view.ShowBox(prompt);
            if (answer == mrOk) {
                if (dos.FileExists(Path))
                    break;
                continue;
            }
            if (answer == mrIgnore) {
                --run.DiskNumber;
                return TFindResult::Skip;
            }
            // A person's Cancel ends the run as cancelled; an unattended run's is a missing disk.
            if (view.Attended())
                run.Cancelled = true;
            return TFindResult::Cancel;
        }
    }
    view.ShowDisk(run);
    return TFindResult::Found;
}

bool ExpandCopy(const SetupRun& run, SetupView& view, const std::string& Source,
    const std::string& Target, std::string* contentHash, const std::filesystem::path* newFile)
{
    DosFile source;
    source.Open(Source, DosFile::Mode::Read);
    return ExpandCopy(run, view, source, Source, Target, contentHash, newFile);
}

bool ExpandCopy(const SetupRun& run, SetupView& view, DosFile& source, const std::string& Source,
    const std::string& Target, std::string* contentHash, const std::filesystem::path* newFile)
{
    DosNamespace& dos = DosNamespace::Instance();
    bool ok = source.IsOpen();
    // The box names no file: the log says which and why.
    std::string why = ok ? "" : "the source cannot be read";
    // The journal's digest of the installed bytes, taken from the bytes in hand.
    const auto expand = [&](DosFile& into) {
        ContentHash hash;
        into.HashWrites(&hash);
        const bool expanded = CopyLZFile(source, into) >= 0;
        into.HashWrites(nullptr);
        if (!expanded)
            why = "the source could not be expanded into it";
        if (expanded && contentHash)
            *contentHash = hash.Text();
        return expanded;
    };
    bool written = false;
    if (ok && newFile) {
        try {
            // Stopped by a signal, the process removes the file; on a failure the writer does.
            NewFileWriter writer;
            written = writer.Create(Target, *newFile);
            if (written) {
                ok = expand(writer.File());
                if (ok)
                    writer.Commit();
            } else {
                // Made meanwhile (the list names it twice): replaced whole, as any other.
                ok = errno == EEXIST;
                if (!ok)
                    why = std::strerror(errno);
            }
        } catch (const EInOutError& e) {
            ok = false;
            why = e.what();
        }
    }
    // A read-only installed file refuses the copy, as creating over it would have.
    if (ok && !written && dos.FileExists(Target)) {
        DosFile existing;
        ok = existing.Open(Target, DosFile::Mode::ReadWrite);
        if (!ok)
            why = "the installed file cannot be written";
    }
    if (ok && !written) {
        try {
            // The expanded bytes go to a temporary file beside the target, which replaces
            // the target only when complete; on any failure the writer removes it.
            // Stopped by a signal now, the process removes the temporary file first (the
            // writer names it for the cleanup, wherever a link puts it).
            AtomicFileWriter writer(Target);
            ok = expand(writer.File());
            if (ok)
                writer.Commit(std::nullopt, AtomicFileWriter::Durability::NoSync);
        } catch (const EInOutError& e) {
            ok = false;
            why = e.what();
        }
    }
    source.Close();
    if (!ok) {
        StageLog(kStage, Source + " -> " + Target + ": not copied (" + why + ")");
        CopyFailed(run, view);
    }
    return ok;
}

bool CopyFileList(SetupRun& run, SetupView& view)
{
    const std::string destination = WithBackslash(run.Destination);
    const auto targetOf = [&](std::size_t i, const std::string& expanded) {
        const std::string& subdir = i < run.FileDirs.size() ? run.FileDirs[i] : std::string();
        if (!IsRelativeSubdir(subdir))
            return std::optional<std::string>();
        // Never cut: a longer name is refused by the gate, not made another file's.
        return std::optional(
            subdir.empty() ? destination + expanded : destination + subdir + "\\" + expanded);
    };
    const auto alwaysCopy = [](const std::string&, const std::string&) { return false; };
    return CopyPass(run, view, run.FileNames, targetOf, alwaysCopy, false);
}

bool CopyWinFiles(SetupRun& run, SetupView& view)
{
    if (!run.HaveWinFiles)
        return true;
    const auto targetOf = [&](std::size_t i, const std::string& expanded) {
        const std::string& dir = i < run.WinFileDirs.size() ? run.WinFileDirs[i] : std::string();
        return std::optional(WithBackslash(ExpandPath(run, dir)) + expanded);
    };
    // An installed copy newer than the disk's stays; equal stamps are copied again. The
    // stamps are compared as finely as both files carry them, not in two-second DOS steps,
    // so an installed copy one second newer is kept.
    const auto installedIsNewer = [](const std::string& source, const std::string& target) {
        if (!DosNamespace::Instance().FileExists(target))
            return false;
        const auto sourceTime = GetHostFileTime(source);
        const auto targetTime = GetHostFileTime(target);
        return sourceTime && targetTime && CompareFileTimes(*sourceTime, *targetTime) < 0;
    };
    return CopyPass(run, view, run.WinFileNames, targetOf, installedIsNewer, true);
}

bool ShowRefusal(SetupView& view, const GateAnswer& answer, const char* stage)
{
    StageLog(stage, answer.log);
    ShowBox(view, answer.box, TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
    return false;
}

bool CopyFiles(SetupRun& run, SetupView& view)
{
    if (const GateAnswer begun = JournalCopyBegins(run); !begun)
        return ShowRefusal(view, begun, kStage);
    // Each folder the passes name is resolved once, not once a file.
    const ResolvedFolders folders;
    const bool copied = CopyFileList(run, view) && CopyWinFiles(run, view);
    // The copies skip the per-file flush; what they installed is made durable here, once per
    // file system, before any closing box says how it went.
    SyncFileSystems({ run.CopiedFolders.begin(), run.CopiedFolders.end() });
    return copied;
}
