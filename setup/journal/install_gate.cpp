// The gate: the scope of an install and the journal's writer. Every change is checked against
// the scope and its line made durable before the change is made.
#include "setup/journal/install_gate.h"

#include "platform/dos/content_hash.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/sync.h"
#include "platform/dos/temp_file.h"
#include "platform/dos/xdg_folders.h"
#include "platform/idapi/idapi.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_file.h"
#include "platform/progman/program_manager.h"
#include "platform/text/name_key.h"
#include "platform/text/text.h"
#include "setup/journal/journal.h"
#include "setup/journal/journal_format.h"
#include "setup/run/messages.h"
#include "setup/run/setup_run.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace journal_detail {

Q_LOGGING_CATEGORY(lcJournal, "velmora.setup.journal", QtWarningMsg)

bool enabled = false;

std::string hashOf(const fs::path& file)
{
    return ContentHash::OfFile(file);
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

void noteChanged(const fs::path& folder)
{
    DosNamespace::Instance().NoteFolderChanged(folder);
}

namespace {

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

bool isBelow(const fs::path& path, const fs::path& root)
{
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end())
            return true; // a root written with a trailing slash
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

void addRoot(std::vector<fs::path>& roots, const fs::path& root)
{
    if (root.empty() || !root.is_absolute())
        return;
    std::error_code ec;
    roots.push_back(root.lexically_normal());
    const fs::path real = fs::weakly_canonical(root, ec);
    if (!ec && real != roots.back())
        roots.push_back(real);
}

// Does `name` climb above the root of its drive with ".."?
bool climbsOut(const std::string& name)
{
    std::string_view rest(name);
    char letter = DosNamespace::Instance().CurrentDrive();
    if (rest.size() >= 2 && rest[1] == ':') {
        letter = rest[0];
        rest.remove_prefix(2);
    }
    long depth = 0;
    if (rest.empty() || (rest.front() != '\\' && rest.front() != '/')) {
        const std::string dir = DosNamespace::Instance().CurrentDir(letter);
        depth = static_cast<long>(
            std::count(dir.begin(), dir.end(), '\\') - (dir.size() > 3 ? 0 : 1));
    }
    std::size_t at = 0;
    while (at <= rest.size()) {
        const std::size_t end = rest.find_first_of("\\/", at);
        const std::string_view part
            = rest.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (part == "..") {
            if (--depth < 0)
                return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return false;
}

} // namespace

} // namespace journal_detail

using namespace journal_detail;

// --- the scope ------------------------------------------------------------------------------

ChangeScope ChangeScope::Current()
{
    ChangeScope scope;
    DosNamespace& dos = DosNamespace::Instance();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (dos.GetDriveType(letter - 'A') != DRIVE_FIXED || dos.IsDefaultHostRoot(letter))
            continue;
        scope.drives_.push_back(letter);
        if (const auto root = dos.DriveRoot(letter))
            addRoot(scope.roots_, *root);
    }
    for (const fs::path& folder :
        { ProgramManager::ItemsFolder(), ProgramManager::DirectoryEntryOf("x").parent_path(),
            ProgramManager::MenuFileOf("x").parent_path() }) {
        addRoot(scope.roots_, folder);
        addRoot(scope.menuFolders_, folder);
    }
    return scope;
}

const std::vector<fs::path>& ChangeScope::StoreFiles() const
{
    if (!files_) {
        files_.emplace();
        if (const std::string store = EngineConfigFile(); !store.empty())
            if (const auto host = hostOf(store)) {
                files_->push_back(*host);
                files_->push_back(RealFileOf(*host));
            }
    }
    return *files_;
}

std::optional<std::string> ChangeScope::RefusalOf(const std::string& dosName) const
{
    if (CharCount(dosName) > kLongestTarget)
        return "its name is longer than " + std::to_string(kLongestTarget) + " characters";
    if (climbsOut(dosName))
        return std::string("its name climbs out of its drive with \"..\"");
    DosNamespace& dos = DosNamespace::Instance();
    const std::string full = dos.FullPath(dosName);
    if (full.size() < 3)
        return std::string("it is not a usable file name");
    if (std::find(drives_.begin(), drives_.end(), DosUpperLetter(full[0])) != drives_.end())
        return std::nullopt;
    // No such drive: nothing can be written there, and the write says so itself.
    if (!dos.IsMapped(full[0]))
        return std::nullopt;
    if (const auto host = hostOf(full)) {
        // The alias store is the engine's, wherever its configuration puts it.
        if (std::find(StoreFiles().begin(), StoreFiles().end(), *host) != StoreFiles().end())
            return std::nullopt;
    }
    if (dos.IsDefaultHostRoot(full[0]))
        return std::string("drive ") + full[0] + ": is the host's root folder, there to browse";
    return std::string("drive ") + full[0] + ": is not a fixed drive of this computer";
}

std::optional<std::string> ChangeScope::RefusalOfHost(
    const fs::path& host, const std::string& dosName) const
{
    const fs::path path = host.lexically_normal();
    if (!path.is_absolute() || path != fs::path(host.string()).lexically_normal()
        || std::any_of(host.begin(), host.end(), [](const fs::path& p) { return p == ".."; }))
        return std::string("not a plain host path");
    for (const fs::path& root : roots_)
        if (isBelow(path, root))
            return std::nullopt;
    if (std::find(StoreFiles().begin(), StoreFiles().end(), path) != StoreFiles().end())
        return std::nullopt;
    // A file the person keeps elsewhere, reached through their link inside the scope.
    if (!dosName.empty() && !RefusalOf(dosName)) {
        if (const auto reached = hostOf(dosName);
            reached && (*reached == path || RealFileOf(*reached) == path))
            return std::nullopt;
    }
    for (const fs::path& folder : menuFolders_)
        if (RealFileOf(folder / path.filename()) == path)
            return std::nullopt;
    return std::string("outside the folders setup may change");
}

std::optional<std::string> ChangeScope::RefusalOfFolder(const fs::path& folder) const
{
    const auto why = RefusalOfHost(folder);
    if (!why)
        return why;
    const fs::path path = folder.lexically_normal();
    const auto home = HomeFolder();
    if (path == path.root_path() || (home && isBelow(*home, path)))
        return why;
    for (const fs::path& menu : menuFolders_)
        if (isBelow(menu, path))
            return std::nullopt;
    return why;
}

namespace {

int languageBase()
{
    return ChooseLanguageBase();
}

GateAnswer refused(const std::string& target, const std::string& why)
{
    GateAnswer answer;
    answer.allowed = false;
    answer.box = FillMessage(UndoText(UndoMsg::TargetRefused, languageBase()), target, why);
    answer.log = EscapeControls(target) + ": refused, " + why;
    return answer;
}

GateAnswer noJournal(const std::string& why)
{
    GateAnswer answer;
    answer.allowed = false;
    answer.journalTrouble = true;
    OpenJournal& j = current();
    if (j.busy) {
        answer.box = FillMessage(UndoText(UndoMsg::InstallBusy, languageBase()), why, "");
        answer.log
            = "refused, another setup is installing or removing " + EscapeControls(why) + " now";
    } else {
        answer.box = FillMessage(UndoText(UndoMsg::NoJournal, languageBase()), why, "");
        answer.log = "refused, the install journal cannot be written: " + EscapeControls(why);
    }
    return answer;
}

// The reason the journal could not be used, for the box.
std::string journalTrouble()
{
    const OpenJournal& j = current();
    if (JournalsHome().empty())
        return "the home folder, which this account does not have";
    return j.busy ? std::string() : (j.file.empty() ? JournalsHome().string() : j.file.string());
}

} // namespace

GateAnswer CheckTarget(const ChangeScope& scope, const std::string& dosName)
{
    if (const auto why = scope.RefusalOf(dosName))
        return refused(dosName, *why);
    return {};
}

GateAnswer CheckTarget(const std::string& dosName)
{
    return CheckTarget(ChangeScope::Current(), dosName);
}

// --- the journal's writer -------------------------------------------------------------------

namespace journal_detail {

OpenJournal& current()
{
    static OpenJournal journal;
    return journal;
}

void closeJournal()
{
    OpenJournal& j = current();
    if (j.fd >= 0)
        ::close(j.fd);
    j = OpenJournal();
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

std::string removeThroughGate(
    const ChangeScope& scope, const fs::path& target, const std::string& dosName)
{
    if (const auto why = scope.RefusalOfHost(target, dosName))
        return *why;
    std::error_code ec;
    if (!fs::remove(target, ec) && ec)
        return "could not remove: " + ec.message();
    noteChanged(target.parent_path());
    return {};
}

std::string removeFolderThroughGate(const ChangeScope& scope, const fs::path& folder)
{
    if (const auto why = scope.RefusalOfFolder(folder))
        return *why;
    std::error_code ec;
    if (!fs::remove(folder, ec) && ec)
        return ec == std::errc::directory_not_empty ? "holds files not installed"
                                                    : "could not remove: " + ec.message();
    noteChanged(folder.parent_path());
    return {};
}

} // namespace journal_detail

namespace {

// `durable` false for a line written after its change (a file's installed bytes): the next
// synced line, at the latest the run's end, makes it durable with it.
bool appendLines(const std::string& lines, bool durable = true)
{
    OpenJournal& j = current();
    if (j.fd < 0 || j.failed)
        return false;
    if (::write(j.fd, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())
        || (durable && ::fdatasync(j.fd) != 0)) {
        qCWarning(lcJournal) << "cannot write the journal" << j.file.c_str();
        // No change may follow a line that is not on the disk.
        j.failed = true;
        return false;
    }
    return true;
}

bool append(const JournalEntry& entry, bool durable = true)
{
    return appendLines(FormatJournalLine(entry) + "\n", durable);
}

// Opens the run's journal: false when the journal is off; `usable` says whether changes may
// go on.
bool ensureOpen(const SetupRun& run, bool& usable)
{
    usable = !enabled;
    if (!enabled)
        return false;
    const std::string destination = run.Destination;
    // Another destination chosen before the copy began: the journal is that destination's,
    // and what the first try made stays, as a cancelled run's folders do.
    if (current().fd >= 0 && !current().copyBegan && current().destination != destination)
        DropOpenRun();
    OpenJournal& j = current();
    if (j.fd >= 0 || j.failed) {
        usable = j.fd >= 0 && !j.failed;
        return true;
    }
    const fs::path home = JournalsHome();
    if (!home.is_absolute()) {
        j.failed = true;
        return true;
    }
    const fs::path folder = InstallFolderOf(run.AppName, destination);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path file = folder / kJournalName;
    j.file = file;
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcJournal) << "no journal for this run:" << file.c_str();
        j.failed = true;
        return true;
    }
    // One setup at a time per application and destination: an install or an uninstall.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        qCWarning(lcJournal) << "another setup holds" << file.c_str();
        ::close(fd);
        j.failed = true;
        j.busy = true;
        return true;
    }
    j.fd = fd;
    j.destination = destination;
    // What a rewrite of the journal stopped by a kill left beside it.
    removeLeftovers(file);
    // Backups live only while their run is open; once every earlier run has ended, what a
    // run killed while dropping its backups left is nobody's.
    if (const auto entries = readJournal(file); runEnded(entries, lastRunStart(entries)))
        fs::remove_all(folder / kBackupFolder, ec);
    // A new journal's first line and the run's go down in one flush; both, and the journal's
    // name in its folder, are on the disk before the run changes anything.
    std::string lines;
    if (::lseek(fd, 0, SEEK_END) == 0)
        lines = FormatJournalLine({ LineKind::Magic, { "1" } }) + "\n";
    lines += FormatJournalLine(
                 { LineKind::Run, { std::to_string(::getpid()), run.AppName, destination } })
        + "\n";
    usable = appendLines(lines) && SyncHostFolder(folder);
    return true;
}

// The answer of a hook: the journal was usable and its lines were written.
GateAnswer journalled(bool ok, const std::string& what)
{
    if (ok)
        return {};
    return noJournal(current().busy ? what : journalTrouble());
}

// Opens the run's journal for a change: none when the change's lines are to be written, else
// the answer to give at once (allowed with the journal off, refused when it cannot be used).
std::optional<GateAnswer> notJournalling(const SetupRun& run)
{
    bool usable = false;
    if (ensureOpen(run, usable) && usable)
        return std::nullopt;
    return journalled(usable, run.Destination);
}

// Records a file the run is about to write, once per run.
bool recordFile(const fs::path& host, bool shared, const std::string& dos)
{
    OpenJournal& j = current();
    if (!j.touched.insert(host.string()).second)
        return true;
    std::error_code ec;
    bool ok = true;
    if (present(host)) {
        // The line goes first: a backup made before its line is orphaned by a kill between.
        const fs::path backup = newBackupName(j.file.parent_path(), j.backups);
        ok = append({ shared ? LineKind::TouchOld : LineKind::Old,
            { host.string(), backup.string(), dos } });
        // A backup that could not be made whole must not be put back by an undo.
        if (ok && !keepAside(host, backup))
            fs::remove(backup, ec);
        SyncHostFolder(backup.parent_path());
    } else {
        ok = append({ shared ? LineKind::TouchNew : LineKind::New, { host.string(), dos } });
    }
    // A write to a link goes to the file it leads to, and the link stays: both are put back.
    if (ok && isLink(host))
        ok = recordFile(RealFileOf(host), shared, dos);
    return ok;
}

// Records a batch of files the run is about to write, in one flushed write, and then keeps
// the existing ones aside: as for one file, every line is durable before its backup is made
// and both come before any of the batch's changes. Whether each is there and a link is what
// the copy found when it resolved it.
bool recordFiles(const std::vector<JournalTarget>& targets)
{
    OpenJournal& j = current();
    std::string lines;
    std::vector<std::pair<fs::path, fs::path>> aside;
    std::error_code ec;
    struct File {
        fs::path host;
        const std::string& dos;
        bool exists;
    };
    std::vector<File> files;
    files.reserve(targets.size());
    for (const JournalTarget& t : targets) {
        files.push_back({ t.name.real, t.dos, t.name.exists });
        // A write to a link goes to the file it leads to, and the link stays: both are put back.
        if (t.name.isLink) {
            const fs::path real = RealFileOf(t.name.real);
            files.push_back({ real, t.dos, present(real) });
        }
    }
    for (const auto& [host, dos, exists] : files) {
        if (!j.touched.insert(host.string()).second)
            continue;
        if (exists) {
            const fs::path backup = newBackupName(j.file.parent_path(), j.backups);
            lines += FormatJournalLine({ LineKind::Old, { host.string(), backup.string(), dos } });
            aside.emplace_back(host, backup);
        } else {
            lines += FormatJournalLine({ LineKind::New, { host.string(), dos } });
        }
        lines += '\n';
    }
    if (lines.empty())
        return true;
    if (!appendLines(lines))
        return false;
    for (const auto& [host, backup] : aside)
        if (!keepAside(host, backup))
            fs::remove(backup, ec);
    if (!aside.empty())
        SyncHostFolder(aside.front().second.parent_path());
    return true;
}

// Records each missing folder from the outermost down, so the undo removes them inner first.
bool recordMissingFolders(const fs::path& folder)
{
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path f = folder; !f.empty() && f != f.root_path() && !fs::exists(f, ec);
         f = f.parent_path())
        missing.push_back(f);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (current().touched.insert(it->string()).second
            && !append({ LineKind::Dir, { it->string() } }))
            return false;
    return true;
}

} // namespace

namespace journal_detail {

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

std::string lineEndTail(const std::string& bytes)
{
    const std::size_t keep = bytes.find_last_not_of("\r\n");
    return keep == std::string::npos ? bytes : bytes.substr(keep + 1);
}

void restoreLineEndTail(const fs::path& file, const std::string& tail)
{
    const std::string bytes = readAll(file);
    const std::string now = lineEndTail(bytes);
    if (now.size() <= tail.size() || !now.ends_with(tail))
        return;
    try {
        ReplaceHostFile(file, bytes.substr(0, bytes.size() - now.size() + tail.size()));
    } catch (const EInOutError& e) {
        qCWarning(lcJournal) << "cannot put back the line ends of" << file.c_str() << e.what();
    }
}

} // namespace journal_detail

fs::path JournalsHome()
{
    const fs::path data = XdgDataHome();
    return data.empty() ? fs::path() : data / "velmora" / "installs";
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

GateAnswer JournalFolder(const SetupRun& run, const std::string& dosDir)
{
    if (GateAnswer answer = CheckTarget(dosDir); !answer)
        return answer;
    // The journal is opened before the first change, whether or not the folder is there.
    if (const auto answer = notJournalling(run))
        return *answer;
    DosNamespace& dos = DosNamespace::Instance();
    if (dos.DirectoryExists(dosDir))
        return {};
    const auto host = hostOf(dosDir);
    return journalled(!host || recordMissingFolders(*host), run.Destination);
}

GateAnswer JournalFiles(const SetupRun& run, const std::vector<JournalTarget>& files)
{
    if (files.empty())
        return {};
    if (const auto answer = notJournalling(run))
        return *answer;
    return journalled(recordFiles(files), run.Destination);
}

GateAnswer JournalFileWritten(
    const SetupRun& run, const JournalTarget& file, const std::string& contentHash)
{
    if (const auto answer = notJournalling(run))
        return *answer;
    const fs::path& host = file.name.real;
    return journalled(
        append(
            { LineKind::Done, { host.string(), contentHash.empty() ? hashOf(host) : contentHash } },
            false),
        run.Destination);
}

GateAnswer JournalFileKept(const SetupRun& run, const std::string& dosFile)
{
    if (GateAnswer answer = CheckTarget(dosFile); !answer)
        return answer;
    if (const auto answer = notJournalling(run))
        return *answer;
    const auto host = hostOf(dosFile);
    if (!host || !current().touched.insert(host->string()).second)
        return {};
    return journalled(
        append({ LineKind::Uses, { host->string(), dosFile } }, false), run.Destination);
}

GateAnswer JournalIniWrites(const SetupRun& run, const std::string& iniFile,
    const std::vector<JournalIniWrite>& writes, bool hadFile)
{
    const std::string dos = DosNamespace::Instance().FullPath(ProfilePath(iniFile));
    if (GateAnswer answer = CheckTarget(dos.empty() ? iniFile : dos); !answer)
        return answer;
    if (writes.empty())
        return {};
    if (const auto answer = notJournalling(run))
        return *answer;
    // The file a link leads to is the one written, and the one undo puts back.
    const auto host = ProfileRealFile(iniFile);
    if (!host)
        return {};
    if (!recordFile(*host, true, dos))
        return journalled(false, run.Destination);
    // One change: every key's line, made durable by one flush before the file is written.
    bool ok = true;
    for (std::size_t i = 0; i < writes.size() && ok; ++i) {
        const JournalIniWrite& w = writes[i];
        ok = append({ LineKind::Ini,
                        { dos, w.section, w.key, w.hadKey ? "1" : "0", w.previous, w.value,
                            w.hadSection ? "1" : "0", hadFile ? w.tailBefore : std::string(),
                            host->string() } },
            i + 1 == writes.size());
    }
    return journalled(ok, run.Destination);
}

GateAnswer JournalMenuGroup(const SetupRun& run, const std::string& group)
{
    if (const auto answer = notJournalling(run))
        return *answer;
    bool ok = true;
    for (const fs::path& file : { ProgramManager::DirectoryEntryOf(group),
             ProgramManager::MenuFileOf(group), ProgramManager::ItemsFolder() / "x" })
        ok = ok && recordMissingFolders(file.parent_path());
    ok = ok && append({ LineKind::Group, { group } });
    // A group that is there (another install of the application made it) is rewritten as
    // the application's own: its files are kept aside as replaced ones, and the application
    // becomes one of their users, so the last install of it to go removes them.
    for (const fs::path& file : groupFiles(group))
        if (ok && fs::exists(file) && !current().touched.count(file.string())) {
            ok = recordFile(file, false, {});
            current().menuDigests.emplace(file.string(), hashOf(file));
        }
    return journalled(ok, run.Destination);
}

GateAnswer JournalMenuWritten(const SetupRun& run, const std::string& group)
{
    if (const auto answer = notJournalling(run))
        return *answer;
    std::error_code ec;
    bool ok = true;
    OpenJournal& j = current();
    for (const fs::path& file : groupFiles(group)) {
        if (!ok || !fs::exists(file, ec))
            continue;
        const std::string name = file.string();
        const auto known = j.menuDigests.find(name);
        if (known == j.menuDigests.end() && j.touched.count(name))
            continue; // a file of the run's that is no menu file of this group
        // Not there when the group line was written: this run made it.
        if (known == j.menuDigests.end()) {
            j.touched.insert(name);
            ok = append({ LineKind::New, { name } });
        }
        // The bytes this run wrote, each time they change: uninstall removes only those.
        const std::string digest = hashOf(file);
        if (ok && (known == j.menuDigests.end() || known->second != digest)) {
            ok = append({ LineKind::Done, { name, digest } }, false);
            j.menuDigests[name] = digest;
        }
    }
    return journalled(ok, run.Destination);
}

GateAnswer JournalAliasStore(const SetupRun& run)
{
    const std::string store = EngineConfigFile();
    if (store.empty())
        return {};
    if (const auto answer = notJournalling(run))
        return *answer;
    if (const auto link = hostOf(store)) {
        const fs::path host = RealFileOf(*link); // the engine writes through a link
        if (!current().touched.count(host.string()))
            current().storeTail = lineEndTail(readAll(host));
        return journalled(recordFile(host, true, store), run.Destination);
    }
    return {};
}

GateAnswer JournalAliasAdded(const SetupRun& run, const std::string& alias)
{
    if (const auto answer = notJournalling(run))
        return *answer;
    const std::string store = EngineConfigFile();
    const auto host = hostOf(store);
    return journalled(append({ LineKind::Alias,
                          { alias, store, host ? RealFileOf(*host).string() : std::string(),
                              current().storeTail } }),
        run.Destination);
}

GateAnswer JournalCopyBegins(const SetupRun& run)
{
    if (const auto answer = notJournalling(run))
        return *answer;
    current().copyBegan = true;
    return {};
}

bool RunJournalOpen()
{
    return current().fd >= 0;
}

bool RunCopyBegan()
{
    return current().copyBegan;
}
