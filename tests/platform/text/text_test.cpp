/*
 * Pins down the text helpers at byte level: cutting by characters, two kinds of case folding,
 * decoding and encoding, escaping control characters and parsing INI lines. Decoding goes by a
 * byte order mark if there is one, takes the bytes as UTF-8 if they are valid, and otherwise reads
 * them as Windows-1252. It reports the encoding and the mark, which EncodeText needs to give the
 * same bytes back.
 */
#include "platform/text/text.h"

#include <gtest/gtest.h>

namespace {

struct CutCase {
    const char* input;
    std::size_t maxChars;
    const char* expected;
};

TEST(Text, CutCharsNeverSplitsACharacter)
{
    // The limit counts code points, so "a€b" cut to 2 keeps four bytes: the a and all three of the
    // euro sign. Literals are split before a letter such as b because a hex escape swallows every
    // hex digit that follows it.
    const CutCase cases[] = {
        { "", 5, "" }, { "abc", 0, "" }, { "abc", 2, "ab" }, { "abc", 3, "abc" },
        { "abc", 9, "abc" }, { "\xC3\xA9t\xC3\xA9", 1, "\xC3\xA9" }, // été
        { "\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t" },
        { "a\xE2\x82\xAC"
          "b",
            2, "a\xE2\x82\xAC" }, // a€b
        { "\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80" }, // emoji, 4 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("input \"") + c.input + "\" max " + std::to_string(c.maxChars));
        EXPECT_EQ(CutChars(c.input, c.maxChars), c.expected);
    }
}

TEST(Text, Cut255CountsCharactersNotBytes)
{
    std::string s;
    for (int i = 0; i < 300; ++i)
        s += "\xC3\xA4"; // ä, two bytes each
    // A cut at 255 bytes would keep 127 letters and half of the next; 255 characters of two bytes
    // each make 510 bytes.
    const std::string cut = Cut255(s);
    EXPECT_EQ(CharCount(cut), 255u);
    EXPECT_EQ(cut.size(), 510u);
    EXPECT_EQ(Cut255(std::string(255, 'x')), std::string(255, 'x'));
    EXPECT_EQ(Cut255(std::string(256, 'x')), std::string(255, 'x'));
}

TEST(Text, UpperAsciiLeavesOtherBytes)
{
    EXPECT_EQ(UpperAscii("c:\\windows\\win.ini"), "C:\\WINDOWS\\WIN.INI");
    EXPECT_EQ(UpperAscii("stra\xC3\x9F"
                         "e \xC3\xA4"),
        "STRA\xC3\x9F"
        "E \xC3\xA4");
    EXPECT_TRUE(EqualsIgnoreAsciiCase("Options", "OPTIONS"));
    // Only A to Z fold here, so ä and Ä stay different; DosCaseKey is the helper that joins them.
    EXPECT_FALSE(EqualsIgnoreAsciiCase("\xC3\xA4", "\xC3\x84"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("abc", "abcd"));
}

struct DecodeCase {
    std::string bytes;
    TextEncoding encoding;
    bool bom;
    std::string utf8;
};

TEST(Text, DecodeChoosesUtf8OnlyWhenValid)
{
    // One invalid sequence decides for the whole text: 0xF8 followed by b cannot be UTF-8, so the
    // bytes are read as Windows-1252 and 0xF8 becomes ø, which is C3 B8 in UTF-8.
    const DecodeCase cases[] = {
        { "plain", TextEncoding::Utf8, false, "plain" },
        { "\xEF\xBB\xBFkey=1", TextEncoding::Utf8, true, "key=1" },
        { "K\xC3\xB8"
          "benhavn",
            TextEncoding::Utf8, false,
            "K\xC3\xB8"
            "benhavn" },
        { "K\xF8"
          "benhavn",
            TextEncoding::Windows1252, false,
            "K\xC3\xB8"
            "benhavn" },
        { "\x80 \x93x\x94", TextEncoding::Windows1252, false,
            "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D" },
        { "\xC0\xAF", TextEncoding::Windows1252, false,
            "\xC3\x80\xC2\xAF" }, // overlong '/' is not UTF-8
        { "\xED\xA0\x80", TextEncoding::Windows1252, false,
            "\xC3\xAD\xC2\xA0\xE2\x82\xAC" }, // surrogate
        // UTF-16LE by its byte order mark: "k=€", then U+1F600 as a surrogate pair.
        { std::string("\xFF\xFEk\0=\0\xAC\x20\x3D\xD8\x00\xDE", 12), TextEncoding::Utf16Le, true,
            "k=\xE2\x82\xAC\xF0\x9F\x98\x80" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("bytes \"" + c.bytes + "\"");
        const DecodedText got = DecodeText(c.bytes);
        EXPECT_EQ(got.encoding, c.encoding);
        EXPECT_EQ(got.hadBom, c.bom);
        EXPECT_EQ(got.utf8, c.utf8);
        // Encoding with the reported encoding and mark must give the input back byte for byte, or
        // reading a file and writing it again would alter it.
        EXPECT_EQ(EncodeText(got.utf8, got.encoding, got.hadBom), c.bytes) << "round trip";
    }
}

TEST(Text, Windows1252RoundTripsEveryByte)
{
    std::string all;
    // Zero is left out. Windows-1252 defines no character for 0x81, 0x8D, 0x8F, 0x90 and 0x9D, and
    // these bytes must survive the trip as well.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
    // What Windows-1252 cannot hold becomes '?'.
    EXPECT_EQ(Utf8ToWindows1252("\xE4\xB8\xAD x \xC5\x93"), "? x \x9C");
}

TEST(Text, Utf16LeDamageReadsAsReplacementCharacters)
{
    // Units are stored low byte first, so 00 D8 is 0xD800, a high surrogate with no partner. Each
    // damaged unit becomes U+FFFD, which is EF BF BD in UTF-8, and the sound units around it are
    // kept. The explicit lengths keep the zero bytes in the strings.
    const struct {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        { std::string("a\0\x00\xD8", 4), "a\xEF\xBF\xBD" }, // lone high surrogate at the end
        { std::string("\x00\xDC"
                      "b\0",
              4),
            "\xEF\xBF\xBD"
            "b" }, // lone low surrogate
        { std::string("a\0b", 3), "a\xEF\xBF\xBD" }, // odd last byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf16LeToUtf8(c.bytes), c.utf8);
    // CanEncode tells beforehand whether text would lose characters: the euro sign and é fit
    // Windows-1252, while the Chinese character would turn into a question mark.
    EXPECT_TRUE(CanEncode("\xE2\x82\xAC \xC3\xA9", TextEncoding::Windows1252));
    EXPECT_FALSE(CanEncode("\xE4\xB8\xAD", TextEncoding::Windows1252));
    EXPECT_TRUE(CanEncode("\xE4\xB8\xAD", TextEncoding::Utf16Le));
}

TEST(Text, EscapeControlsKeepsALogLineOneLine)
{
    EXPECT_EQ(EscapeControls("C:\\APP\r\n[x]\t\x1b[2J\x7F\xC3\xA9"),
        "C:\\APP\\r\\n[x]\\t\\x1B[2J\\x7F\xC3\xA9");
    EXPECT_TRUE(IsControlChar('\r'));
    // Tab does not count as a control character here, although EscapeControls writes it as \t.
    // Where char is signed, \xC3 is negative and must not pass for a value below 0x20.
    EXPECT_FALSE(IsControlChar('\t'));
    EXPECT_FALSE(IsControlChar('\xC3'));
}

TEST(Text, IniLinesOfProfilesAndTheDriveMap)
{
    // The line splits at its first equals sign and blanks around both halves are dropped, so " Key
    // = a = b " gives Key and "a = b". A section needs no closing bracket, and text after the
    // bracket is ignored. hasEquals tells "Empty=" from "Bare", which both have an empty value.
    const struct {
        const char* line;
        IniLine::Kind kind;
        const char* name;
        const char* value;
        bool hasEquals;
    } cases[] = {
        { "", IniLine::Blank, "", "", false },
        { " \t ", IniLine::Blank, "", "", false },
        { "; note=1", IniLine::Comment, "", "", false },
        { "  ;indented", IniLine::Comment, "", "", false },
        // '#' starts no comment: the old profile reader took the line as a key.
        { "#key=value", IniLine::Entry, "#key", "value", true },
        { "# spaced = v", IniLine::Entry, "# spaced", "v", true },
        { "[ Intl ]", IniLine::Section, "Intl", "", false },
        { "[Open", IniLine::Section, "Open", "", false },
        { "[A]trailing", IniLine::Section, "A", "", false },
        { " Key = a = b ", IniLine::Entry, "Key", "a = b", true },
        { "Empty=", IniLine::Entry, "Empty", "", true },
        { "Bare", IniLine::Entry, "Bare", "", false },
        { " = nameless", IniLine::Comment, "", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("line \"") + c.line + "\"");
        const IniLine got = ParseIniLine(c.line);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.name, c.name);
        EXPECT_EQ(got.value, c.value);
        EXPECT_EQ(got.hasEquals, c.hasEquals);
    }
}

TEST(Text, DosCaseKeyFoldsTheLettersOfWindows1252)
{
    // Bytes that are not valid UTF-8 count as Windows-1252, so both spellings of MÜLL share a key.
    // Folding cannot just subtract 0x20: ÿ is 0xFF but its capital is 0x9F, while ÷ and × lie
    // exactly 0x20 apart and must stay different.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        { "readme.txt", "README.TXT", true },
        { "M\xC3\xBCLL.TXT", "M\xC3\x9CLL.TXT", true }, // ü Ü
        { "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true }, // é É
        { "\xC3\xA6\xC3\xB8\xC3\xA5", "\xC3\x86\xC3\x98\xC3\x85", true }, // æøå ÆØÅ
        { "\xC3\xA4\xC3\xB6", "\xC3\x84\xC3\x96", true }, // äö ÄÖ
        { "\xC5\xA1\xC5\xBE\xC5\x93", "\xC5\xA0\xC5\xBD\xC5\x92", true }, // šžœ ŠŽŒ
        { "\xC3\xBF", "\xC5\xB8", true }, // ÿ Ÿ
        { "M\xFCLL", "M\xC3\x9CLL", true }, // Windows-1252 bytes against UTF-8
        { "\x9A\x9E", "\xC5\xA0\xC5\xBD", true }, // š ž as Windows-1252 bytes
        { "\xC3\xB7", "\xC3\x97", false }, // ÷ and × are no letters
        { "stra\xC3\x9F"
          "e",
            "STRASSE", false }, // ß has no capital of its own
        { "\xC3\xBC", "u", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(DosCaseKey(c.a) == DosCaseKey(c.b), c.same);
    }
    EXPECT_EQ(DosCaseKey("M\xC3\xBCll.txt"), "M\xC3\x9CLL.TXT") << "the key is UTF-8 capitals";
}

} // namespace
