#pragma once
// Text rules of the old platform: 255-character strings, ASCII-only upper-casing, and files
// that may be Windows-1252, UTF-8 or (with the byte order mark FF FE) UTF-16LE.

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Longest string the programs keep (length-prefixed strings of the old platform).
inline constexpr std::size_t kMaxString = 255;

// Number of characters (code points) of a UTF-8 string.
std::size_t CharCount(std::string_view utf8);
// The first `maxChars` characters of `utf8`; never splits a multi-byte character.
std::string CutChars(std::string_view utf8, std::size_t maxChars);
// CutChars(s, kMaxString).
std::string Cut255(std::string_view utf8);
// Upper-cases a to z only; every other byte is left as it is.
std::string UpperAscii(std::string_view s);
// Lower-cases A to Z only.
std::string LowerAscii(std::string_view s);
// Case-blind comparison of a to z only (DOS names and codes).
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
// Spaces and tabs trimmed from both ends.
std::string_view TrimBlanks(std::string_view s);

// The form in which DOS names compare case-blind: the letters of Windows-1252 upper-cased, as
// the old platform's code page did (a-z, à-þ but ÷, and ÿ š ž œ), whether they come as UTF-8
// or, in a name that is not valid UTF-8, as Windows-1252 bytes. The result is UTF-8.
std::string DosCaseKey(std::string_view name);
// The same as code points, for matching character by character.
std::u32string DosCaseKeyCodePoints(std::string_view name);

// One line of an INI-syntax file (profiles, the drive map). Only a line whose first non-blank
// character is ';' is a comment: the old profile reader read "#key=value" as a key, so WIN.INI
// and setup lists keep reading as they did.
struct IniLine {
    enum Kind { Blank, Comment, Section, Entry };
    Kind kind = Blank;
    std::string_view name; // section or key name, trimmed
    std::string_view value; // entry value, trimmed; empty for a key without '='
    bool hasEquals = false; // an entry written "key=..." rather than a bare "key"
};
// `line` holds no line end. A header without its closing ']' names what follows the '['; a
// line with no name before its '=' has nothing to read and counts as a Comment.
IniLine ParseIniLine(std::string_view line);

enum class TextEncoding { Utf8, Windows1252, Utf16Le };
enum class LineEnd { CrLf, Lf };

// A text file as read: content in UTF-8 plus what is needed to write it back unchanged.
struct DecodedText {
    std::string utf8;
    TextEncoding encoding = TextEncoding::Utf8;
    bool hadBom = false;
};

// Bytes starting with FF FE are UTF-16LE; valid UTF-8 is taken as UTF-8; anything else as
// Windows-1252. A BOM is dropped and remembered.
DecodedText DecodeText(std::string_view bytes);
// Back to bytes in `encoding`; characters Windows-1252 cannot hold become '?' (callers that
// must not lose one ask CanEncode first).
std::string EncodeText(std::string_view utf8, TextEncoding encoding, bool bom = false);
std::string Windows1252ToUtf8(std::string_view bytes);
std::string Utf8ToWindows1252(std::string_view utf8);
// UTF-16LE without a BOM. A lone surrogate or an odd last byte reads as U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);
std::string Utf8ToUtf16Le(std::string_view utf8);
// Whether every character of `utf8` has a form in `encoding`.
bool CanEncode(std::string_view utf8, TextEncoding encoding);

// C0 controls and DEL; a tab is a blank, not a control, in the files of the old world.
bool IsControlChar(char c);
// A text made safe for one line of a log: CR, LF and tab as \r \n \t, other controls as
// \xNN; the rest as it is, so DOS paths keep their backslashes.
std::string EscapeControls(std::string_view text);

// `text` as a whole decimal number from `low` to `high`, with nothing before or after it.
inline std::optional<int> ParseWholeNumber(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}
