// The journal's line format: tab-separated fields, bytes outside the printable range escaped.
#include "setup/journal/journal.h"

#include <array>
#include <utility>

namespace {
// Writing and reading share this one table, so the word written for a kind is the word recognised
// later. Changing a word makes lines already on disk unreadable, and a kind without a row gets an
// empty word, which LineKindOf refuses.
constexpr std::array<std::pair<LineKind, std::string_view>, 12> kKinds = { {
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
} };
}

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

// A field past the end reads as empty, so callers need not check how many an entry carries. The
// static string keeps that reference valid; any other lives as long as the entry.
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
        // Plain char may be signed: without the cast a byte such as 0xC3 would be negative and
        // index before the start of hex.
        const auto c = static_cast<unsigned char>(ch);
        // Tabs and line ends are escaped so a field cannot split a line, and '%' so an escape
        // stays unambiguous: "a b%" becomes "a%20b%25".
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
        if (c <= ' ' || c > '~')
            return std::nullopt;
        if (c != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: for "%4" i + 2 equals the size and it is refused,
        // while "%41" passes.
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
        // The split comes before unescaping, because a tab inside a field is stored as %09 and
        // must not separate.
        const std::size_t tab = line.find('\t', start);
        // For the last part tab is npos, and substr limits the huge length to what remains. Empty
        // parts are kept, so later fields keep their index.
        auto part = UnescapeJournalField(line.substr(start, tab - start));
        if (!part)
            return std::nullopt;
        parts.push_back(std::move(*part));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    // The loop has pushed at least one part, so front() is valid even for an empty line, which is
    // then refused as no known kind.
    const std::optional<LineKind> kind = LineKindOf(parts.front());
    if (!kind)
        return std::nullopt;
    JournalEntry entry { *kind, { parts.begin() + 1, parts.end() } };
    return entry;
}
