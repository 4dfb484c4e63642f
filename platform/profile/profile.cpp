#include "platform/profile/profile.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/profile/profile_file.h"
#include "platform/profile/profile_log.h"
#include "platform/text/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

constexpr char kWinIni[] = "WIN.INI";

// One line of the file as it stands, and what it means.
struct Line {
    enum Kind { Other, Section, Entry };
    std::string raw; // the line's bytes as read, without its end
    std::string text; // without its line end, UTF-8
    std::string end; // "\r\n", "\n" or "" (last line), as text
    bool rewritten = false; // text is new: written in the file's encoding, raw is stale
    Kind kind = Other;
    std::string name; // section or key name, trimmed
    std::string value; // entry value, trimmed
    bool hasEquals = false;
};

// The lines before the first header, or a header and the lines up to the next one.
struct Block {
    std::vector<Line> lines; // in a section, lines[0] is its header
    std::unordered_map<std::string, std::size_t> keys; // upper-cased name -> first entry line

    void IndexKeys()
    {
        keys.clear();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == Line::Entry)
                keys.try_emplace(UpperAscii(lines[i].name), i);
        }
    }
    std::size_t FindKey(std::string_view key) const
    {
        const auto it = keys.find(UpperAscii(key));
        return it == keys.end() ? std::string::npos : it->second;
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
        // A line without '=' reads as a key with no value but is not listed (hasEquals).
        line.kind = Line::Entry;
        break;
    default:
        line.kind = Line::Other;
        return;
    }
    line.name = std::string(parsed.name);
    line.value = std::string(parsed.value);
    line.hasEquals = parsed.hasEquals;
}

} // namespace

// A parsed file, indexed for reads and writes: the first section of each name (case-blind)
// and, in each section, the first entry of each key.
struct ProfileEditor::Document {
    std::vector<Block> blocks { Block {} };
    std::unordered_map<std::string, std::size_t> sections; // upper-cased name -> first block
    TextEncoding encoding = TextEncoding::Utf8;
    std::string bom; // the byte order mark as read
    // From the first NUL or Ctrl-Z on: the end of the text for the old platform (old editors
    // end their files so), kept as it is after the last line.
    std::string tail;
    bool exists = false;
    std::string newline = "\r\n";
    std::optional<EInOutError> failure; // the file is there but could not be read

    void IndexSections()
    {
        sections.clear();
        for (std::size_t b = 1; b < blocks.size(); ++b)
            sections.try_emplace(UpperAscii(blocks[b].lines[0].name), b);
    }
    const Block* FindSection(std::string_view name) const
    {
        const auto it = sections.find(UpperAscii(name));
        return it == sections.end() ? nullptr : &blocks[it->second];
    }
    std::string Encode(std::string_view utf8) const
    {
        switch (encoding) {
        case TextEncoding::Windows1252:
            return Utf8ToWindows1252(utf8);
        case TextEncoding::Utf16Le:
            return Utf8ToUtf16Le(utf8);
        case TextEncoding::Utf8:
            break;
        }
        return std::string(utf8);
    }
    std::string Decode(std::string_view raw) const
    {
        switch (encoding) {
        case TextEncoding::Windows1252:
            return Windows1252ToUtf8(raw);
        case TextEncoding::Utf16Le:
            return Utf16LeToUtf8(raw);
        case TextEncoding::Utf8:
            break;
        }
        return std::string(raw);
    }
    std::string Bytes() const
    {
        std::string out = bom;
        for (const Block& block : blocks) {
            for (const Line& line : block.lines) {
                out += line.rewritten ? Encode(line.text) : line.raw;
                out += Encode(line.end);
            }
        }
        return out + tail;
    }
    // A new line, in the file's own line end.
    Line NewLine(std::string text) const
    {
        Line line;
        line.text = std::move(text);
        line.end = newline;
        line.rewritten = true;
        profile_Classify(line);
        return line;
    }
    // A line (the file's last) gets a line end before anything is put after it.
    void GiveEnd(Line& line) const
    {
        if (!line.end.empty())
            return;
        line.end = newline;
        // An odd byte at the end of UTF-16 text would put every later unit out of step: the
        // damaged line is written anew, the byte read as U+FFFD.
        if (encoding == TextEncoding::Utf16Le && line.raw.size() % 2 != 0)
            line.rewritten = true;
    }
    void EndLastLine()
    {
        for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
            if (!b->lines.empty()) {
                GiveEnd(b->lines.back());
                return;
            }
        }
    }
};

namespace {

using Document = ProfileEditor::Document;

Document profile_Parse(std::string_view bytes)
{
    Document d;
    d.exists = true;
    std::string_view body = bytes;
    std::size_t unit = 1; // bytes per code unit
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        d.encoding = TextEncoding::Utf16Le;
        unit = 2;
        d.bom = std::string(bytes.substr(0, 2));
        body.remove_prefix(2);
    }
    // The code unit at `i` (a byte, or two bytes little-endian).
    const auto unitAt = [&](std::size_t i) -> unsigned {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(body[k]); };
        return unit == 1 ? b(i) : b(i) | (b(i + 1) << 8);
    };
    // The text ends at the first NUL or Ctrl-Z (an odd last byte of UTF-16 stays text).
    std::size_t cut = std::string_view::npos;
    if (unit == 1) {
        cut = std::min(body.find('\0'), body.find('\x1A'));
    } else {
        for (std::size_t i = 0; i + unit <= body.size() && cut == std::string_view::npos; i += unit)
            if (unitAt(i) == 0 || unitAt(i) == 0x1A)
                cut = i;
    }
    if (cut != std::string_view::npos) {
        d.tail = std::string(body.substr(cut));
        body = body.substr(0, cut);
    }
    if (unit == 1) {
        d.encoding = DecodeText(body).encoding;
        if (d.encoding == TextEncoding::Utf8 && body.substr(0, 3) == "\xEF\xBB\xBF") {
            d.bom = std::string(body.substr(0, 3));
            body.remove_prefix(3);
        }
    }
    // CR LF, LF and a lone CR each end a line.
    // Bytes: the next CR and the next LF, each looked for again only once passed (memchr).
    std::size_t nextCr = unit == 1 ? body.find('\r') : 0;
    std::size_t nextLf = unit == 1 ? body.find('\n') : 0;
    const auto findEnd = [&](std::size_t from) {
        if (unit == 1) {
            if (nextCr != std::string_view::npos && nextCr < from)
                nextCr = body.find('\r', from);
            if (nextLf != std::string_view::npos && nextLf < from)
                nextLf = body.find('\n', from);
            return std::min(nextCr, nextLf);
        }
        for (std::size_t i = from; i + unit <= body.size(); i += unit) {
            const unsigned u = unitAt(i);
            if (u == '\n' || u == '\r')
                return i;
        }
        return std::string_view::npos;
    };
    bool newlineSeen = false;
    std::size_t i = 0;
    while (i < body.size()) {
        const std::size_t at = findEnd(i);
        Line line;
        std::string_view raw;
        if (at == std::string_view::npos) {
            raw = body.substr(i);
            i = body.size();
        } else {
            raw = body.substr(i, at - i);
            i = at + unit;
            line.end = "\n";
            if (unitAt(at) == '\r') {
                line.end = "\r";
                if (i + unit <= body.size() && unitAt(i) == '\n') {
                    line.end = "\r\n";
                    i += unit;
                }
            }
            if (!newlineSeen) {
                d.newline = line.end;
                newlineSeen = true;
            }
        }
        line.raw = std::string(raw);
        line.text = d.Decode(raw);
        profile_Classify(line);
        if (line.kind == Line::Section)
            d.blocks.emplace_back();
        d.blocks.back().lines.push_back(std::move(line));
    }
    for (Block& block : d.blocks)
        block.IndexKeys();
    d.IndexSections();
    return d;
}

// A missing file is an empty profile; a file that is there but cannot be read is one whose
// `failure` says why, so that a write never replaces a file it could not read.
Document profile_Load(const std::string& dosPath)
{
    if (!DosNamespace::Instance().FileExists(dosPath))
        return Document {};
    try {
        return profile_Parse(ReadWholeFile(dosPath));
    } catch (const EInOutError& e) {
        qCDebug(lcProfile) << "cannot read" << dosPath.c_str() << ":" << e.what();
        Document d;
        d.exists = true;
        d.failure = e;
        return d;
    }
}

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
    std::shared_ptr<const Document> Read(const std::string& dosPath)
    {
        static const auto missing = std::make_shared<const Document>();
        // A file on a disk image has no host file to check: it is read each time (an image
        // drive's files never change, and a setup list is small).
        const std::string full = DosNamespace::Instance().FullPath(dosPath);
        if (!full.empty() && DosNamespace::Instance().IsImageDrive(full[0]))
            return std::make_shared<const Document>(profile_Load(dosPath));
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
        auto parsed = std::make_shared<const Document>(profile_Load(dosPath));
        const bool keep = !parsed->failure && parsed->exists && !Recent(state.mtime);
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
        std::shared_ptr<const Document> profile; // callers hold it while they use it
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

// A value wholly in double or in single quotes reads without them.
std::string profile_Unquote(const std::string& value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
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

// A key's value as GetPrivateProfileString gives it, from a parsed file.
std::string profile_Value(const Document& p, const std::string& section, const std::string& key,
    const std::string& defaultValue, std::size_t bufferSize)
{
    // The default comes back without its trailing blanks, as the old call gave it.
    std::string value(defaultValue.substr(0, defaultValue.find_last_not_of(" \t") + 1));
    if (const Block* found = p.FindSection(section)) {
        const std::size_t at = found->FindKey(key);
        if (at != std::string::npos)
            value = profile_Unquote(found->lines[at].value);
    }
    return CutChars(value, bufferSize - 1);
}

std::vector<std::string> profile_KeyNames(const Document& p, const std::string& section)
{
    std::vector<std::string> names;
    if (const Block* found = p.FindSection(section)) {
        // Only lines with '=' are listed, as on the old platform: a stray word in a list
        // names nothing.
        for (const Line& line : found->lines) {
            if (line.kind == Line::Entry && line.hasEquals)
                names.push_back(line.name);
        }
    }
    return names;
}

} // namespace

std::string ProfilePath(const std::string& fileName)
{
    if (fileName.find_first_of(":\\/") == std::string::npos)
        return GetWindowsDirectory() + "\\" + fileName;
    return DosNamespace::Instance().FullPath(fileName);
}

std::optional<fs::path> ProfileRealFile(const std::string& fileName)
{
    const auto host = DosNamespace::Instance().ToHost(ProfilePath(fileName));
    if (!host)
        return std::nullopt;
    return RealFileOf(*host);
}

void CheckProfileReadable(const std::string& fileName)
{
    const std::shared_ptr<const Document> p = profile_Cache().Read(ProfilePath(fileName));
    if (p->failure)
        throw *p->failure;
}

std::string GetPrivateProfileString(const std::optional<std::string>& section,
    const std::optional<std::string>& key, const std::string& defaultValue, std::size_t bufferSize,
    const std::string& fileName)
{
    if (!section)
        return profile_NulList(GetProfileSectionNames(fileName), bufferSize);
    if (!key)
        return profile_NulList(GetProfileKeyNames(*section, fileName), bufferSize);
    if (bufferSize == 0)
        return {};
    return profile_Value(
        *profile_Cache().Read(ProfilePath(fileName)), *section, *key, defaultValue, bufferSize);
}

std::vector<std::string> GetProfileKeyNames(const std::string& section, const std::string& fileName)
{
    return profile_KeyNames(*profile_Cache().Read(ProfilePath(fileName)), section);
}

std::vector<std::string> GetProfileSectionNames(const std::string& fileName)
{
    const std::shared_ptr<const Document> p = profile_Cache().Read(ProfilePath(fileName));
    std::vector<std::string> names;
    for (std::size_t b = 1; b < p->blocks.size(); ++b)
        names.push_back(p->blocks[b].lines[0].name);
    return names;
}

ProfileSnapshot::ProfileSnapshot(const std::string& fileName)
    : doc_(profile_Cache().Read(ProfilePath(fileName)))
{
}

ProfileSnapshot::~ProfileSnapshot() = default;

void ProfileSnapshot::CheckReadable() const
{
    if (doc_->failure)
        throw *doc_->failure;
}

std::string ProfileSnapshot::String(const std::string& section, const std::string& key,
    const std::string& defaultValue, std::size_t bufferSize) const
{
    if (bufferSize == 0)
        return {};
    return profile_Value(*doc_, section, key, defaultValue, bufferSize);
}

std::vector<std::string> ProfileSnapshot::KeyNames(const std::string& section) const
{
    return profile_KeyNames(*doc_, section);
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
    ProfileEditor editor(fileName);
    const ProfileWriteResult r
        = key ? editor.Write(*section, *key, value) : editor.DeleteSection(*section);
    if (!r.ok) {
        qCDebug(lcProfile) << "write to" << editor.DosPath().c_str()
                           << "refused:" << r.reason.c_str();
        return false;
    }
    return editor.Commit();
}

// --- ProfileEditor ------------------------------------------------------------------------

namespace {

// Why a name cannot be written so that it reads back as itself; empty when it can.
std::string profile_BadName(std::string_view name, bool isKey)
{
    if (name.empty())
        return "an empty name";
    if (std::any_of(name.begin(), name.end(), IsControlChar))
        return "a control character in the name";
    if (!isKey)
        return name.find(']') != std::string_view::npos ? "a ']' in a section name" : "";
    if (name.find('=') != std::string_view::npos)
        return "a '=' in a key";
    if (name.front() == '[' || name.front() == ';')
        return "a key starting with '" + std::string(1, name.front()) + "'";
    return {};
}

// A value ends at its first control character: it must not add lines to the file.
std::string profile_ValueText(const std::string& value)
{
    const auto stop = std::find_if(value.begin(), value.end(), IsControlChar);
    return std::string(
        TrimBlanks(std::string_view(value.data(), static_cast<std::size_t>(stop - value.begin()))));
}

const char* profile_EncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1252:
        return "Windows-1252";
    case TextEncoding::Utf16Le:
        return "UTF-16LE";
    case TextEncoding::Utf8:
        break;
    }
    return "UTF-8";
}

} // namespace

ProfileEditor::ProfileEditor(const std::string& fileName, std::size_t nameLimit)
    : dosPath_(ProfilePath(fileName))
    , nameLimit_(nameLimit)
    , doc_(std::make_unique<Document>(profile_Load(dosPath_)))
{
}

ProfileEditor::~ProfileEditor() = default;

bool ProfileEditor::Readable() const
{
    return !doc_->failure;
}

bool ProfileEditor::HadFile() const
{
    return doc_->exists;
}

std::string ProfileEditor::Bytes() const
{
    return doc_->Bytes();
}

bool ProfileEditor::HasSection(const std::string& section) const
{
    const std::string name(TrimBlanks(nameLimit_ ? CutChars(section, nameLimit_) : section));
    return doc_->sections.contains(UpperAscii(name));
}

std::optional<std::string> ProfileEditor::Value(
    const std::string& section, const std::string& key) const
{
    const Block* block = doc_->FindSection(TrimBlanks(section));
    const std::size_t at = block ? block->FindKey(TrimBlanks(key)) : std::string::npos;
    if (at == std::string::npos)
        return std::nullopt;
    return block->lines[at].value;
}

std::size_t ProfileEditor::KeyCount(const std::string& section) const
{
    const Block* block = doc_->FindSection(TrimBlanks(section));
    return block ? static_cast<std::size_t>(std::count_if(block->lines.begin(), block->lines.end(),
               [](const Line& line) { return line.kind == Line::Entry; }))
                 : 0;
}

ProfileWriteResult ProfileEditor::Write(
    const std::string& section, const std::string& key, const std::optional<std::string>& value)
{
    ProfileWriteResult r;
    Document& d = *doc_;
    if (d.failure) {
        r.reason = d.failure->what();
        return r;
    }
    const auto name = [this](const std::string& text) {
        return std::string(TrimBlanks(nameLimit_ ? CutChars(text, nameLimit_) : text));
    };
    r.section = name(section);
    r.key = name(key);
    if (value)
        r.value = profile_ValueText(*value);
    r.reason = profile_BadName(r.section, false);
    if (r.reason.empty())
        r.reason = profile_BadName(r.key, true);
    if (r.reason.empty() && !CanEncode(r.section + r.key + r.value, d.encoding))
        r.reason = std::string("a character the file's encoding (")
            + profile_EncodingName(d.encoding) + ") cannot hold";
    if (!r.reason.empty())
        return r;
    r.ok = true;

    const auto at = d.sections.find(UpperAscii(r.section));
    r.hadSection = at != d.sections.end();
    Block* block = r.hadSection ? &d.blocks[at->second] : nullptr;
    const std::size_t line = block ? block->FindKey(r.key) : std::string::npos;
    if (line != std::string::npos) {
        const Line& old = block->lines[line];
        r.hadKey = true;
        r.previous = old.value;
        r.key = old.name; // the key as it is spelt in the file
    }
    if (block)
        r.section = block->lines[0].name;

    if (!value) {
        if (line != std::string::npos) {
            block->lines.erase(block->lines.begin() + static_cast<std::ptrdiff_t>(line));
            block->IndexKeys();
            changed_ = true;
        }
        return r;
    }
    if (!block) {
        d.EndLastLine();
        const Block& last = d.blocks.back();
        if (!last.lines.empty() && !TrimBlanks(last.lines.back().text).empty())
            d.blocks.back().lines.push_back(d.NewLine(""));
        Block added;
        added.lines.push_back(d.NewLine("[" + r.section + "]"));
        added.lines.push_back(d.NewLine(r.key + "=" + r.value));
        added.IndexKeys();
        d.blocks.push_back(std::move(added));
        d.sections.try_emplace(UpperAscii(r.section), d.blocks.size() - 1);
        changed_ = true;
        return r;
    }
    if (line != std::string::npos) {
        Line& old = block->lines[line];
        if (old.value == r.value && old.hasEquals)
            return r; // nothing changes: leave the line alone
        // Keep the key as it was spelt and indented.
        const auto lead = old.text.find_first_not_of(" \t");
        old.text = old.text.substr(0, lead) + old.name + "=" + r.value;
        old.value = r.value;
        old.hasEquals = true;
        old.rewritten = true;
        changed_ = true;
        return r;
    }
    // New key: after the section's last non-blank line, before blank lines that part it from
    // the next section.
    std::size_t insertAt = block->lines.size();
    while (insertAt > 1 && TrimBlanks(block->lines[insertAt - 1].text).empty())
        --insertAt;
    d.GiveEnd(block->lines[insertAt - 1]);
    block->lines.insert(block->lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
        d.NewLine(r.key + "=" + r.value));
    // Only blank lines moved: the index of every entry stands.
    block->keys.try_emplace(UpperAscii(r.key), insertAt);
    changed_ = true;
    return r;
}

ProfileWriteResult ProfileEditor::DeleteSection(const std::string& section)
{
    ProfileWriteResult r;
    Document& d = *doc_;
    if (d.failure) {
        r.reason = d.failure->what();
        return r;
    }
    r.section = std::string(TrimBlanks(nameLimit_ ? CutChars(section, nameLimit_) : section));
    r.reason = profile_BadName(r.section, false);
    if (!r.reason.empty())
        return r;
    r.ok = true;
    const auto at = d.sections.find(UpperAscii(r.section));
    if (at == d.sections.end())
        return r;
    r.hadSection = true;
    d.blocks.erase(d.blocks.begin() + static_cast<std::ptrdiff_t>(at->second));
    d.IndexSections();
    changed_ = true;
    return r;
}

bool ProfileEditor::Commit()
{
    if (!changed_)
        return true;
    const ForgetOnExit forget { dosPath_ };
    // A read-only file stays as it is: the rename of an atomic write would bypass its mode.
    if (const auto host = DosNamespace::Instance().ToHost(dosPath_)) {
        struct stat st { };
        if (::stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
            return false;
    }
    try {
        ReplaceFileThroughLinks(dosPath_, doc_->Bytes());
    } catch (const EInOutError& e) {
        qCDebug(lcProfile) << "cannot write" << dosPath_.c_str() << ":" << e.what();
        return false;
    }
    changed_ = false;
    return true;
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
    // Leading digits, as the old call read them (no digits give 0), in 32-bit arithmetic
    // that wraps: 4294967296 reads as 0.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::uint32_t n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        n = n * 10u + static_cast<std::uint32_t>(text[i++] - '0');
    if (negative)
        n = 0u - n;
    return static_cast<int>(n);
}
