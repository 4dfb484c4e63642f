#include "platform/profile/profile.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/profile/profile_log.h"
#include "platform/text/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>

namespace {

constexpr char kWinIni[] = "WIN.INI";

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
    const IniLine parsed = ParseIniLine(line.text);
    switch (parsed.kind) {
    case IniLine::Section:
        line.kind = Line::Section;
        break;
    case IniLine::Entry:
        // A line without '=' names a key with no value, as the old platform listed it.
        line.kind = Line::Entry;
        break;
    default:
        line.kind = Line::Other;
        return;
    }
    line.name = std::string(parsed.name);
    line.value = std::string(parsed.value);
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
// that a write never replaces a file it could not read. `failure` then says why.
std::optional<Profile> profile_Load(const std::string& dosPath, EInOutError* failure = nullptr)
{
    if (!DosNamespace::Instance().FileExists(dosPath))
        return Profile {};
    try {
        return profile_Parse(ReadWholeFile(dosPath));
    } catch (const EInOutError& e) {
        qCDebug(lcProfile) << "cannot read" << dosPath.c_str() << ":" << e.what();
        if (failure)
            *failure = e;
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
    // A read-only file stays as it is: the rename of an atomic write would bypass its mode.
    if (const auto host = DosNamespace::Instance().ToHost(dosPath)) {
        struct stat st { };
        if (::stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
            return false;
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

// A parsed file with an index for reads: the first section of each name (case-blind) with its
// entries in file order and the first entry of each key.
struct IndexedProfile {
    struct Section {
        std::vector<std::size_t> entries; // line numbers
        std::unordered_map<std::string, std::size_t> keys; // upper-cased name -> first line
    };
    Profile profile;
    std::optional<EInOutError> failure; // the file is there but could not be read
    std::vector<std::string> sectionNames; // every header, in file order
    std::unordered_map<std::string, Section> sections; // upper-cased name -> first section

    explicit IndexedProfile(Profile p)
        : profile(std::move(p))
    {
        Section* current = nullptr; // null before any header and in a repeated section
        for (std::size_t i = 0; i < profile.lines.size(); ++i) {
            const Line& line = profile.lines[i];
            if (line.kind == Line::Section) {
                sectionNames.push_back(line.name);
                const auto [it, first] = sections.try_emplace(UpperAscii(line.name));
                current = first ? &it->second : nullptr;
            } else if (line.kind == Line::Entry && current) {
                current->entries.push_back(i);
                current->keys.try_emplace(UpperAscii(line.name), i);
            }
        }
    }
    const Section* FindSection(std::string_view name) const
    {
        const auto it = sections.find(UpperAscii(name));
        return it == sections.end() ? nullptr : &it->second;
    }
};

// What identifies a file's contents without reading it. ctime counts too: it changes on every
// write even when a copier puts the old mtime back.
struct FileState {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtime = 0; // nanoseconds
    std::int64_t ctime = 0;
    bool operator==(const FileState&) const = default;
};

std::int64_t profile_Nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Parsed files by host path, most recently used first. Every read checks the file's state; a
// file written less than 2 s ago is never kept, since another write within the same timestamp
// tick (2 s on FAT) and of the same size would look unchanged.
class ProfileCache {
public:
    std::shared_ptr<const IndexedProfile> Read(const std::string& dosPath)
    {
        static const auto missing = std::make_shared<const IndexedProfile>(Profile {});
        const auto host = DosNamespace::Instance().ToHost(dosPath);
        struct stat st { };
        if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            if (host)
                Forget(host->string());
            return missing;
        }
        const std::string key = host->string();
        const FileState state { st.st_dev, st.st_ino, st.st_size, profile_Nanoseconds(st.st_mtim),
            profile_Nanoseconds(st.st_ctim) };
        const auto it = Find(key);
        if (it != entries_.end()) {
            if (it->state == state) {
                std::rotate(entries_.begin(), it, it + 1);
                return entries_.front().profile;
            }
            entries_.erase(it);
        }
        // The state was taken before the read: a change while reading shows on the next call.
        EInOutError failure("", 0);
        auto loaded = profile_Load(dosPath, &failure);
        const bool keep = loaded && loaded->exists && !Recent(state.mtime);
        auto indexed = std::make_shared<IndexedProfile>(std::move(loaded).value_or(Profile {}));
        if (!loaded)
            indexed->failure = failure;
        std::shared_ptr<const IndexedProfile> parsed = std::move(indexed);
        if (keep) {
            entries_.insert(entries_.begin(), Entry { key, state, parsed });
            if (entries_.size() > kMaxFiles)
                entries_.pop_back();
        }
        return parsed;
    }

    void Forget(const std::string& hostPath)
    {
        const auto it = Find(hostPath);
        if (it != entries_.end())
            entries_.erase(it);
    }

private:
    static constexpr std::size_t kMaxFiles = 16;
    struct Entry {
        std::string host;
        FileState state;
        std::shared_ptr<const IndexedProfile> profile; // callers hold it while they use it
    };

    std::vector<Entry>::iterator Find(const std::string& hostPath)
    {
        return std::find_if(
            entries_.begin(), entries_.end(), [&](const Entry& e) { return e.host == hostPath; });
    }
    // Within 2 s of the clock either way (a clock set back leaves files "in the future").
    static bool Recent(std::int64_t mtime)
    {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const std::int64_t age = profile_Nanoseconds(now) - mtime;
        return age < 2'000'000'000 && age > -2'000'000'000;
    }

    std::vector<Entry> entries_;
};

ProfileCache& profile_Cache()
{
    static ProfileCache cache;
    return cache;
}

// Drops the cached copy of a file this process writes, whatever the outcome of the write.
struct ForgetOnExit {
    const std::string& dosPath;
    ~ForgetOnExit()
    {
        if (const auto host = DosNamespace::Instance().ToHost(dosPath))
            profile_Cache().Forget(host->string());
    }
};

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
    return std::string(TrimBlanks(brk == std::string::npos ? s : s.substr(0, brk)));
}

} // namespace

std::string ProfilePath(const std::string& fileName)
{
    if (fileName.find_first_of(":\\/") == std::string::npos)
        return GetWindowsDirectory() + "\\" + fileName;
    return DosNamespace::Instance().FullPath(fileName);
}

void CheckProfileReadable(const std::string& fileName)
{
    const std::shared_ptr<const IndexedProfile> p = profile_Cache().Read(ProfilePath(fileName));
    if (p->failure)
        throw *p->failure;
}

std::string GetPrivateProfileString(const std::optional<std::string>& section,
    const std::optional<std::string>& key, const std::string& defaultValue, std::size_t bufferSize,
    const std::string& fileName)
{
    const std::shared_ptr<const IndexedProfile> p = profile_Cache().Read(ProfilePath(fileName));
    if (!section)
        return profile_NulList(p->sectionNames, bufferSize);
    const IndexedProfile::Section* found = p->FindSection(*section);
    if (!key) {
        std::vector<std::string> names;
        if (found) {
            names.reserve(found->entries.size());
            for (const std::size_t i : found->entries)
                names.push_back(p->profile.lines[i].name);
        }
        return profile_NulList(names, bufferSize);
    }
    if (bufferSize == 0)
        return {};
    std::string value = defaultValue;
    if (found) {
        const auto at = found->keys.find(UpperAscii(*key));
        if (at != found->keys.end())
            value = profile_Unquote(p->profile.lines[at->second].value);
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
    const ForgetOnExit forget { path };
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
            if (!TrimBlanks(p.lines.back().text).empty()) {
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
    while (insertAt > header + 1 && TrimBlanks(p.lines[insertAt - 1].text).empty())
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
