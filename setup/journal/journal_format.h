#pragma once
// What the journal's writer (the gate), its backups, its undo and its uninstall share; not
// for the rest of setup.

#include "setup/journal/journal.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace journal_detail {

inline constexpr std::size_t kProfileBuffer = 1u << 16;
inline constexpr const char* kJournalName = "journal.txt";
inline constexpr const char* kBackupFolder = "backup";

std::vector<JournalEntry> readJournal(const std::filesystem::path& file);
// How many journals this process has read whole: the tests hold the index to its purpose.
std::size_t journalsRead();
// Writes the journal's lines anew (atomically), or removes it when no run is left.
bool rewriteJournal(const std::filesystem::path& file, const std::vector<JournalEntry>& entries);
std::size_t lastRunStart(const std::vector<JournalEntry>& entries);
bool runEnded(const std::vector<JournalEntry>& entries, std::size_t from);
// Removes the journal's own folders once they hold nothing.
void removeEmptyJournalFolders(const std::filesystem::path& installFolder);

std::string hashOf(const std::filesystem::path& file);
void noteChanged(const std::filesystem::path& folder);
bool present(const std::filesystem::path& file);
bool isLink(const std::filesystem::path& file);
std::vector<std::string> namesOf(const std::optional<std::string>& section, const std::string& dos);
bool containsName(const std::vector<std::string>& names, const std::string& name);
// Erasing a section leaves the blank line the writer put before it: the file gets back the
// line ends it finished with before the install.
void restoreLineEndTail(const std::filesystem::path& file, const std::string& tail);
std::string lineEndTail(const std::string& bytes);
std::string readAll(const std::filesystem::path& file);
// A group's menu files, as the files their links lead to.
std::vector<std::filesystem::path> groupFiles(const std::string& group);
// Temporary files a stopped writer left beside `target`, and beside a group's item entries.
void removeLeftovers(const std::filesystem::path& target);
void removeItemLeftovers(const std::string& group);

// Removals and restores of undo and uninstall: only inside the scope. Empty on success, else
// why the file stays.
std::string removeThroughGate(
    const ChangeScope& scope, const std::filesystem::path& target, const std::string& dosName = {});
std::string removeFolderThroughGate(const ChangeScope& scope, const std::filesystem::path& folder);

// --- backups (journal_backups.cpp) ---
// A new name in the install folder's backup folder.
std::filesystem::path newBackupName(const std::filesystem::path& installFolder, unsigned& counter);
// Keeps `file` aside as `backup`: a hard link where both are on one file system, the link
// itself for a link, else a copy. The caller makes the backup folder durable.
bool keepAside(const std::filesystem::path& file, const std::filesystem::path& backup);
// Puts `backup` back in place of `target`: a rename on one file system, else a copy beside
// the target checked against the backup before it replaces it. Empty on success, else why.
std::string restoreBackup(const std::filesystem::path& backup, const std::filesystem::path& target);
void dropBackups(const std::vector<JournalEntry>& entries, std::size_t from);

// --- undo (journal_undo.cpp) ---
// Puts back what entries [from, end) did, last change first; what could not be put back is
// added to `notRestored` and its lines to `unfinished`.
bool undoEntries(const std::vector<JournalEntry>& entries, std::size_t from,
    std::vector<std::string>& notRestored, std::vector<JournalEntry>& unfinished);

// --- the open run (install_gate.cpp) ---
// The journal of this process's run, and its lock.
struct OpenJournal {
    std::filesystem::path file;
    std::string destination; // the run's, as its journal names it
    int fd = -1;
    std::set<std::string> touched; // host paths recorded in this run
    bool copyBegan = false;
    unsigned backups = 0;
    bool failed = false; // could not be opened or written: no change is allowed
    bool busy = false; // another setup holds it
    std::string storeTail; // the line ends the alias store finished with before the run
    // The menu files this run journalled, with the digest its journal holds for each: what
    // one that was there held then, what the run last wrote to one it made.
    std::map<std::string, std::string> menuDigests;
};
OpenJournal& current();
void closeJournal();

} // namespace journal_detail
