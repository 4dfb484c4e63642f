#include "setup/journal/journal.h"

#include "platform/dos/content_hash.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/xdg_folders.h"
#include "platform/idapi/idapi.h"
#include "platform/profile/ini_file.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_file.h"
#include "platform/progman/program_manager.h"
#include "platform/text/name_key.h"
#include "platform/text/text.h"
#include "setup/journal/journal_format.h"
#include "setup/run/setup_run.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLoggingCategory>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace journal_detail {

Q_LOGGING_CATEGORY(lcJournal, "velmora.setup.journal", QtWarningMsg)

constexpr const char* kJournalName = "journal.txt";
constexpr const char* kBackupFolder = "backup";

bool enabled = false;

std::string hashOf(const fs::path& file)
{
    return ContentHash::OfFile(file);
}

// The host path of a DOS name with every folder link on the way followed, so the journal
// names the folder a write really lands in. A link that is the file itself stays: it is
// recorded, and so is the file it leads to.
std::optional<fs::path> hostOf(const std::string& dosName)
{
    DosNamespace& dos = DosNamespace::Instance();
    const std::optional<fs::path> host = dos.ToHost(dos.FullPath(dosName));
    std::error_code ec;
    if (!host || !host->has_parent_path())
        return host;
    const fs::path folder = fs::weakly_canonical(host->parent_path(), ec);
    return ec ? host : std::optional(folder / host->filename());
}

bool isLink(const fs::path& file)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(file, ec));
}

// Is there a file (or a link, even one that leads nowhere) at `file`?
bool present(const fs::path& file)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

// The file a link leads to, through every link on the way.
fs::path realFileOf(const fs::path& link)
{
    constexpr int kMaxHops = 40;
    std::error_code ec;
    fs::path p = link;
    for (int hop = 0; hop < kMaxHops && isLink(p); ++hop) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = target.is_absolute() ? target : p.parent_path() / target;
        const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
        if (!ec)
            p = folder / p.filename();
    }
    return p;
}

bool syncFd(int fd)
{
    return ::fdatasync(fd) == 0;
}

void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::vector<JournalEntry> readJournal(const fs::path& file)
{
    std::vector<JournalEntry> entries;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (auto entry = ParseJournalLine(line))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

std::size_t lastRunStart(const std::vector<JournalEntry>& entries)
{
    for (std::size_t i = entries.size(); i-- > 0;)
        if (entries[i].kind == LineKind::Run)
            return i;
    return entries.size();
}

bool runEnded(const std::vector<JournalEntry>& entries, std::size_t from)
{
    for (std::size_t i = from; i < entries.size(); ++i)
        if (entries[i].kind == LineKind::End)
            return true;
    return false;
}

// Is `name` a temporary file a stopped writer left for `file`: "<file>.~tmp" and up to eight
// hex digits (the platform's writers differ in how many)?
bool isLeftoverOf(const std::string& name, const std::string& file)
{
    const std::string prefix = file + ".~tmp";
    if (!name.starts_with(prefix) || name.size() == prefix.size()
        || name.size() > prefix.size() + 8)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// A temporary file a stopped writer left beside `target`.
void removeLeftovers(const fs::path& target)
{
    const std::string file = target.filename().string();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
        if (isLeftoverOf(entry.path().filename().string(), file))
            fs::remove(entry.path(), ec);
    }
}

// The temporary files of a group's item entries that a stopped write left: the entry's name
// is not known before it is written, so every item of the group is looked for.
void removeItemLeftovers(const std::string& group)
{
    const std::string start = ProgramManager::DirectoryEntryOf(group).stem().string() + "-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(ProgramManager::ItemsFolder(), ec)) {
        const std::string name = entry.path().filename().string();
        const std::size_t mark = name.rfind(".desktop.~tmp");
        if (name.starts_with(start) && mark != std::string::npos
            && isLeftoverOf(name, name.substr(0, mark + 8)))
            fs::remove(entry.path(), ec);
    }
}

void noteChanged(const fs::path& folder)
{
    DosNamespace::Instance().NoteFolderChanged(folder);
}

std::vector<fs::path> groupFiles(const std::string& group)
{
    std::vector<fs::path> files = ProgramManager::ItemsOf(group);
    files.push_back(ProgramManager::DirectoryEntryOf(group));
    files.push_back(ProgramManager::MenuFileOf(group));
    // The menu is written through links to the files they lead to: those are what change.
    for (fs::path& file : files)
        file = RealFileOf(file);
    return files;
}

// Removes the journal's own folders once they hold nothing.
void removeEmptyJournalFolders(const fs::path& installFolder)
{
    std::error_code ec;
    fs::remove(installFolder / kBackupFolder, ec);
    for (fs::path folder = installFolder; folder != JournalsHome().parent_path().parent_path();
         folder = folder.parent_path()) {
        if (!fs::remove(folder, ec))
            break;
    }
}

// Writes the journal's lines anew through a temporary file, or removes it when no run is left.
bool rewriteJournal(const fs::path& file, const std::vector<JournalEntry>& entries)
{
    const bool anyRun = std::any_of(entries.begin(), entries.end(),
        [](const JournalEntry& e) { return e.kind == LineKind::Run; });
    std::error_code ec;
    if (!anyRun) {
        fs::remove(file, ec);
        removeEmptyJournalFolders(file.parent_path());
        return !ec;
    }
    const fs::path temp = file.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const JournalEntry& e : entries)
            out << FormatJournalLine(e) << '\n';
        out.flush();
        if (!out)
            return false;
    }
    const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    fs::rename(temp, file, ec);
    syncFolder(file.parent_path());
    return !ec;
}

// Puts back what entries [from, end) did, last change first.
bool undoEntries(const std::vector<JournalEntry>& entries, std::size_t from)
{
    bool ok = true;
    std::set<std::string> restored;
    for (std::size_t i = from; i < entries.size(); ++i)
        if (entries[i].kind == LineKind::Old || entries[i].kind == LineKind::TouchOld)
            restored.insert(entries[i].Field(0));
    std::error_code ec;
    for (std::size_t i = entries.size(); i-- > from;) {
        const JournalEntry& e = entries[i];
        const fs::path target = e.Field(0);
        switch (e.kind) {
        case LineKind::New:
        case LineKind::TouchNew:
            if (!restored.count(target.string())) {
                fs::remove(target, ec);
                removeLeftovers(target);
                noteChanged(target.parent_path());
            }
            break;
        case LineKind::Old:
        case LineKind::TouchOld:
            if (present(e.Field(1))) {
                const fs::path backup = e.Field(1);
                fs::rename(backup, target, ec);
                if (ec) {
                    qCWarning(lcJournal)
                        << "cannot restore" << target.c_str() << ec.message().c_str();
                    ok = false;
                } else if (present(backup)) {
                    // Both names were links of one file, which rename leaves as they are.
                    fs::remove(backup, ec);
                }
            }
            removeLeftovers(target);
            noteChanged(target.parent_path());
            break;
        case LineKind::Dir:
            // A folder that holds files of others stays.
            fs::remove(target, ec);
            noteChanged(target.parent_path());
            break;
        case LineKind::Group:
            for (const fs::path& file : groupFiles(e.Field(0))) {
                if (!restored.count(file.string()))
                    fs::remove(file, ec);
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
            break;
        }
    }
    return ok;
}

void dropBackups(const std::vector<JournalEntry>& entries, std::size_t from)
{
    std::error_code ec;
    for (std::size_t i = from; i < entries.size(); ++i)
        if (entries[i].kind == LineKind::Old || entries[i].kind == LineKind::TouchOld)
            fs::remove(entries[i].Field(1), ec);
}

// The journal of this process's run.
struct OpenJournal {
    fs::path file;
    int fd = -1;
    std::set<std::string> touched; // host paths recorded in this run
    bool copyBegan = false;
    unsigned backups = 0;
    bool failed = false; // could not be opened: the run goes on without one
    std::string storeTail; // the line ends the alias store finished with before the run
    // The host names a batch resolved, kept for the lines written after each file.
    std::map<std::string, fs::path> batchHosts;
};

OpenJournal& current()
{
    static OpenJournal journal;
    return journal;
}

// `durable` false for a line written after its change (a file's installed bytes): the next
// synced line, at the latest the run's end, makes it durable with it.
bool appendLines(const std::string& lines, bool durable = true)
{
    OpenJournal& j = current();
    if (j.fd < 0)
        return false;
    if (::write(j.fd, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())
        || (durable && !syncFd(j.fd))) {
        qCWarning(lcJournal) << "cannot write the journal" << j.file.c_str();
        return false;
    }
    return true;
}

bool append(const JournalEntry& entry, bool durable = true)
{
    return appendLines(FormatJournalLine(entry) + "\n", durable);
}

bool ensureOpen(const SetupRun& run)
{
    if (!enabled)
        return false;
    OpenJournal& j = current();
    if (j.fd >= 0)
        return true;
    if (j.failed)
        return false;
    const std::string destination = run.Destination;
    const fs::path folder = InstallFolderOf(run.AppName, destination);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path file = folder / kJournalName;
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // A second setup of the same application and destination at once keeps no journal.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        qCWarning(lcJournal) << "no journal for this run:" << file.c_str();
        if (fd >= 0)
            ::close(fd);
        j.failed = true;
        return false;
    }
    j.file = file;
    j.fd = fd;
    // Backups live only while their run is open; once every earlier run has ended, what a
    // run killed while dropping its backups left is nobody's.
    if (const auto entries = readJournal(file); runEnded(entries, lastRunStart(entries)))
        fs::remove_all(folder / kBackupFolder, ec);
    if (::lseek(fd, 0, SEEK_END) == 0)
        append({ LineKind::Magic, { "1" } });
    syncFolder(folder);
    append({ LineKind::Run, { std::to_string(::getpid()), run.AppName, destination } });
    return true;
}

fs::path newBackupName()
{
    OpenJournal& j = current();
    const fs::path folder = j.file.parent_path() / kBackupFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (;;) {
        const fs::path name
            = folder / (std::to_string(::getpid()) + "-" + std::to_string(++j.backups));
        if (!fs::exists(name, ec))
            return name;
    }
}

// Keeps the previous file aside: a hard link shares the old bytes, which the writers never
// change in place (they rename a new file over the old name).
// The caller makes the backup folder durable.
bool linkAside(const fs::path& file, const fs::path& backup)
{
    std::error_code ec;
    fs::create_hard_link(file, backup, ec);
    if (ec && isLink(file)) {
        // The link itself is kept, not a copy of what it leads to.
        ec.clear();
        fs::copy_symlink(file, backup, ec);
    } else if (ec) {
        ec.clear();
        fs::copy_file(file, backup, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::last_write_time(backup, fs::last_write_time(file, ec), ec);
    }
    return !ec;
}

bool keepAside(const fs::path& file, const fs::path& backup)
{
    const bool kept = linkAside(file, backup);
    syncFolder(backup.parent_path());
    return kept;
}

// Records a file the run is about to write, once per run.
void recordFile(const fs::path& host, bool shared)
{
    OpenJournal& j = current();
    if (!j.touched.insert(host.string()).second)
        return;
    std::error_code ec;
    if (present(host)) {
        // The line goes first: a backup made before its line is orphaned by a kill between.
        const fs::path backup = newBackupName();
        // A backup that could not be made whole must not be put back by an undo.
        if (append(
                { shared ? LineKind::TouchOld : LineKind::Old, { host.string(), backup.string() } })
            && !keepAside(host, backup))
            fs::remove(backup, ec);
    } else {
        append({ shared ? LineKind::TouchNew : LineKind::New, { host.string() } });
    }
    // A write to a link goes to the file it leads to, and the link stays: both are put back.
    if (isLink(host))
        recordFile(realFileOf(host), shared);
}

// Records a batch of files the run is about to write, in one flushed write, and then keeps
// the existing ones aside: as for one file, every line is durable before its backup is made
// and both come before any of the batch's changes.
void recordFiles(const std::vector<fs::path>& hosts)
{
    OpenJournal& j = current();
    std::string lines;
    std::vector<std::pair<fs::path, fs::path>> aside;
    std::error_code ec;
    std::vector<fs::path> files;
    for (const fs::path& host : hosts) {
        files.push_back(host);
        // A write to a link goes to the file it leads to, and the link stays: both are put back.
        if (isLink(host))
            files.push_back(realFileOf(host));
    }
    for (const fs::path& host : files) {
        if (!j.touched.insert(host.string()).second)
            continue;
        if (present(host)) {
            const fs::path backup = newBackupName();
            lines += FormatJournalLine({ LineKind::Old, { host.string(), backup.string() } });
            aside.emplace_back(host, backup);
        } else {
            lines += FormatJournalLine({ LineKind::New, { host.string() } });
        }
        lines += '\n';
    }
    if (lines.empty() || !appendLines(lines))
        return;
    for (const auto& [host, backup] : aside)
        if (!linkAside(host, backup))
            fs::remove(backup, ec);
    if (!aside.empty())
        syncFolder(aside.front().second.parent_path());
}

// Records each missing folder from the outermost down, so the undo removes them inner first.
void recordMissingFolders(const fs::path& folder)
{
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path f = folder; !f.empty() && f != f.root_path() && !fs::exists(f, ec);
         f = f.parent_path())
        missing.push_back(f);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (current().touched.insert(it->string()).second)
            append({ LineKind::Dir, { it->string() } });
}

std::vector<std::string> namesOf(const std::optional<std::string>& section, const std::string& dos)
{
    return SplitNulList(GetPrivateProfileString(section, std::nullopt, "", kProfileBuffer, dos));
}

bool containsName(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(),
        [&](const std::string& n) { return EqualsIgnoreAsciiCase(n, name); });
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The line ends the file finishes with.
std::string lineEndTail(const std::string& bytes)
{
    const std::size_t keep = bytes.find_last_not_of("\r\n");
    return keep == std::string::npos ? bytes : bytes.substr(keep + 1);
}

// Erasing a section leaves the blank line the writer put before it: the file gets back the
// line ends it finished with before the install.
void restoreLineEndTail(const fs::path& file, const std::string& tail)
{
    const std::string bytes = readAll(file);
    const std::string now = lineEndTail(bytes);
    if (now.size() <= tail.size() || !now.ends_with(tail))
        return;
    const fs::path temp = file.string() + ".~undo";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << bytes.substr(0, bytes.size() - now.size() + tail.size());
        if (!out)
            return;
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
}

} // namespace journal_detail

using namespace journal_detail;

fs::path JournalsHome()
{
    return XdgDataHome() / "velmora" / "installs";
}

fs::path JournalFolderOf(const std::string& appName)
{
    return JournalsHome() / NameKey(appName);
}

fs::path InstallFolderOf(const std::string& appName, const std::string& destination)
{
    return JournalFolderOf(appName) / NameKey(destination);
}

void EnableInstallJournal(bool on)
{
    enabled = on;
}

bool InstallJournalEnabled()
{
    return enabled;
}

void JournalFolder(const SetupRun& run, const std::string& dosDir)
{
    DosNamespace& dos = DosNamespace::Instance();
    if (dos.DirectoryExists(dosDir) || !ensureOpen(run))
        return;
    if (const auto host = hostOf(dosDir))
        recordMissingFolders(*host);
}

void JournalFile(const SetupRun& run, const std::string& dosFile)
{
    if (!ensureOpen(run))
        return;
    if (const auto host = hostOf(dosFile))
        recordFile(*host, false);
}

void JournalFiles(const SetupRun& run, const std::vector<std::string>& dosFiles)
{
    if (dosFiles.empty() || !ensureOpen(run))
        return;
    std::vector<fs::path> hosts;
    hosts.reserve(dosFiles.size());
    OpenJournal& j = current();
    j.batchHosts.clear();
    for (const std::string& dosFile : dosFiles)
        if (auto host = hostOf(dosFile)) {
            j.batchHosts.emplace(dosFile, *host);
            hosts.push_back(std::move(*host));
        }
    recordFiles(hosts);
}

void JournalFileWritten(
    const SetupRun& run, const std::string& dosFile, const std::string& contentHash)
{
    if (!ensureOpen(run))
        return;
    const auto batched = current().batchHosts.find(dosFile);
    const auto host
        = batched != current().batchHosts.end() ? std::optional(batched->second) : hostOf(dosFile);
    if (host)
        append({ LineKind::Done,
                   { host->string(), contentHash.empty() ? hashOf(*host) : contentHash } },
            false);
}

void JournalIniWrites(const SetupRun& run, const std::string& iniFile,
    const std::vector<JournalIniWrite>& writes, bool hadFile)
{
    if (writes.empty() || !ensureOpen(run))
        return;
    const std::string dos = DosNamespace::Instance().FullPath(ProfilePath(iniFile));
    // The file a link leads to is the one written, and the one undo puts back.
    const auto host = ProfileRealFile(iniFile);
    if (!host)
        return;
    recordFile(*host, true);
    // One change: every key's line, made durable by one flush before the file is written.
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const JournalIniWrite& w = writes[i];
        append({ LineKind::Ini,
                   { dos, w.section, w.key, w.hadKey ? "1" : "0", w.previous, w.value,
                       w.hadSection ? "1" : "0", hadFile ? w.tailBefore : std::string(),
                       host->string() } },
            i + 1 == writes.size());
    }
}

void JournalMenuGroup(const SetupRun& run, const std::string& group)
{
    if (!ensureOpen(run))
        return;
    for (const fs::path& file : { ProgramManager::DirectoryEntryOf(group),
             ProgramManager::MenuFileOf(group), ProgramManager::ItemsFolder() / "x" })
        recordMissingFolders(file.parent_path());
    append({ LineKind::Group, { group } });
    for (const fs::path& file : groupFiles(group))
        if (fs::exists(file))
            recordFile(file, true);
}

void JournalMenuWritten(const SetupRun& run, const std::string& group)
{
    if (!ensureOpen(run))
        return;
    std::error_code ec;
    for (const fs::path& file : groupFiles(group)) {
        if (!fs::exists(file, ec) || current().touched.count(file.string()))
            continue;
        // Not there when the group line was written: this run made it.
        current().touched.insert(file.string());
        append({ LineKind::New, { file.string() } });
        append({ LineKind::Done, { file.string(), hashOf(file) } }, false);
    }
}

void JournalAliasStore(const SetupRun& run)
{
    const std::string store = EngineConfigFile();
    if (store.empty() || !ensureOpen(run))
        return;
    if (const auto link = hostOf(store)) {
        const fs::path host = RealFileOf(*link); // the engine writes through a link
        if (!current().touched.count(host.string()))
            current().storeTail = lineEndTail(readAll(host));
        recordFile(host, true);
    }
}

void JournalAliasAdded(const SetupRun& run, const std::string& alias)
{
    if (!ensureOpen(run))
        return;
    const std::string store = EngineConfigFile();
    const auto host = hostOf(store);
    append({ LineKind::Alias,
        { alias, store, host ? RealFileOf(*host).string() : std::string(), current().storeTail } });
}

void JournalCopyBegins(const SetupRun& run)
{
    if (ensureOpen(run))
        current().copyBegan = true;
}

bool RunJournalOpen()
{
    return current().fd >= 0;
}

bool RunCopyBegan()
{
    return current().copyBegan;
}

namespace {
void closeJournal()
{
    OpenJournal& j = current();
    if (j.fd >= 0)
        ::close(j.fd);
    j = OpenJournal();
}
}

bool UndoOpenRun()
{
    OpenJournal& j = current();
    if (j.fd < 0) {
        closeJournal();
        return true;
    }
    const std::vector<JournalEntry> entries = readJournal(j.file);
    const std::size_t from = lastRunStart(entries);
    const bool ok = undoEntries(entries, from);
    if (ok)
        rewriteJournal(j.file, { entries.begin(), entries.begin() + std::ptrdiff_t(from) });
    closeJournal();
    return ok;
}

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
        append({ LineKind::End, { complete ? "complete" : "kept" } });
        const std::vector<JournalEntry> entries = readJournal(j.file);
        dropBackups(entries, lastRunStart(entries));
        std::error_code ec;
        fs::remove(j.file.parent_path() / kBackupFolder, ec);
    }
    closeJournal();
}

std::vector<InstallRecord> FindInstalls(const std::optional<std::string>& appName)
{
    std::vector<InstallRecord> found;
    std::error_code ec;
    std::vector<fs::path> appFolders;
    if (appName)
        appFolders.push_back(JournalFolderOf(*appName));
    else
        for (const auto& entry : fs::directory_iterator(JournalsHome(), ec))
            appFolders.push_back(entry.path());
    for (const fs::path& appFolder : appFolders) {
        for (const auto& install : fs::directory_iterator(appFolder, ec)) {
            const fs::path file = install.path() / kJournalName;
            if (!fs::is_regular_file(file, ec) || file == current().file)
                continue;
            const std::vector<JournalEntry> entries = readJournal(file);
            const std::size_t last = lastRunStart(entries);
            if (last == entries.size())
                continue;
            InstallRecord record;
            record.journal = file;
            record.appName = entries[last].Field(1);
            record.destination = entries[last].Field(2);
            if (appName && !EqualsIgnoreAsciiCase(record.appName, *appName))
                continue;
            if (runEnded(entries, last)) {
                record.finished = true;
            } else {
                // A run in progress holds the lock; a killed one left it free.
                const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                record.interrupted = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
                if (fd >= 0)
                    ::close(fd);
            }
            found.push_back(std::move(record));
        }
    }
    std::sort(found.begin(), found.end(),
        [](const InstallRecord& a, const InstallRecord& b) { return a.journal < b.journal; });
    return found;
}

bool UndoInterruptedRun(const fs::path& journal)
{
    const std::vector<JournalEntry> entries = readJournal(journal);
    const std::size_t from = lastRunStart(entries);
    if (from == entries.size() || runEnded(entries, from))
        return true;
    const bool ok = undoEntries(entries, from);
    if (ok)
        rewriteJournal(journal, { entries.begin(), entries.begin() + std::ptrdiff_t(from) });
    return ok;
}

void KeepInterruptedRun(const fs::path& journal)
{
    std::vector<JournalEntry> entries = readJournal(journal);
    const std::size_t from = lastRunStart(entries);
    dropBackups(entries, from);
    entries.push_back({ LineKind::End, { "kept" } });
    rewriteJournal(journal, entries);
    std::error_code ec;
    fs::remove(journal.parent_path() / kBackupFolder, ec);
}
