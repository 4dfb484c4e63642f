/*
 * Resolves, matches and splits DOS names as plain strings, and packs and unpacks DOS time stamps.
 * DosFullPath cuts a name up with SplitDosComponents, resolves the pieces on a component list and
 * has JoinDosPath spell the result. The current folder comes in through a callback, so no state is
 * kept between calls. The name splitters share DosNameStart, so folder part and file part add up
 * to the whole name.
 */
#include "platform/dos/dos_path.h"

#include "platform/text/text.h"

#include <ctime>

char DosUpperLetter(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsDriveLetter(char c)
{
    c = DosUpperLetter(c);
    return c >= 'A' && c <= 'Z';
}

std::vector<std::string> SplitDosComponents(std::string_view rest)
{
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= rest.size()) {
        const auto next = rest.find('\\', i);
        const auto end = next == std::string_view::npos ? rest.size() : next;
        // A leading, doubled or trailing backslash gives end == i, which adds no component.
        if (end > i)
            parts.emplace_back(rest.substr(i, end - i));
        if (next == std::string_view::npos)
            break;
        i = next + 1;
    }
    return parts;
}

std::string JoinDosPath(char letter, const std::vector<std::string>& parts)
{
    std::string out;
    out += letter;
    out += ":\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '\\';
        out += parts[i];
    }
    return out;
}

std::string DosFullPath(std::string_view dosName, char currentDrive,
    const std::function<std::vector<std::string>(char)>& currentDirOf)
{
    if (dosName.empty())
        return {};
    std::string name(dosName);
    for (char& ch : name) {
        if (ch == '/')
            ch = '\\';
        // Without the unsigned cast, bytes above 0x7F would be negative where char is signed and
        // be refused as control characters.
        if (static_cast<unsigned char>(ch) < 0x20)
            return {};
    }
    char letter = currentDrive;
    std::string_view rest = name;
    if (name.size() >= 2 && name[1] == ':') {
        if (!IsDriveLetter(name[0]))
            return {};
        letter = DosUpperLetter(name[0]);
        rest.remove_prefix(2);
    }
    // The drive's own colon is already cut off, so one found here is a second colon or, as in
    // "AB:C", a misplaced one.
    if (rest.find(':') != std::string_view::npos)
        return {};
    if (rest.size() >= 2 && rest[0] == '\\' && rest[1] == '\\')
        return {}; // a network name, not a drive path
    std::vector<std::string> parts;
    // "C:X" with the current folder {"A"} becomes "C:\A\X", and "C:" alone becomes that folder.
    // The callback is not asked for a rooted name.
    if (rest.empty() || rest[0] != '\\')
        parts = currentDirOf(letter);
    for (auto& part : SplitDosComponents(rest)) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    return JoinDosPath(letter, parts);
}

namespace {

// Iterative wildcard match with backtracking on the last '*', one character at a time.
bool path_MatchMask(std::u32string_view name, std::u32string_view mask)
{
    std::size_t n = 0, m = 0, starM = std::u32string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == U'*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (starM != std::u32string_view::npos) {
            // Lets the last '*' take one more character and retries just after it. "AXAB" against
            // "*AB" matches the first 'A', fails on 'X', then restarts at name positions 1 and 2
            // and succeeds from the second 'A'.
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

} // namespace

bool MatchesDosMask(const std::string& name, const std::string& mask)
{
    // "*.*" has to be settled here: matched literally, it would refuse names without a dot.
    if (mask.empty() || mask == "*.*" || mask == "*")
        return true;
    const std::u32string n = DosCaseKeyCodePoints(name);
    const std::u32string m = DosCaseKeyCodePoints(mask);
    if (path_MatchMask(n, m))
        return true;
    // "NAME.*" also takes a name without an extension, and "*." means "no extension".
    const bool noExtension = n.find(U'.') == std::u32string::npos;
    // "README" against "README.*" is retried as "README" against "README".
    if (m.size() >= 2 && m.compare(m.size() - 2, 2, U".*") == 0 && noExtension)
        return path_MatchMask(n, std::u32string_view(m).substr(0, m.size() - 2));
    if (!m.empty() && m.back() == U'.' && noExtension)
        return path_MatchMask(n, std::u32string_view(m).substr(0, m.size() - 1));
    return false;
}

std::uint32_t ToDosDateTime(std::int64_t unixSeconds)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    std::tm tm {};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80)
        return (1u << 5 | 1u) << 16; // 1980-01-01 00:00:00, the first DOS date
    // Years past the 7-bit field are held at the last stamp, 2107-12-31 23:59:58, instead of
    // spilling over.
    if (tm.tm_year > 80 + 127)
        return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
    // tm_year counts from 1900 and tm_mon from 0. 2000-03-05 gives 20 << 9 | 3 << 5 | 5 = 10341.
    const std::uint32_t date
        = static_cast<std::uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    const std::uint32_t time
        = static_cast<std::uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return date << 16 | time;
}

std::int64_t FromDosDateTime(std::uint32_t dosDateTime)
{
    const std::uint32_t date = dosDateTime >> 16;
    const std::uint32_t time = dosDateTime & 0xFFFF;
    std::tm tm {};
    tm.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>(date & 0x1F);
    tm.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>(time & 0x1F) * 2;
    // Lets mktime work out whether summer time applied on that date; a fixed 0 would move summer
    // stamps by an hour.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&tm));
}

std::size_t DosNameStart(std::string_view name)
{
    const std::size_t sep = name.find_last_of("\\/:");
    return sep == std::string_view::npos ? 0 : sep + 1;
}

std::string_view DosFileNamePart(std::string_view name)
{
    return name.substr(DosNameStart(name));
}

std::string_view DosFolderPart(std::string_view name)
{
    return name.substr(0, DosNameStart(name));
}

std::string_view DosExtension(std::string_view name)
{
    // Searching the last part only keeps a dot in a folder name out: "C:\A.B\C" has no extension.
    const std::string_view last = DosFileNamePart(name);
    const std::size_t dot = last.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view() : last.substr(dot);
}

std::string ExtractFileName(const std::string& name)
{
    return std::string(DosFileNamePart(name));
}

std::string ExtractFilePath(const std::string& name)
{
    return std::string(DosFolderPart(name));
}

std::string DosParentFolder(std::string_view fullPath)
{
    const std::string_view folder = DosFolderPart(fullPath);
    // Three is the length of "C:\", which stays whole. For "C:\A\B" the folder part "C:\A\" is
    // longer and loses its last backslash.
    return std::string(folder.size() <= 3 ? folder : folder.substr(0, folder.size() - 1));
}
