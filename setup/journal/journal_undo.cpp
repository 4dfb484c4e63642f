// Undo of a run that did not finish, from its journal lines only, through the gate: the
// failed run of this process at its end, and a run a killed process left.
#include "platform/text/text.h"
#include "setup/journal/install_index.h"
#include "setup/journal/journal.h"
#include "setup/journal/journal_format.h"

#include <QLoggingCategory>
#include <algorithm>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace journal_detail {

// Ends a run in one of three ways: undone from its journal, closed with its backups dropped, or
// forgotten with its changes left in place. An undo reads the journal, finds the last run line
// and, if no end line follows, takes that run's entries back from the last to the first. Only when
// all of that succeeds are the run's lines cut from the journal, so a failed undo can be repeated.
// The open run is reached through current(), an interrupted one through the path of its journal.
Q_DECLARE_LOGGING_CATEGORY(lcJournal)

namespace {

// A backup the journal names is one of its own, never a file elsewhere to be moved in.
bool isBackup(const fs::path& backup)
{
    // The home folder must be a prefix of the path, compared by whole components: with a home of
    // /j, /j/app/backup/7-1 passes and /j2/app/backup/7-1 does not. The test for .. looks at the
    // path as written, because normalizing has already folded such parts away.
    const fs::path home = JournalsHome();
    const fs::path path = backup.lexically_normal();
    return !home.empty() && path.parent_path().filename() == kBackupFolder
        && std::mismatch(home.begin(), home.end(), path.begin(), path.end()).first == home.end()
        && std::none_of(backup.begin(), backup.end(), [](const fs::path& p) { return p == ".."; });
}

} // namespace

bool undoEntries(const std::vector<JournalEntry>& entries, std::size_t from,
    std::vector<std::string>& notRestored, std::vector<JournalEntry>& /*unfinished*/)
{
    const ChangeScope scope = ChangeScope::Current();
    const std::size_t before = notRestored.size();
    // Targets whose earlier file comes back from a backup. A new or group line may stand before
    // the old line in the journal and so be reached after it; without this set it would delete the
    // file just put back.
    std::set<std::string> restored;
    for (std::size_t i = from; i < entries.size(); ++i)
        if (entries[i].kind == LineKind::Old || entries[i].kind == LineKind::TouchOld)
            restored.insert(entries[i].Field(0));
    const auto fail = [&](const fs::path& target, const std::string& why) {
        qCWarning(lcJournal) << "cannot put back" << target.c_str() << why.c_str();
        notRestored.push_back(EscapeControls(target.string()) + " (" + why + ")");
    };
    const auto remove = [&](const fs::path& target, const std::string& dos) {
        // A target already gone is no failure, so a repeated undo passes over what the first try
        // removed.
        if (!present(target))
            return;
        if (std::string why = removeThroughGate(scope, target, dos); !why.empty())
            fail(target, why);
    };
    // Last change first, so files go before the folder made for them: dir /a, dir /a/b, new /a/b/f
    // is undone as f, b, a.
    for (std::size_t i = entries.size(); i-- > from;) {
        const JournalEntry& e = entries[i];
        const fs::path target = e.Field(0);
        switch (e.kind) {
        case LineKind::New:
        case LineKind::TouchNew:
            if (!restored.count(target.string())) {
                remove(target, e.Field(1));
                removeLeftovers(target);
            }
            break;
        case LineKind::Old:
        case LineKind::TouchOld: {
            const fs::path backup = e.Field(1);
            // restoreBackup takes the backup away once the target has its bytes again, so on a
            // second try a missing one is passed over. Both checks below come before anything is
            // moved.
            if (present(backup)) {
                if (!isBackup(backup)) {
                    fail(target, "its backup is not one of the journal's");
                } else if (const auto why = scope.RefusalOfHost(target, e.Field(2))) {
                    fail(target, *why);
                } else if (std::string trouble = restoreBackup(backup, target); !trouble.empty()) {
                    fail(target, "could not restore: " + trouble);
                }
            }
            removeLeftovers(target);
            noteChanged(target.parent_path());
            break;
        }
        // The comparison depends on the exact wording removeFolderThroughGate returns; a change
        // there would turn a folder that may stay into a failed undo.
        case LineKind::Dir:
            // A folder that holds files of others stays.
            if (present(target))
                if (std::string why = removeFolderThroughGate(scope, target);
                    !why.empty() && why != "holds files not installed")
                    fail(target, why);
            break;
        case LineKind::Group:
            for (const fs::path& file : groupFiles(e.Field(0))) {
                if (!restored.count(file.string()))
                    remove(file, {});
                removeLeftovers(file);
            }
            removeItemLeftovers(e.Field(0));
            break;
        // Undone with the files and folders they were written for, or nothing to undo.
        case LineKind::Magic:
        case LineKind::Run:
        case LineKind::End:
        case LineKind::Done:
        case LineKind::Ini:
        case LineKind::Alias:
        case LineKind::Uses:
            break;
        }
    }
    // The caller's list may already hold entries, so only those added by this call count as
    // failure.
    return notRestored.size() == before;
}

} // namespace journal_detail

using namespace journal_detail;

namespace {

bool undoRun(const fs::path& journal, std::vector<std::string>* notRestored)
{
    const std::vector<JournalEntry> entries = readJournal(journal);
    const std::size_t from = lastRunStart(entries);
    // No run line, as in an empty or unreadable journal, or a run with its end line leaves nothing
    // to undo and counts as success.
    if (from == entries.size() || runEnded(entries, from))
        return true;
    std::vector<std::string> missed;
    std::vector<JournalEntry> unfinished;
    const bool ok = undoEntries(entries, from, missed, unfinished);
    if (notRestored)
        notRestored->insert(notRestored->end(), missed.begin(), missed.end());
    // What could not be put back keeps its lines, and its backups, for another try.
    if (ok)
        rewriteJournal(journal, { entries.begin(), entries.begin() + std::ptrdiff_t(from) });
    return ok;
}

} // namespace

bool UndoOpenRun(std::vector<std::string>* notRestored)
{
    OpenJournal& j = current();
    if (j.fd < 0) {
        closeJournal();
        return true;
    }
    const bool ok = undoRun(j.file, notRestored);
    closeJournal();
    return ok;
}

// Leaves the run's changes in place and gives up the means to undo them. The backups go first,
// since the lines about to be cut are what names them.
void DropOpenRun()
{
    OpenJournal& j = current();
    if (j.fd >= 0) {
        const std::vector<JournalEntry> entries = readJournal(j.file);
        const std::size_t from = lastRunStart(entries);
        dropBackups(entries, from);
        rewriteJournal(j.file, { entries.begin(), entries.begin() + std::ptrdiff_t(from) });
    }
    closeJournal();
}

void CloseOpenRun(bool complete)
{
    OpenJournal& j = current();
    if (j.fd >= 0) {
        // The end line must be on disk before a backup is dropped: a process killed in between
        // would otherwise leave a run that looks unfinished and cannot be restored. A short write
        // counts as no end.
        const std::string line
            = FormatJournalLine({ LineKind::End, { complete ? "complete" : "kept" } }) + "\n";
        const bool ended
            = ::write(j.fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())
            && ::fdatasync(j.fd) == 0;
        // Without its end the run still has its backups: the next run offers its undo.
        if (ended) {
            // Read again so that the entries passed on below include the end line just written.
            const std::vector<JournalEntry> entries = readJournal(j.file);
            dropBackups(entries, lastRunStart(entries));
            std::error_code ec;
            fs::remove(j.file.parent_path() / kBackupFolder, ec);
            noteJournalWritten(j.file, &entries);
        }
    }
    closeJournal();
}

JournalLock::JournalLock(const fs::path& journal)
{
    fd_ = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    // Does not wait: a lock held elsewhere leaves fd_ at -1, as does a journal that cannot be
    // opened. Close-on-exec keeps a program started meanwhile from inheriting the descriptor and
    // holding the lock on.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

JournalLock::~JournalLock()
{
    // Closing the descriptor releases the flock.
    if (fd_ >= 0)
        ::close(fd_);
}

bool UndoInterruptedRun(const fs::path& journal, std::vector<std::string>* notRestored)
{
    return undoRun(journal, notRestored);
}

void KeepInterruptedRun(const fs::path& journal)
{
    std::vector<JournalEntry> entries = readJournal(journal);
    const std::size_t from = lastRunStart(entries);
    dropBackups(entries, from);
    // The end line makes later calls of undoRun pass this run over. If the journal has no run
    // line, this entry does not save it, and rewriteJournal removes the file.
    entries.push_back({ LineKind::End, { "kept" } });
    rewriteJournal(journal, entries);
    std::error_code ec;
    // Not recursive, so the folder stays while it still holds a backup.
    fs::remove(journal.parent_path() / kBackupFolder, ec);
}
