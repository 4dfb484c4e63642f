// The journal's line format (tab-separated fields, bytes outside the printable range
// escaped) and the journal files themselves.
#include "setup/journal/journal_format.h"

#include "platform/dos/dos_file.h"
#include "platform/progman/program_manager.h"
#include "setup/journal/install_index.h"
#include "setup/journal/journal.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <utility>

namespace {
// Turns journal entries into lines of text and back, and reads, searches and rewrites whole
// journal files. A line is a kind word and its fields, each escaped and joined by tabs; this table
// pairs kinds and words for both directions. Reading skips lines that do not parse, and rewriting
// replaces or removes the file from a list in memory. The run helpers return positions in that
// list, its size meaning no run. The array's count must match its rows: a spare slot would have an
// empty word, and blank lines would parse.
constexpr std::array<std::pair<LineKind, std::string_view>, 13> kKinds = { {
    { LineKind::Magic, "velmora-install-journal" },
    { LineKind::Run, "run" },
    { LineKind::End, "end" },
    { LineKind::Dir, "dir" },
    { LineKind::New, "new" },
    { LineKind::Old, "old" },
    { LineKind::TouchNew, "touch-new" },
    { LineKind::TouchOld, "touch-old" },
    { LineKind::Done, "done" },
    { LineKind::Ini, "ini" },
    { LineKind::Group, "group" },
    { LineKind::Alias, "alias" },
    { LineKind::Uses, "uses" },
} };
}

// A kind missing from the table gives an empty word, and a line formatted with it would be refused
// when read back.
std::string_view LineKindText(LineKind kind)
{
    for (const auto& [k, text] : kKinds)
        if (k == kind)
            return text;
    return {};
}

std::optional<LineKind> LineKindOf(std::string_view text)
{
    for (const auto& [kind, word] : kKinds)
        if (word == text)
            return kind;
    return std::nullopt;
}

// A line with fewer fields than asked for reads as if the rest were empty. The shared empty string
// is static, so the reference returned for it does not dangle.
const std::string& JournalEntry::Field(std::size_t i) const
{
    static const std::string none;
    return i < fields.size() ? fields[i] : none;
}

std::string EscapeJournalField(const std::string& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Tab and line feed fall under this test, so neither can split a field or a line, and a
        // literal percent sign cannot pass for an escape. A tab, 0x09, becomes %09 and a space
        // %20.
        if (c <= ' ' || c > '~' || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::optional<std::string> UnescapeJournalField(const std::string& text)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // EscapeJournalField leaves no such byte raw, so one found here refuses the whole field. A
        // carriage return before the line feed is caught here too.
        if (c <= ' ' || c > '~')
            return std::nullopt;
        if (c != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: %2F alone has size 3, so index 0 passes and gives 2 * 16 + 15
        // = 47, a slash, while %2 is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = digit(text[i + 1]);
        const int lo = digit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string FormatJournalLine(const JournalEntry& entry)
{
    std::string line(LineKindText(entry.kind));
    for (const std::string& field : entry.fields)
        line += '\t' + EscapeJournalField(field);
    return line;
}

std::optional<JournalEntry> ParseJournalLine(const std::string& line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // The split comes before the decoding, so an escaped tab stays inside its field. For the
        // last field tab is npos, and substr cuts the oversized length to what is left.
        auto part = UnescapeJournalField(line.substr(start, tab - start));
        if (!part)
            return std::nullopt;
        parts.push_back(std::move(*part));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    const std::optional<LineKind> kind = LineKindOf(parts.front());
    if (!kind)
        return std::nullopt;
    JournalEntry entry { *kind, { parts.begin() + 1, parts.end() } };
    return entry;
}

// --- journal files --------------------------------------------------------------------------

namespace fs = std::filesystem;

namespace journal_detail {

namespace {
std::size_t reads = 0;
}

std::size_t journalsRead()
{
    return reads;
}

std::vector<JournalEntry> readJournal(const fs::path& file)
{
    ++reads;
    std::vector<JournalEntry> entries;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::optional<std::vector<fs::path>> menuFolders;
    while (std::getline(in, line)) {
        auto entry = ParseJournalLine(line);
        if (!entry)
            continue;
        // Earlier journals kept a menu file that was there (another install's) as a shared
        // file touched only; it is one the application replaced and uses, as it is now written.
        if (entry->kind == LineKind::TouchOld) {
            // Looked up once per read, and only when such a line turns up. The changed kind
            // reaches the disk only if a caller rewrites the journal from this list.
            if (!menuFolders)
                menuFolders = { ProgramManager::ItemsFolder(),
                    ProgramManager::DirectoryEntryOf("x").parent_path(),
                    ProgramManager::MenuFileOf("x").parent_path() };
            const fs::path folder = fs::path(entry->Field(0)).parent_path();
            if (std::find(menuFolders->begin(), menuFolders->end(), folder) != menuFolders->end())
                entry->kind = LineKind::Old;
        }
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

void removeEmptyJournalFolders(const fs::path& installFolder)
{
    std::error_code ec;
    fs::remove(installFolder / kBackupFolder, ec);
    const fs::path home = JournalsHome();
    if (home.empty())
        return;
    // fs::remove takes only empty folders, so the climb ends at the first one still in use. With a
    // home of /a/b/c it can remove c and b, but stops before /a.
    for (fs::path folder = installFolder; folder != home.parent_path().parent_path();
         folder = folder.parent_path()) {
        if (!fs::remove(folder, ec))
            break;
    }
}

bool rewriteJournal(const fs::path& file, const std::vector<JournalEntry>& entries)
{
    const bool anyRun = std::any_of(entries.begin(), entries.end(),
        [](const JournalEntry& e) { return e.kind == LineKind::Run; });
    std::error_code ec;
    // Lines before the first run, such as the magic line, do not keep a journal alive. A file
    // already gone counts as success.
    if (!anyRun) {
        fs::remove(file, ec);
        noteJournalWritten(file, nullptr);
        removeEmptyJournalFolders(file.parent_path());
        return !ec;
    }
    std::string text;
    for (const JournalEntry& e : entries)
        text += FormatJournalLine(e) + '\n';
    try {
        ReplaceHostFile(file, text);
    } catch (const EInOutError&) {
        return false;
    }
    noteJournalWritten(file, &entries);
    return true;
}

} // namespace journal_detail
