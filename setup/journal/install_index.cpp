// The index beside an application's journals, and the search for installs that reads it.
#include "setup/journal/install_index.h"

#include "platform/dos/content_hash.h"
#include "platform/dos/dos_file.h"
#include "platform/text/text.h"
#include "setup/journal/install_gate.h"
#include "setup/journal/journal_format.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace journal_detail {

Q_DECLARE_LOGGING_CATEGORY(lcJournal)

namespace {

constexpr std::string_view kMagic = "velmora-install-index";
// 2: menu files an install found there count as its uses (an index of 1 lacks them).
constexpr std::string_view kVersion = "2";
// An index is a few lines a journal and one a file it lists: one larger than this is not
// one this program wrote, and one that would grow larger is not written (the journals are
// read instead).
constexpr std::size_t kMaxIndexBytes = 64u << 20;
// A line holds at most two paths, each escaped to three bytes a byte.
constexpr std::size_t kMaxIndexLine = 64u << 10;

// A use is named by its journal line's word.
std::optional<LineKind> useKindOf(std::string_view text)
{
    const auto kind = LineKindOf(text);
    if (kind == LineKind::New || kind == LineKind::Old || kind == LineKind::Uses)
        return kind;
    return std::nullopt;
}

std::string checksumOf(std::string_view bytes)
{
    ContentHash hash;
    hash.Update(std::as_bytes(std::span(bytes.data(), bytes.size())));
    return hash.Text();
}

std::optional<std::uint64_t> numberOf(const std::string& text)
{
    std::uint64_t n = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, n);
    if (text.empty() || ec != std::errc() || at != end)
        return std::nullopt;
    return n;
}

std::optional<bool> flagOf(const std::string& text)
{
    if (text == "0" || text == "1")
        return text == "1";
    return std::nullopt;
}

// A name a record may give its journal's folder: one folder of the application's, no more.
bool usableFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

void addLine(std::string& text, std::string_view kind, const std::vector<std::string>& fields)
{
    text += kind;
    for (const std::string& field : fields)
        text += '\t' + EscapeJournalField(field);
    text += '\n';
}

// The fields of one line after its kind word; nullopt when one is not in the escaped form.
std::optional<std::vector<std::string>> fieldsOf(std::string_view line, std::string_view& kind)
{
    std::vector<std::string> fields;
    std::size_t tab = line.find('\t');
    kind = line.substr(0, tab);
    while (tab != std::string_view::npos) {
        const std::size_t start = tab + 1;
        tab = line.find('\t', start);
        auto field = UnescapeJournalField(std::string(line.substr(
            start, tab == std::string_view::npos ? std::string_view::npos : tab - start)));
        if (!field)
            return std::nullopt;
        fields.push_back(std::move(*field));
    }
    return fields;
}

struct Listed {
    std::string folder;
    JournalStamp stamp;
};

// The journals an application's folder holds now, by folder name.
std::vector<Listed> listJournals(const fs::path& appFolder)
{
    std::vector<Listed> listed;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(appFolder, ec)) {
        if (const auto stamp = stampOf(entry.path() / kJournalName))
            listed.push_back({ entry.path().filename().string(), *stamp });
    }
    std::sort(listed.begin(), listed.end(),
        [](const Listed& a, const Listed& b) { return a.folder < b.folder; });
    return listed;
}

// The index's text, read no further than its journals' records when the uses are not asked
// for; nullopt when there is none or it is larger than any index this program writes.
std::optional<std::string> readIndexText(const fs::path& file, bool withUses)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    std::size_t searched = 0;
    bool ok = true;
    for (;;) {
        char block[1 << 16];
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        text.append(block, static_cast<std::size_t>(got));
        if (text.size() > kMaxIndexBytes) {
            ok = false;
            break;
        }
        if (withUses)
            continue;
        // The table line closes the records: what follows is the uses.
        const std::size_t table = text.find("\ntable\t", searched > 6 ? searched - 6 : 0);
        if (table != std::string::npos) {
            if (const std::size_t end = text.find('\n', table + 1); end != std::string::npos) {
                text.resize(end + 1);
                break;
            }
        }
        searched = text.size();
    }
    ::close(fd);
    return ok ? std::optional(std::move(text)) : std::nullopt;
}

void writeIndex(const fs::path& appFolder, const std::vector<JournalSummary>& journals)
{
    const fs::path file = appFolder / kIndexName;
    // What a write stopped by a kill left (another writer's at work fails its rename, and
    // the index is one write behind: the next reader mends it).
    removeLeftovers(file);
    std::error_code ec;
    if (journals.empty()) {
        fs::remove(file, ec);
        return;
    }
    const std::string text = formatInstallIndex(journals);
    if (text.size() > kMaxIndexBytes) {
        fs::remove(file, ec);
        return;
    }
    try {
        ReplaceHostFile(file, text);
    } catch (const EInOutError& e) {
        // Only a cache: the next run reads the journals again.
        qCDebug(lcJournal) << "cannot write the index" << file.c_str() << e.what();
    }
}

// The records of an application's journals, each from the index where it matches its
// journal; `known`, when given, is what the journal in folder `knownFolder` now holds.
std::vector<JournalSummary> refresh(const fs::path& appFolder, bool withUses,
    const std::string& knownFolder, const std::vector<JournalEntry>* known)
{
    const std::vector<Listed> listed = listJournals(appFolder);
    std::optional<std::vector<JournalSummary>> loaded;
    if (const auto text = readIndexText(appFolder / kIndexName, withUses))
        loaded = parseInstallIndex(*text, withUses);
    std::map<std::string, const JournalSummary*> byFolder;
    if (loaded)
        for (const JournalSummary& s : *loaded)
            byFolder.emplace(s.folder, &s);
    // A reader writes the index only where that spares the next one reading a journal: an
    // unfinished journal is read again anyway, as it changes (and a run refused before its
    // first change leaves nothing behind).
    bool dirty = !known && !knownFolder.empty();
    std::size_t matched = 0;
    std::vector<JournalSummary> journals;
    for (const Listed& l : listed) {
        const auto found = byFolder.find(l.folder);
        if (found != byFolder.end())
            ++matched;
        if (l.folder != knownFolder && found != byFolder.end() && found->second->stamp == l.stamp) {
            journals.push_back(*found->second);
            continue;
        }
        // The stamp was taken before the journal is read: a journal that changes meanwhile
        // holds more than its stamp says, and the next reader reads it again.
        JournalSummary s = summarizeJournal(l.folder == knownFolder && known
                ? *known
                : readJournal(appFolder / l.folder / kJournalName));
        s.folder = l.folder;
        s.stamp = l.stamp;
        if (l.folder == knownFolder || s.finished) {
            // The index is to be written anew, with every journal's uses.
            if (!withUses)
                return refresh(appFolder, true, knownFolder, known);
            dirty = true;
        }
        journals.push_back(std::move(s));
    }
    if (loaded && matched != loaded->size()) {
        if (!withUses)
            return refresh(appFolder, true, knownFolder, known);
        dirty = true;
    }
    if (dirty)
        writeIndex(appFolder, journals);
    return journals;
}

} // namespace

std::optional<JournalStamp> stampOf(const fs::path& journal)
{
    struct stat st { };
    if (::stat(journal.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const auto ns = [](const timespec& t) {
        return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u
            + static_cast<std::uint64_t>(t.tv_nsec);
    };
    return JournalStamp { static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim),
        static_cast<std::uint64_t>(st.st_ino) };
}

bool isInside(const std::string& file, const std::string& root)
{
    return !root.empty() && file.size() > root.size() + 1 && file.starts_with(root)
        && (root.back() == '/' || file[root.size()] == '/');
}

namespace {

// The host folder a line's DOS name below the run's destination puts its file in: the host
// path with as many names taken off as the DOS name has below the destination, when those
// are the same names (a folder reached through a link gives none).
std::optional<std::string> rootOf(
    const std::string& host, const std::string& dos, const std::string& destination)
{
    std::string dest = destination;
    while (!dest.empty() && dest.back() == '\\')
        dest.pop_back();
    if (dest.empty() || dos.size() <= dest.size() + 1 || dos[dest.size()] != '\\'
        || !EqualsIgnoreAsciiCase(dos.substr(0, dest.size()), dest))
        return std::nullopt;
    std::string_view rest = std::string_view(dos).substr(dest.size() + 1);
    std::string_view folder = host;
    while (!rest.empty()) {
        const std::size_t cut = rest.rfind('\\');
        const std::string_view name = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
        const std::size_t slash = folder.rfind('/');
        if (name.empty() || slash == std::string_view::npos
            || !EqualsIgnoreAsciiCase(std::string(folder.substr(slash + 1)), std::string(name)))
            return std::nullopt;
        folder = folder.substr(0, slash);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(0, cut);
    }
    if (folder.empty())
        return std::nullopt;
    return std::string(folder);
}

} // namespace

JournalSummary summarizeJournal(const std::vector<JournalEntry>& entries)
{
    JournalSummary summary;
    const std::size_t last = lastRunStart(entries);
    summary.hasRun = last < entries.size();
    if (summary.hasRun) {
        summary.appName = entries[last].Field(1);
        summary.destination = entries[last].Field(2);
        summary.finished = runEnded(entries, last);
    }
    // The destination's folder, from the first line that shows it.
    std::string destination;
    for (const JournalEntry& e : entries) {
        if (e.kind == LineKind::Run)
            destination = e.Field(2);
        const std::size_t dosField = e.kind == LineKind::Old ? 2 : 1;
        if (e.kind == LineKind::New || e.kind == LineKind::Old || e.kind == LineKind::Uses)
            if (const auto root = rootOf(e.Field(0), e.Field(dosField), destination)) {
                summary.root = *root;
                break;
            }
    }
    std::map<std::string, std::size_t> at;
    std::map<std::string, std::string> digest;
    for (const JournalEntry& e : entries) {
        if (e.kind == LineKind::New || e.kind == LineKind::Old || e.kind == LineKind::Uses) {
            if (!isInside(e.Field(0), summary.root)
                && at.emplace(e.Field(0), summary.uses.size()).second)
                summary.uses.push_back({ e.Field(0), e.kind, {} });
        } else if (e.kind == LineKind::Done) {
            digest[e.Field(0)] = e.Field(1);
        }
    }
    for (FileUse& use : summary.uses)
        if (const auto d = digest.find(use.file); d != digest.end())
            use.digest = d->second;
    return summary;
}

std::string formatInstallIndex(const std::vector<JournalSummary>& journals)
{
    std::string text;
    addLine(text, kMagic, { std::string(kVersion) });
    for (const JournalSummary& s : journals)
        addLine(text, "journal",
            { s.folder, std::to_string(s.stamp.size), std::to_string(s.stamp.mtimeNs),
                std::to_string(s.stamp.ctimeNs), std::to_string(s.stamp.inode),
                s.hasRun ? "1" : "0", s.finished ? "1" : "0", s.appName, s.destination, s.root,
                std::to_string(s.uses.size()) });
    addLine(text, "table", { std::to_string(journals.size()), checksumOf(text) });
    const std::size_t usesStart = text.size();
    std::size_t count = 0;
    for (const JournalSummary& s : journals)
        for (const FileUse& use : s.uses) {
            addLine(text, "uses",
                { s.folder, use.file, std::string(LineKindText(use.kind)), use.digest });
            ++count;
        }
    addLine(text, "end",
        { std::to_string(count), checksumOf(std::string_view(text).substr(usesStart)) });
    return text;
}

std::optional<std::vector<JournalSummary>> parseInstallIndex(std::string_view text, bool withUses)
{
    std::vector<JournalSummary> journals;
    std::vector<std::uint64_t> usesOf;
    std::map<std::string, std::size_t> byFolder;
    enum class Part { Magic, Journals, Uses, Ended } part = Part::Magic;
    std::size_t at = 0;
    std::size_t sectionStart = 0;
    std::size_t useCount = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // Every line ends with its newline: a file cut short is damaged.
        if (end == std::string_view::npos || end - at > kMaxIndexLine || part == Part::Ended)
            return std::nullopt;
        const std::string_view line = text.substr(at, end - at);
        const std::size_t lineStart = at;
        at = end + 1;
        std::string_view kind;
        const auto fields = fieldsOf(line, kind);
        if (!fields)
            return std::nullopt;
        const auto& f = *fields;
        switch (part) {
        case Part::Magic:
            if (kind != kMagic || f.size() != 1 || f[0] != kVersion)
                return std::nullopt;
            part = Part::Journals;
            break;
        case Part::Journals:
            if (kind == "journal" && f.size() == 11) {
                JournalSummary s;
                s.folder = f[0];
                const auto size = numberOf(f[1]);
                const auto mtime = numberOf(f[2]);
                const auto ctime = numberOf(f[3]);
                const auto inode = numberOf(f[4]);
                const auto hasRun = flagOf(f[5]);
                const auto finished = flagOf(f[6]);
                const auto uses = numberOf(f[10]);
                if (!usableFolderName(s.folder) || !size || !mtime || !ctime || !inode || !hasRun
                    || !finished || !uses || !byFolder.emplace(s.folder, journals.size()).second)
                    return std::nullopt;
                s.stamp = { *size, *mtime, *ctime, *inode };
                s.hasRun = *hasRun;
                s.finished = *finished;
                s.appName = f[7];
                s.destination = f[8];
                s.root = f[9];
                journals.push_back(std::move(s));
                usesOf.push_back(*uses);
            } else if (kind == "table" && f.size() == 2) {
                if (numberOf(f[0]) != journals.size()
                    || f[1] != checksumOf(text.substr(0, lineStart)))
                    return std::nullopt;
                if (!withUses)
                    return journals;
                part = Part::Uses;
                sectionStart = at;
            } else {
                return std::nullopt;
            }
            break;
        case Part::Uses:
            if (kind == "uses" && f.size() == 4) {
                const auto journal = byFolder.find(f[0]);
                const auto useKind = useKindOf(f[2]);
                if (journal == byFolder.end() || !useKind)
                    return std::nullopt;
                journals[journal->second].uses.push_back({ f[1], *useKind, f[3] });
                ++useCount;
            } else if (kind == "end" && f.size() == 2) {
                if (numberOf(f[0]) != useCount
                    || f[1] != checksumOf(text.substr(sectionStart, lineStart - sectionStart)))
                    return std::nullopt;
                part = Part::Ended;
            } else {
                return std::nullopt;
            }
            break;
        case Part::Ended:
            return std::nullopt;
        }
    }
    if (part != Part::Ended)
        return std::nullopt;
    for (std::size_t i = 0; i < journals.size(); ++i)
        if (journals[i].uses.size() != usesOf[i])
            return std::nullopt;
    return journals;
}

std::vector<JournalSummary> journalsOf(const fs::path& appFolder, bool withUses)
{
    std::vector<JournalSummary> journals = refresh(appFolder, withUses, {}, nullptr);
    // A refresh that wrote the index read every use: only those asked for are given.
    if (!withUses)
        for (JournalSummary& s : journals)
            s.uses.clear();
    return journals;
}

void noteJournalWritten(const fs::path& journal, const std::vector<JournalEntry>* entries)
{
    const fs::path installFolder = journal.parent_path();
    refresh(installFolder.parent_path(), true, installFolder.filename().string(), entries);
}

} // namespace journal_detail

using namespace journal_detail;

std::vector<InstallRecord> FindInstalls(const std::optional<std::string>& appName)
{
    std::vector<InstallRecord> found;
    if (JournalsHome().empty())
        return found;
    std::error_code ec;
    std::vector<fs::path> appFolders;
    if (appName)
        appFolders.push_back(JournalFolderOf(*appName));
    else
        for (const auto& entry : fs::directory_iterator(JournalsHome(), ec))
            appFolders.push_back(entry.path());
    for (const fs::path& appFolder : appFolders) {
        for (const JournalSummary& s : journalsOf(appFolder, false)) {
            const fs::path file = appFolder / s.folder / kJournalName;
            if (!s.hasRun || file == current().file)
                continue;
            if (appName && !EqualsIgnoreAsciiCase(s.appName, *appName))
                continue;
            InstallRecord record;
            record.journal = file;
            record.appName = s.appName;
            record.destination = s.destination;
            record.finished = s.finished;
            if (!record.finished) {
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
