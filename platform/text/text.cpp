/*
 * Converts text between UTF-8, Windows-1252 and UTF-16LE, with case folding, length cuts, INI line
 * parsing and log escaping beside it. UTF-8 is the working form: DecodeText picks an encoding from
 * the bytes and calls the matching converter, and EncodeText goes the other way. The converters
 * meet in text_NextCodePoint and text_AppendUtf8, and both Windows-1252 directions read the one
 * table kCp1252High. No function keeps state between calls. TrimBlanks and ParseIniLine return
 * views into the caller's buffer, so their results last only as long as that buffer.
 */
#include "platform/text/text.h"

#include "platform/text/text_log.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Length of the UTF-8 sequence starting with `lead`, 0 for a byte that cannot start one.
std::size_t text_SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII; they fall
    // through to 0, as the continuation bytes 80 to BF do.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Strict validation: no overlong forms, no surrogates, nothing above U+10FFFF.
bool text_IsValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = text_SequenceLength(c);
        // A sequence cut off by the end of the text is refused here, which also keeps the s[i + k]
        // reads below in bounds.
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        // The second byte settles the remaining bad forms: after E0 or F0 a low one means an
        // overlong form, after ED a high one means a surrogate (ED A0 80 would be U+D800), after
        // F4 a high one means a value above U+10FFFF. Two-byte forms need no such test, as C0 and
        // C1 are already refused.
        if (n >= 3) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            if (c == 0xE0 && c1 < 0xA0)
                return false;
            if (c == 0xED && c1 >= 0xA0)
                return false;
            if (c == 0xF0 && c1 < 0x90)
                return false;
            if (c == 0xF4 && c1 >= 0x90)
                return false;
        }
        i += n;
    }
    return true;
}

// Code points of 0x80..0x9F in Windows-1252; 0 marks the five undefined bytes, which we keep
// as the C1 control of the same value so that a round trip gives the byte back.
constexpr std::array<char16_t, 32> kCp1252High = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026,
    0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C,
    0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

// Writes the shortest form for the size of `cp`: 0x20AC takes the three-byte branch and gives E2
// 82 AC. The value is not checked here, so Utf16LeToUtf8 replaces lone surrogates before it calls.
void text_AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at `i` (advancing it); invalid bytes come back one at a time as
// U+FFFD so callers never loop.
std::uint32_t text_NextCodePoint(std::string_view s, std::size_t& i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = text_SequenceLength(c);
    if (n == 0 || i + n > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The lead byte carries 5, 4 or 3 payload bits, and each continuation byte adds 6 more: C3 A9
    // gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is skipped, so a good character after a broken sequence survives: C3
        // 41 gives U+FFFD and then "A".
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += n;
    return cp;
}

// Windows-1252's lower-case letters (as code points) to their capitals; 0 for anything else.
char32_t text_CapitalOf(char32_t cp)
{
    // In both ranges the capital lies 0x20 below. F7 is the division sign, and 0x20 below it is
    // the multiplication sign, not its capital.
    if ((cp >= U'a' && cp <= U'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7))
        return cp - 0x20;
    // These four do not follow the 0x20 rule: FF less 0x20 would be DF, the sharp s.
    switch (cp) {
    case 0xFF: // ÿ
        return 0x178;
    case 0x161: // š
        return 0x160;
    case 0x17E: // ž
        return 0x17D;
    case 0x153: // œ
        return 0x152;
    default:
        return 0;
    }
}

// Outside 80 to 9F a byte equals its code point, so only those 32 go through the table: 0x80 gives
// 0x20AC, while the undefined 0x81 stays 0x81.
char32_t text_Windows1252CodePoint(unsigned char b)
{
    if (b < 0x80 || b >= 0xA0)
        return b;
    const char16_t cp = kCp1252High[b - 0x80];
    return cp != 0 ? cp : b;
}

} // namespace

std::size_t CharCount(std::string_view utf8)
{
    std::size_t count = 0;
    for (const char ch : utf8) {
        // Every byte except a continuation byte (binary 10xxxxxx) starts a character. The text is
        // not validated, so stray continuation bytes add nothing to the count.
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

std::string CutChars(std::string_view utf8, std::size_t maxChars)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // The cut is made only on reaching the start of the character after the last one kept,
            // so that one's continuation bytes are all in. "aéb" cut to 2 stops at byte 3, before
            // the "b"; a limit of 0 gives an empty string.
            if (chars == maxChars)
                return std::string(utf8.substr(0, i));
            ++chars;
        }
    }
    return std::string(utf8);
}

std::string Cut255(std::string_view utf8)
{
    return CutChars(utf8, kMaxString);
}

std::string UpperAscii(std::string_view s)
{
    std::string out(s);
    for (char& ch : out) {
        // Bytes from 80 up never match, so multi-byte characters pass through whole and the length
        // stays the same, whatever the locale.
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return out;
}

std::string LowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

std::string_view TrimBlanks(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    // A text that is empty or all blanks ends here; substr would throw if it were given npos as
    // its start.
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::u32string DosCaseKeyCodePoints(std::string_view name)
{
    std::u32string out;
    out.reserve(name.size());
    // The whole name is judged once, so a single malformed byte makes all of it Windows-1252. An
    // "é" stored as C3 A9 and one stored as the lone byte E9 both come out as U+00C9.
    const bool utf8 = text_IsValidUtf8(name);
    std::size_t i = 0;
    while (i < name.size()) {
        const char32_t cp = utf8 ? text_NextCodePoint(name, i)
                                 : text_Windows1252CodePoint(static_cast<unsigned char>(name[i++]));
        const char32_t capital = text_CapitalOf(cp);
        out += capital ? capital : cp;
    }
    return out;
}

std::string DosCaseKey(std::string_view name)
{
    const bool ascii = std::all_of(
        name.begin(), name.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    // For ASCII, text_CapitalOf changes a to z only, so this shortcut gives the same key as the
    // full path.
    if (ascii)
        return UpperAscii(name); // the common case, without decoding
    std::string out;
    out.reserve(name.size());
    for (const char32_t cp : DosCaseKeyCodePoints(name))
        text_AppendUtf8(out, cp);
    return out;
}

IniLine ParseIniLine(std::string_view line)
{
    IniLine result;
    const std::string_view t = TrimBlanks(line);
    if (t.empty())
        return result;
    if (t.front() == ';') {
        result.kind = IniLine::Comment;
        return result;
    }
    if (t.front() == '[') {
        const auto close = t.find(']');
        result.kind = IniLine::Section;
        // With ']' at index `close`, close - 1 characters lie between the brackets: "[ Fonts ] x"
        // has it at 8, takes 7 characters and trims them to "Fonts". What follows the bracket is
        // ignored.
        result.name = TrimBlanks(
            t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return result;
    }
    const auto eq = t.find('=');
    // Without a '=' the length is npos, so the whole line becomes the name of a bare key.
    result.name = TrimBlanks(t.substr(0, eq));
    if (result.name.empty()) {
        result.kind = IniLine::Comment;
        return result;
    }
    result.kind = IniLine::Entry;
    result.hasEquals = eq != std::string_view::npos;
    // Only the first '=' splits the line: "a=b=c" has the name "a" and the value "b=c".
    if (result.hasEquals)
        result.value = TrimBlanks(t.substr(eq + 1));
    return result;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    // Folding never changes a length, so different sizes cannot match. Bytes from 80 up have to be
    // identical.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

DecodedText DecodeText(std::string_view bytes)
{
    DecodedText result;
    // FF never occurs in valid UTF-8, so this test takes nothing from the next one; without it
    // such bytes would be read as Windows-1252.
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        result.encoding = TextEncoding::Utf16Le;
        result.hadBom = true;
        result.utf8 = Utf16LeToUtf8(bytes.substr(2));
    } else if (text_IsValidUtf8(bytes)) {
        result.encoding = TextEncoding::Utf8;
        // The mark is itself valid UTF-8, so it has to be removed here or it would stay as the
        // first character. Empty input also takes this branch and gives an empty text without a
        // mark.
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            result.hadBom = true;
            bytes.remove_prefix(3);
        }
        result.utf8 = std::string(bytes);
    } else {
        qCDebug(lcText) << "text of" << bytes.size() << "bytes is not UTF-8: read as Windows-1252";
        result.encoding = TextEncoding::Windows1252;
        result.utf8 = Windows1252ToUtf8(bytes);
    }
    return result;
}

std::string EncodeText(std::string_view utf8, TextEncoding encoding, bool bom)
{
    switch (encoding) {
    // Windows-1252 has no byte order mark, so `bom` is ignored here.
    case TextEncoding::Windows1252:
        return Utf8ToWindows1252(utf8);
    case TextEncoding::Utf16Le:
        return (bom ? std::string("\xFF\xFE") : std::string()) + Utf8ToUtf16Le(utf8);
    case TextEncoding::Utf8:
        break;
    }
    std::string out;
    if (bom)
        out = "\xEF\xBB\xBF";
    out += utf8;
    return out;
}

std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // Reads two bytes, low byte first, so i + 1 must be in range. The casts through unsigned char
    // keep bytes from 80 up from being sign-extended into the upper bits.
    const auto unit = [&bytes](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
            | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    };
    std::size_t i = 0;
    while (i + 1 < bytes.size()) {
        const std::uint32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
            const std::uint32_t low = unit(i);
            // When the second unit is not a low surrogate, `i` stays in front of it and the next
            // round reads it as a character of its own.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                // Each half carries 10 bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10)
                // + 0x200 = 0x1F600.
                text_AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        text_AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
    // The loop takes whole pairs, so at most one byte can be left over here.
    if (i < bytes.size())
        text_AppendUtf8(out, 0xFFFD);
    return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() * 2);
    const auto put = [&out](std::uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::uint32_t cp = text_NextCodePoint(utf8, i);
        // Values past 16 bits are split into two units: 0x1F600 less 0x10000 is 0xF600, whose
        // upper bits give D83D and whose lower ten give DE00.
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

bool CanEncode(std::string_view utf8, TextEncoding encoding)
{
    if (encoding != TextEncoding::Windows1252)
        return true;
    // A character that Windows-1252 lacks comes back as '?' and breaks the equality, while a real
    // '?' survives the round trip. Malformed UTF-8 also gives false, because the converted text is
    // always well formed.
    return Windows1252ToUtf8(Utf8ToWindows1252(utf8)) == utf8;
}

bool IsControlChar(char c)
{
    // Where char is signed, bytes from 80 up would be negative and pass the "below 0x20" test
    // without this cast.
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7F;
}

// Meant for reading, not for turning back: a line feed and a backslash followed by "n" in the text
// look alike in the result. Other controls become two upper-case hex digits, so the byte 1B is
// written as \x1B.
std::string EscapeControls(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (b < 0x20 || b == 0x7F)
            out += std::string("\\x") + hex[b >> 4] + hex[b & 15];
        else
            out += c;
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else if (b < 0xA0) {
            const char16_t cp = kCp1252High[b - 0x80];
            text_AppendUtf8(out, cp != 0 ? cp : b);
        } else {
            text_AppendUtf8(out, b);
        }
    }
    return out;
}

std::string Utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::uint32_t cp = text_NextCodePoint(utf8, i);
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        // Searches the table backwards, with undefined slots standing for their own value: U+20AC
        // is found at slot 0 and gives byte 80, U+0081 gives byte 81. U+0080 has no slot, since
        // byte 80 is taken, and becomes '?'.
        for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
            const std::uint32_t slot = kCp1252High[k] != 0 ? kCp1252High[k] : 0x80 + k;
            if (slot == cp) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}
