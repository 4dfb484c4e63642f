#include "platform/profile/profile.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/text/text.h"

#include <cstdlib>

namespace {

constexpr char kWinIni[] = "WIN.INI";

std::string_view profile_Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// One line of the file as it stands, and what it means.
struct Line {
    enum Kind { Other, Section, Entry };
    std::string text; // without its line end, UTF-8
    std::string end; // "\r\n", "\n" or "" (last line)
    Kind kind = Other;
    std::string name; // section or key name, trimmed
    std::string value; // entry value, trimmed
};

struct Profile {
    std::vector<Line> lines;
    TextEncoding encoding = TextEncoding::Utf8;
    bool bom = false;
    bool exists = false;
    std::string newline = "\r\n";

    // Index of the first section header of that name, or npos.
    std::size_t FindSection(std::string_view section) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == Line::Section && EqualsIgnoreAsciiCase(lines[i].name, section))
                return i;
        }
        return std::string::npos;
    }
    // One past the last line of the section whose header is at `header`.
    std::size_t SectionEnd(std::size_t header) const
    {
        std::size_t i = header + 1;
        while (i < lines.size() && lines[i].kind != Line::Section)
            ++i;
        return i;
    }
    std::size_t FindKey(std::size_t header, std::string_view key) const
    {
        const std::size_t end = SectionEnd(header);
        for (std::size_t i = header + 1; i < end; ++i) {
            if (lines[i].kind == Line::Entry && EqualsIgnoreAsciiCase(lines[i].name, key))
                return i;
        }
        return std::string::npos;
    }
};

void profile_Classify(Line& line)
{
    const std::string_view t = profile_Trim(line.text);
    if (t.empty() || t.front() == ';') {
        line.kind = Line::Other;
        return;
    }
    if (t.front() == '[') {
        const auto close = t.find(']');
        line.kind = Line::Section;
        line.name = std::string(profile_Trim(
            t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        return;
    }
    line.kind = Line::Entry;
    const auto eq = t.find('=');
    // A line without '=' names a key with no value, as the old platform listed it.
    line.name = std::string(profile_Trim(t.substr(0, eq)));
    line.value = eq == std::string_view::npos ? std::string()
                                              : std::string(profile_Trim(t.substr(eq + 1)));
    if (line.name.empty())
        line.kind = Line::Other;
}

Profile profile_Parse(std::string_view bytes)
{
    Profile p;
    p.exists = true;
    const DecodedText decoded = DecodeText(bytes);
    p.encoding = decoded.encoding;
    p.bom = decoded.hadBom;
    const std::string& text = decoded.utf8;
    bool newlineSeen = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto nl = text.find('\n', i);
        Line line;
        if (nl == std::string::npos) {
            line.text = text.substr(i);
            i = text.size();
        } else {
            std::size_t stop = nl;
            line.end = "\n";
            if (stop > i && text[stop - 1] == '\r') {
                --stop;
                line.end = "\r\n";
            }
            line.text = text.substr(i, stop - i);
            i = nl + 1;
            if (!newlineSeen) {
                p.newline = line.end;
                newlineSeen = true;
            }
        }
        profile_Classify(line);
        p.lines.push_back(std::move(line));
    }
    return p;
}

// A missing file is an empty profile; none when the file is there but cannot be read, so
// that a write never replaces a file it could not read.
std::optional<Profile> profile_Load(const std::string& dosPath)
{
    if (!DosNamespace::Instance().FileExists(dosPath))
        return Profile {};
    try {
        return profile_Parse(ReadWholeFile(dosPath));
    } catch (const EInOutError&) {
        return std::nullopt;
    }
}

bool profile_Save(const Profile& p, const std::string& dosPath)
{
    std::string text;
    for (const auto& line : p.lines) {
        text += line.text;
        text += line.end;
    }
    TextEncoding encoding = p.encoding;
    // A character the file's code page cannot hold would be lost; such a file is kept in
    // UTF-8 instead, which reads back the same.
    if (encoding == TextEncoding::Windows1252 && Windows1252ToUtf8(Utf8ToWindows1252(text)) != text)
        encoding = TextEncoding::Utf8;
    try {
        WriteWholeFileAtomic(
            dosPath, EncodeText(text, encoding, p.bom && encoding == TextEncoding::Utf8));
        return true;
    } catch (const EInOutError&) {
        return false;
    }
}

// A value that is wholly in double quotes reads without them.
std::string profile_Unquote(const std::string& value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// Names each ended by a NUL and the list by a second NUL, within `bufferSize` characters; a
// list that does not fit is cut and still ends with two NULs.
std::string profile_NulList(const std::vector<std::string>& names, std::size_t bufferSize)
{
    if (bufferSize == 0)
        return {};
    if (bufferSize < 3)
        return std::string(bufferSize, '\0');
    std::string out;
    std::size_t remaining = bufferSize;
    for (const auto& name : names) {
        if (remaining <= 2)
            break;
        const std::string piece = CutChars(name, remaining - 2);
        out += piece;
        out += '\0';
        remaining -= CharCount(piece) + 1;
    }
    if (out.empty())
        out += '\0'; // an empty list is two NULs too
    out += '\0';
    return out;
}

// The first line break ends a value: a value must not add lines to the file.
std::string profile_OneLine(const std::string& s)
{
    const auto brk = s.find_first_of("\r\n");
    return std::string(profile_Trim(brk == std::string::npos ? s : s.substr(0, brk)));
}

} // namespace

std::string ProfilePath(const std::string& fileName)
{
    if (fileName.find_first_of(":\\/") == std::string::npos)
        return GetWindowsDirectory() + "\\" + fileName;
    return DosNamespace::Instance().FullPath(fileName);
}

std::string GetPrivateProfileString(const std::optional<std::string>& section,
    const std::optional<std::string>& key, const std::string& defaultValue, std::size_t bufferSize,
    const std::string& fileName)
{
    const Profile p = profile_Load(ProfilePath(fileName)).value_or(Profile {});
    if (!section) {
        std::vector<std::string> names;
        for (const auto& line : p.lines) {
            if (line.kind == Line::Section)
                names.push_back(line.name);
        }
        return profile_NulList(names, bufferSize);
    }
    const std::size_t header = p.FindSection(*section);
    if (!key) {
        std::vector<std::string> names;
        if (header != std::string::npos) {
            const std::size_t end = p.SectionEnd(header);
            for (std::size_t i = header + 1; i < end; ++i) {
                if (p.lines[i].kind == Line::Entry)
                    names.push_back(p.lines[i].name);
            }
        }
        return profile_NulList(names, bufferSize);
    }
    if (bufferSize == 0)
        return {};
    std::string value = defaultValue;
    if (header != std::string::npos) {
        const std::size_t at = p.FindKey(header, *key);
        if (at != std::string::npos)
            value = profile_Unquote(p.lines[at].value);
    }
    return CutChars(value, bufferSize - 1);
}

std::vector<std::string> SplitNulList(const std::string& list)
{
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < list.size()) {
        const auto nul = list.find('\0', i);
        const std::size_t end = nul == std::string::npos ? list.size() : nul;
        if (end == i)
            break; // the closing NUL
        names.push_back(list.substr(i, end - i));
        i = end + 1;
    }
    return names;
}

bool WritePrivateProfileString(const std::optional<std::string>& section,
    const std::optional<std::string>& key, const std::optional<std::string>& value,
    const std::string& fileName)
{
    if (!section)
        return false;
    const std::string sectionName = profile_OneLine(*section);
    if (sectionName.empty())
        return false;
    const std::string path = ProfilePath(fileName);
    auto loaded = profile_Load(path);
    if (!loaded)
        return false;
    Profile& p = *loaded;
    const std::size_t header = p.FindSection(sectionName);

    if (!key) {
        // Delete the section with its lines.
        if (header == std::string::npos)
            return true;
        p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(header),
            p.lines.begin() + static_cast<std::ptrdiff_t>(p.SectionEnd(header)));
        return profile_Save(p, path);
    }
    const std::string keyName = profile_OneLine(*key);
    if (keyName.empty() || keyName.find('=') != std::string::npos)
        return false;

    if (!value) {
        if (header == std::string::npos)
            return true;
        const std::size_t at = p.FindKey(header, keyName);
        if (at == std::string::npos)
            return true;
        p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(at));
        return profile_Save(p, path);
    }
    const std::string valueText = profile_OneLine(*value);

    Line entry;
    entry.kind = Line::Entry;
    entry.name = keyName;
    entry.value = valueText;
    entry.text = keyName + "=" + valueText;
    entry.end = p.newline;

    if (header == std::string::npos) {
        if (!p.lines.empty()) {
            if (p.lines.back().end.empty())
                p.lines.back().end = p.newline;
            if (!profile_Trim(p.lines.back().text).empty()) {
                Line blank;
                blank.end = p.newline;
                p.lines.push_back(blank);
            }
        }
        Line head;
        head.kind = Line::Section;
        head.name = sectionName;
        head.text = "[" + sectionName + "]";
        head.end = p.newline;
        p.lines.push_back(head);
        p.lines.push_back(entry);
        return profile_Save(p, path);
    }

    const std::size_t at = p.FindKey(header, keyName);
    if (at != std::string::npos) {
        Line& old = p.lines[at];
        if (old.value == valueText && old.text.find('=') != std::string::npos)
            return true; // nothing changes: leave the file alone
        // Keep the key as it was spelt and indented.
        const auto lead = old.text.find_first_not_of(" \t");
        old.text = old.text.substr(0, lead) + old.name + "=" + valueText;
        old.value = valueText;
        return profile_Save(p, path);
    }
    // New key: after the section's last non-blank line, before blank lines that part it from
    // the next section.
    std::size_t insertAt = p.SectionEnd(header);
    while (insertAt > header + 1 && profile_Trim(p.lines[insertAt - 1].text).empty())
        --insertAt;
    if (p.lines[insertAt - 1].end.empty())
        p.lines[insertAt - 1].end = p.newline;
    p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    return profile_Save(p, path);
}

std::string GetProfileString(const std::string& section, const std::string& key,
    const std::string& defaultValue, std::size_t bufferSize)
{
    return GetPrivateProfileString(section, key, defaultValue, bufferSize, kWinIni);
}

bool WriteProfileString(
    const std::string& section, const std::string& key, const std::string& value)
{
    return WritePrivateProfileString(section, key, value, kWinIni);
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
    const std::string& fileName)
{
    const std::string marker(1, '\x01');
    const std::string text = GetPrivateProfileString(section, key, marker, 256, fileName);
    if (text == marker)
        return defaultValue;
    // Leading digits, as the old call read them; no digits give 0.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 0x7FFFFFFF)
        n = n * 10 + (text[i++] - '0');
    if (n > 0x7FFFFFFF)
        n = 0x7FFFFFFF;
    return static_cast<int>(negative ? -n : n);
}
