#pragma once
// The index of one application's journals: a small file in the application's journal folder
// that keeps what a run asks of the other journals (which install each is, whether its runs
// ended, and the files it wrote or kept, with the digest it wrote), so a run reads one file
// instead of every journal. The journals stay the truth: each journal's record carries the
// journal's size, times and inode when it was read, and a record that no longer matches its
// journal, a journal the index does not know, or an index that is missing, damaged or of
// another version is read from the journals again and the index written anew.

#include "setup/journal/journal.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace journal_detail {

inline constexpr const char* kIndexName = "index.txt";

// What tells a journal's file apart from any later state of it: appends change its size and
// times, rewrites (a new file renamed over it) its inode.
struct JournalStamp {
    std::uint64_t size = 0;
    std::uint64_t mtimeNs = 0;
    std::uint64_t ctimeNs = 0;
    std::uint64_t inode = 0;
    bool operator==(const JournalStamp&) const = default;
};
// Nullopt when `journal` is not a regular file (through links, as it is read).
std::optional<JournalStamp> stampOf(const std::filesystem::path& journal);

// A shared file a journal lists as its own (new), as one it replaced (old) or kept (uses),
// with the digest of the bytes the install wrote there (empty when it wrote none). Shared
// files are those outside the install's own folder (its destination, as its lines show it):
// the files of the system folder, the menu, another application's folder.
struct FileUse {
    std::string file;
    LineKind kind = LineKind::New;
    std::string digest;
    bool operator==(const FileUse&) const = default;
};

// The index's record of one journal.
struct JournalSummary {
    std::string folder; // the install folder's name, in the application's folder
    JournalStamp stamp;
    bool hasRun = false; // a journal without a run line lists no install
    bool finished = false; // its last run ended
    std::string appName; // of its last run
    std::string destination;
    // The host folder of the destination; every file the journal lists below it is left out
    // of `uses` (an install asking about one of those reads the journal itself). Empty: none
    // is left out.
    std::string root;
    std::vector<FileUse> uses; // in the order the journal first names them
    bool operator==(const JournalSummary&) const = default;
};

JournalSummary summarizeJournal(const std::vector<JournalEntry>& entries);
// Is `file` inside folder `root` (a host path, below it at any depth)?
bool isInside(const std::string& file, const std::string& root);

// The index's text, and its reader: nullopt for anything but an index of this version whose
// every line and both checksums are sound. Without `withUses` only the journals' records are
// read (their uses stay empty), which is all a new install asks.
std::string formatInstallIndex(const std::vector<JournalSummary>& journals);
std::optional<std::vector<JournalSummary>> parseInstallIndex(std::string_view text, bool withUses);

// Every journal of an application's folder, in folder-name order: from the index where its
// records match the journals, from the journals where not (and the index is then written
// anew, atomically; when it cannot be, the journals are simply read again next time).
std::vector<JournalSummary> journalsOf(const std::filesystem::path& appFolder, bool withUses);
// Keeps the index current after `journal` was written with `entries`, or removed (nullptr).
void noteJournalWritten(
    const std::filesystem::path& journal, const std::vector<JournalEntry>* entries);

} // namespace journal_detail
