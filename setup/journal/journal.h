#pragma once
// The install journal: one readable text file per application and destination, in
// $XDG_DATA_HOME/velmora/installs/, with a line for every change a run makes, written and
// flushed before the change. Files a run replaces are kept aside beside the journal until the
// run ends, so a failed or killed run can be undone exactly; what stays afterwards is enough
// to uninstall the application later.
//
// Lines are tab-separated fields; every byte below "!", above "~" and "%" is written as %XX,
// so any name or value round-trips.

#include "platform/dos/dos_namespace.h"
#include "setup/journal/install_gate.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SetupRun;

// The kinds of journal line; the writer, its undo and uninstall all switch on these. New and
// Old are files the run wrote that belong to the application (a menu group that another
// install made and this run rewrote among them); TouchNew and TouchOld are shared files (INI
// files, the alias store) kept aside only so a failed run can be put back byte for byte (an
// earlier version's TouchOld of a menu file reads as Old); Uses is a shared file the run's
// list names but that it kept as installed (a newer copy was there), which makes the
// application one of its users.
// Lines may carry more fields than a reader knows; it ignores them (the DOS name a file
// line was asked for comes last on New, Old, TouchNew, TouchOld and Uses).
enum class LineKind {
    Magic,
    Run,
    End,
    Dir,
    New,
    Old,
    TouchNew,
    TouchOld,
    Done,
    Ini,
    Group,
    Alias,
    Uses,
};
// The word a line of that kind starts with in the file.
std::string_view LineKindText(LineKind kind);
// Nullopt for a word that names no kind.
std::optional<LineKind> LineKindOf(std::string_view text);

// Journal lines, each a kind and its fields.
struct JournalEntry {
    LineKind kind;
    std::vector<std::string> fields;
    const std::string& Field(std::size_t i) const;
    bool operator==(const JournalEntry&) const = default;
};

std::string EscapeJournalField(const std::string& bytes);
// Nullopt for a field that is not in the escaped form.
std::optional<std::string> UnescapeJournalField(const std::string& text);
std::string FormatJournalLine(const JournalEntry& entry);
// Nullopt for a line that is not a journal line (a torn last line after a kill, a kind this
// program does not know).
std::optional<JournalEntry> ParseJournalLine(const std::string& line);

// $XDG_DATA_HOME/velmora/installs
std::filesystem::path JournalsHome();
// The folder holding every journal of one application (its name compared case-blind).
std::filesystem::path JournalFolderOf(const std::string& appName);
// The folder of one install: the application's folder, then one per destination.
std::filesystem::path InstallFolderOf(const std::string& appName, const std::string& destination);

// The journal is written only when the program turns it on (tests of other parts of the run
// see no journal).
void EnableInstallJournal(bool on);
bool InstallJournalEnabled();

// The gate's hooks: the install calls one before (and, where noted, after) each change, and
// makes the change only when it is allowed. Each opens the run's journal on first use; with
// the journal on, a change is allowed only once its line is durable, so a journal that cannot
// be opened or written (a full or read-only data folder, another setup of the same
// application and destination at work) refuses the change, before the first one is made.
GateAnswer JournalFolder(const SetupRun& run, const std::string& dosDir);
// A file the copy is about to write, as it resolved it: the journal records the host name
// found there (`name.real`) and whether something had it, without resolving it again.
struct JournalTarget {
    std::string dos;
    DosHostName name;
};
// A batch of files about to be written, recorded with one flush before the first of them
// changes: a file that is there as "old", kept aside, one that is not as "new". Only targets
// the gate allows may be passed (CheckTarget).
GateAnswer JournalFiles(const SetupRun& run, const std::vector<JournalTarget>& files);
// `contentHash`: the ContentHash text of the bytes written, when the writer took it as it
// wrote; else the file is read for it.
GateAnswer JournalFileWritten(
    const SetupRun& run, const JournalTarget& file, const std::string& contentHash = {});
// A shared file of the list that the run kept because the installed copy is newer: the
// application uses it as if it had copied it.
GateAnswer JournalFileKept(const SetupRun& run, const std::string& dosFile);
// One INI write as the profile editor reported it: the names and value as written (trimmed,
// cut), what the file held before, and the line ends the file ended with before a new section.
struct JournalIniWrite {
    std::string section;
    std::string key;
    std::string value;
    bool hadSection = false;
    bool hadKey = false;
    std::string previous;
    std::string tailBefore;
};
// Before an INI file is written once with many keys: one change, every key recorded in order.
GateAnswer JournalIniWrites(const SetupRun& run, const std::string& iniFile,
    const std::vector<JournalIniWrite>& writes, bool hadFile);
GateAnswer JournalMenuGroup(const SetupRun& run, const std::string& group);
// After the group's entries are written: marks those the run created as its own.
GateAnswer JournalMenuWritten(const SetupRun& run, const std::string& group);
// Before the database engine may write its configuration, and after an alias was added.
GateAnswer JournalAliasStore(const SetupRun& run);
GateAnswer JournalAliasAdded(const SetupRun& run, const std::string& alias);
// The copy begins: from here on a failed run is offered the undo.
GateAnswer JournalCopyBegins(const SetupRun& run);

// The open run of this process.
bool RunJournalOpen();
bool RunCopyBegan();
// Undoes the open run and closes the journal; false when something could not be put back,
// each named in `notRestored` with why. The journal then keeps what is left.
bool UndoOpenRun(std::vector<std::string>* notRestored = nullptr);
// Forgets the open run, which installed nothing (it ended before the copy began): what it did
// stays, but no journal lists it as an install.
void DropOpenRun();
// Ends the open run, keeping what it did ("complete" or "kept"); backups are dropped.
void CloseOpenRun(bool complete);

// One journal found on disk.
struct InstallRecord {
    std::filesystem::path journal;
    std::string appName;
    std::string destination;
    bool interrupted = false; // its last run has no end and no process holds it
    bool finished = false; // every run ended (complete or kept)
};
std::vector<InstallRecord> FindInstalls(const std::optional<std::string>& appName = std::nullopt);

// Holds a journal's lock (the one a running install holds) while it lives; not held when
// another setup has it.
class JournalLock {
public:
    explicit JournalLock(const std::filesystem::path& journal);
    ~JournalLock();
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Undoes the unfinished last run of a journal left by a killed process.
bool UndoInterruptedRun(
    const std::filesystem::path& journal, std::vector<std::string>* notRestored = nullptr);
// Marks that run as kept.
void KeepInterruptedRun(const std::filesystem::path& journal);

// What an uninstall did.
struct UninstallReport {
    std::vector<std::string> removed;
    std::vector<std::string> left; // each with why it stays
    bool failed = false; // something of ours could not be removed: the journal keeps it
};
// Undoes every run of a finished journal, leaving what changed since and what was not ours,
// then removes the journal; what could not be removed stays listed in it, to try again.
UninstallReport UninstallByJournal(const std::filesystem::path& journal);
