/*
 * Tests the reading and writing of INI files through profile calls that keep an older platform's
 * rules, down to how a list is cut and which line ends are used. A test puts files on the
 * temporary C: drive of a TempDrives, calls by DOS name, then compares the answers or the bytes
 * left on disk. Rows given to RunSteps build on one another, so their order matters. Further tests
 * cover ProfileEditor, which gathers writes until Commit, ProfileSnapshot, which answers from one
 * read, the noticing of changed files, and TIniFile.
 */
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/profile/ini_file.h"
#include "platform/profile/profile.h"
#include "tests/support/temp_drives.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using std::nullopt;
using std::optional;
using std::string;
using namespace std::string_literals;

// A NUL list written readably in failure output.
string Show(const string& s)
{
    // A NUL turns into a visible backslash and 0, so a lost or extra terminator can be told from a
    // wrong name in a failure message.
    string out;
    for (const char c : s)
        out += c == '\0' ? string("\\0") : string(1, c);
    return out;
}

// Each line sets up one reading rule: repeated keys, quotes, blanks around names, a key without
// '=', a repeated section, an empty one, a bare LF and a last line without an end. The snapshot
// test uses this text too and counts seven keys in [Options], so an added key has to be counted
// there as well.
const char kReadIni[] = "; leading comment\r\n"
                        "[Options]\r\n"
                        "AppName = Velmora Works \r\n"
                        "appname=Second\r\n"
                        "Quoted=\"  spaced  \"\r\n"
                        "Half=\"open\r\n"
                        "Inner=a \"b\" c\r\n"
                        "Empty=\r\n"
                        " \tIndented =value\r\n"
                        "NoEquals\r\n"
                        "; Comment=not a key\r\n"
                        "\r\n"
                        "[options]\r\n"
                        "Later=second section of the same name\r\n"
                        "[ Spaced Section ]\r\n"
                        "k = v\r\n"
                        "[Empty Section]\r\n"
                        "[Tail]\n"
                        "Last=no line end";

// One read and its answer. Without a key the call lists the key names of the section; without a
// section too, it lists the section names.
struct ReadCase {
    optional<string> section;
    optional<string> key;
    string defaultValue;
    // Room for the answer including its closing NUL: 8 gives the seven characters "Velmora", and
    // both 1 and 0 give an empty answer. A list gives up two places, so 12 leaves ten characters
    // of names: "Options", its NUL and "op".
    std::size_t bufferSize;
    string expected;
};

TEST(Profile, GetPrivateProfileStringRules)
{
    TempDrives drives;
    drives.Write('C', "WINDOWS/READ.INI", kReadIni);
    const string s127(127, 'a');
    // The umlaut is two bytes in UTF-8 and sits at character 128, right where a 129-byte buffer
    // ends. This shows whether the limit counts characters or UTF-8 bytes.
    drives.Write('C', "WINDOWS/LONG.INI",
        "[Long]\r\nValue=" + string(200, 'x') + "\r\nUmlaut=" + s127 + "\xC3\xA4" + "b\r\n");

    // "NoEquals" differs from a missing key: asking for it gives an empty string rather than the
    // default, yet the key listing further down leaves it out. Both spellings of AppName are
    // listed, though a read by name finds just the first.
    const ReadCase cases[] = {
        { "Options", "AppName", "d", 129, "Velmora Works" },
        { "OPTIONS", "APPNAME", "d", 129, "Velmora Works" }, // first duplicate wins
        { "Options", "Quoted", "d", 129, "  spaced  " },
        { "Options", "Half", "d", 129, "\"open" },
        { "Options", "Inner", "d", 129, "a \"b\" c" },
        { "Options", "Empty", "d", 129, "" },
        { "Options", "indented", "d", 129, "value" },
        { "Options", "NoEquals", "d", 129, "" },
        { "Options", "; Comment", "d", 129, "d" },
        { "Options", "Missing", "fallback", 129, "fallback" },
        { "Options", "Later", "d", 129, "d" }, // only the first [Options] counts
        { "Nowhere", "AppName", "d", 129, "d" },
        { "Spaced Section", "K", "d", 129, "v" },
        { "Tail", "Last", "d", 129, "no line end" },
        { "Options", "AppName", "d", 8, "Velmora" },
        { "Options", "AppName", "d", 1, "" },
        { "Options", "AppName", "d", 0, "" },
        { "Options", "Missing", "long default", 5, "long" },
        // Key listing: each name with its NUL, then one more NUL.
        { "Options", nullopt, "", 12801,
            "AppName\0appname\0Quoted\0Half\0Inner\0Empty\0Indented\0\0"s },
        { "options", nullopt, "", 10, "AppName\0\0"s },
        { "Options", nullopt, "", 8, "AppNam\0\0"s },
        { "Options", nullopt, "", 2, "\0\0"s },
        { "Empty Section", nullopt, "", 100, "\0\0"s },
        { "Nowhere", nullopt, "", 100, "\0\0"s },
        // Section listing.
        { nullopt, nullopt, "", 1000,
            "Options\0options\0Spaced Section\0Empty Section\0Tail\0\0"s },
        { nullopt, nullopt, "", 12, "Options\0op\0\0"s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.section.value_or("(none)") + "] " + c.key.value_or("(none)")
            + " buffer " + std::to_string(c.bufferSize));
        // The file was written as READ.INI and is asked for in lower case, so every row also
        // depends on file names being matched without regard to case.
        const string got
            = GetPrivateProfileString(c.section, c.key, c.defaultValue, c.bufferSize, "read.ini");
        EXPECT_EQ(Show(got), Show(c.expected));
        // A snapshot of the file answers the same.
        if (c.section && c.key) {
            const ProfileSnapshot snapshot("read.ini");
            EXPECT_EQ(Show(snapshot.String(*c.section, *c.key, c.defaultValue, c.bufferSize)),
                Show(c.expected));
        }
    }
    // A full DOS path to a file that isn't there gives the default, the same as a missing key.
    EXPECT_EQ(
        GetPrivateProfileString("Options", "AppName", "d", 129, "C:\\WINDOWS\\NOFILE.INI"), "d");

    const string v = GetPrivateProfileString("Long", "Value", "", 129, "LONG.INI");
    EXPECT_EQ(v, string(128, 'x')) << "a 129-byte buffer holds 128 characters";
    // The answer is 128 characters but 129 bytes long, as the limit counts the umlaut once. With
    // one place less the whole umlaut goes, not half of its two bytes.
    EXPECT_EQ(GetPrivateProfileString("Long", "Umlaut", "", 129, "LONG.INI"), s127 + "\xC3\xA4");
    EXPECT_EQ(GetPrivateProfileString("Long", "Umlaut", "", 128, "LONG.INI"), s127);
}

// The old platform's answers to its profile calls, one row a call on a file's bytes.
enum class Call { String, Keys, Sections, Int };
// One call on a file of its own. Not every field counts for every call: Keys and Sections pass an
// empty default, Sections ignores the section and key, and Int ignores the buffer size but needs
// both section and key to be set.
struct OldPlatformCase {
    string file;
    Call call;
    optional<string> section;
    optional<string> key;
    string defaultValue;
    std::size_t bufferSize;
    string expected; // for Int: the number in decimal
};

// Turns each kind of call into a string, so that all rows can be compared in one way. The list
// calls put nullopt in place of the key, or of section and key, whatever the row holds.
string Answer(const OldPlatformCase& c, const string& name)
{
    switch (c.call) {
    case Call::String:
        return GetPrivateProfileString(c.section, c.key, c.defaultValue, c.bufferSize, name);
    case Call::Keys:
        return GetPrivateProfileString(c.section, nullopt, "", c.bufferSize, name);
    case Call::Sections:
        return GetPrivateProfileString(nullopt, nullopt, "", c.bufferSize, name);
    case Call::Int:
        // The default of -99 is no row's expected number, so text that reads as 0 can't be
        // mistaken for a key that was not found.
        return std::to_string(GetPrivateProfileInt(*c.section, *c.key, -99, name));
    }
    return {};
}

TEST(Profile, AnswersAsTheOldPlatform)
{
    TempDrives drives;
    std::vector<OldPlatformCase> cases;
    // The published sample, with each of the three line ends.
    for (const string nl : { "\r\n", "\n", "\r" }) {
        const string f = "[section1]" + nl + "name1=val1" + nl + "name2=\"val2\"" + nl + "name3"
            + nl + "name4=a" + nl + "[section2]" + nl;
        // Besides the line ends, these rows pin down some less obvious rules: "name3" has no '='
        // and is not listed, an empty key or section name finds nothing, and a default loses its
        // trailing blanks. With 16 bytes the key list keeps 14 characters: two names of six with
        // their NULs, then "na".
        const std::vector<OldPlatformCase> rows = {
            { f, Call::Keys, "section1", {}, "", 100, "name1\0name2\0name4\0\0"s },
            { f, Call::Keys, "section1", {}, "", 16, "name1\0name2\0na\0\0"s },
            { f, Call::Sections, {}, {}, "", 100, "section1\0section2\0\0"s },
            { f, Call::Sections, {}, {}, "", 16, "section1\0secti\0\0"s },
            { f, Call::String, "section1", "name1", "default", 100, "val1" },
            { f, Call::String, "section1", "NaMe1", "default", 100, "val1" },
            { f, Call::String, "section1", "name2", "default", 100, "val2" },
            { f, Call::String, "section1", "name4", "default", 100, "a" },
            { f, Call::String, "section1", "name1", "default", 4, "val" },
            { f, Call::String, "section1", "name4", "default", 1, "" },
            { f, Call::String, "section1", "notakey", "default", 100, "default" },
            { f, Call::String, "section1", "", "default  ", 100, "default" },
            { f, Call::String, "", "name1", "one two  ", 100, "one two" },
            { f, Call::String, "", "name1", "one two", 100, "one two" },
            { f, Call::String, "notasection", "name1", "default", 100, "default" },
            { f, Call::String, "section2", "DoesntExist", "", 100, "" },
        };
        cases.insert(cases.end(), rows.begin(), rows.end());
    }
    // One pair of matching quotes, single or double, is taken off and the blanks inside it stay.
    // Quotes of two kinds, or a lone one, are part of the value.
    const string quotes = "[q]\r\nsq=' lead'\r\ndq=\" lead\"\r\nmixed='a\"\r\none='\r\n";
    const string ends = "[s]\r\nname1=val1\r\nname2=\r\nname3\r\nname4=val4\r\n";
    // The third Ctrl-Z row has a complete section [b] behind the mark, and it must not be listed:
    // the text ends at the mark even in the middle of a line.
    const std::vector<OldPlatformCase> more = {
        { quotes, Call::String, "q", "sq", "d", 100, " lead" },
        { quotes, Call::String, "q", "dq", "d", 100, " lead" },
        { quotes, Call::String, "q", "mixed", "d", 100, "'a\"" },
        { quotes, Call::String, "q", "one", "d", 100, "'" },
        // Old editors end a file with a NUL or a Ctrl-Z: the end of the text, not a key.
        { ends + '\0', Call::Keys, "s", {}, "", 100, "name1\0name2\0name4\0\0"s },
        { ends + "\x1A", Call::Keys, "s", {}, "", 100, "name1\0name2\0name4\0\0"s },
        { "[a]\r\nk=1\x1A[b]\r\nj=2\r\n", Call::Sections, {}, {}, "", 100, "a\0\0"s },
        { "[a]\rk=v\r[b]\rj=w\r", Call::String, "b", "j", "", 100, "w" },
    };
    cases.insert(cases.end(), more.begin(), more.end());
    // Numbers wrap at 32 bits: 4294967297 is 2^32 + 1 and reads as 1, while 2147483648 becomes the
    // lowest int. Digits count up to the first other character, so "42A..." is 42, and text that
    // starts with a letter is 0. The lowest int is written as a subtraction because 2147483648
    // itself does not fit an int.
    for (const auto& [text, expected] :
        std::vector<std::pair<string, int>> { { "-1", -1 }, { "1", 1 }, { "+1", 1 },
            { "4294967296", 0 }, { "4294967297", 1 }, { "-4294967297", -1 }, { "42A94967297", 42 },
            { "B4294967297", 0 }, { "2147483648", -2147483647 - 1 } })
        cases.push_back({ "[Test]\r\nProfileInt=" + text + "\r\n", Call::Int, "Test", "ProfileInt",
            "", 0, std::to_string(expected) });

    int n = 0;
    for (const auto& c : cases) {
        // A new file name for each case keeps one row's contents from having any part in the
        // answer of the next.
        const string name = "OLD" + std::to_string(++n) + ".INI";
        drives.Write('C', "WINDOWS/" + name, c.file);
        SCOPED_TRACE(Show(c.file) + " [" + c.section.value_or("(none)") + "] "
            + c.key.value_or("(none)") + " buffer " + std::to_string(c.bufferSize));
        EXPECT_EQ(Show(Answer(c, name)), Show(c.expected));
    }
}

// Checks a key list at the edge of a 12801-byte buffer: first one far too long, then one that fits
// to the byte, then the same with one byte less.
TEST(Profile, KeyListingOfTheSetupListBuffer)
{
    TempDrives drives;
    string ini = "[Files]\r\n";
    std::vector<string> keys;
    for (int i = 0; i < 2000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "FILE%04d.DAT", i); // 12 characters
        keys.push_back(name);
        ini += string(name) + "=x\r\n";
    }
    drives.Write('C', "WINDOWS/BIG.INI", ini);
    const string list = GetPrivateProfileString("Files", nullopt, "", 12801, "BIG.INI");
    // The buffer is used to the last byte. Of its 12801 bytes, 12799 hold names: 984 whole ones
    // take 984 * 13 = 12792, and the 7 left over hold "FILE098", the start of FILE0984.DAT.
    ASSERT_EQ(list.size(), 12801u);
    EXPECT_EQ(list.substr(list.size() - 2), "\0\0"s) << "a cut list ends with two NULs";
    const auto names = SplitNulList(list);
    ASSERT_EQ(names.size(), 985u); // 984 whole names of 13 bytes, then a cut one
    for (std::size_t i = 0; i < 984; ++i)
        ASSERT_EQ(names[i], keys[i]);
    EXPECT_EQ(names[984], "FILE098");

    // Exactly 12801 bytes with its NULs still fits whole.
    string exact = "[Files]\r\n";
    for (int i = 0; i < 984; ++i)
        exact += keys[static_cast<std::size_t>(i)] + "=x\r\n";
    // 984 names of 13 bytes make 12792, "LASTKEY" with its NUL adds 8, and the closing NUL brings
    // it to 12801. One byte less in the buffer leaves room for 6 characters of the last name,
    // hence "LASTKE" below.
    exact += "LASTKEY=x\r\n";
    drives.Write('C', "WINDOWS/EXACT.INI", exact);
    const string whole = GetPrivateProfileString("Files", nullopt, "", 12801, "EXACT.INI");
    EXPECT_EQ(whole.size(), 12801u);
    const auto all = SplitNulList(whole);
    ASSERT_EQ(all.size(), 985u);
    EXPECT_EQ(all.back(), "LASTKEY");
    EXPECT_EQ(
        SplitNulList(GetPrivateProfileString("Files", nullopt, "", 12800, "EXACT.INI")).back(),
        "LASTKE");
}

// One write and the whole file it must leave. A missing value deletes the key, and a missing key
// and value together delete the section.
struct WriteStep {
    optional<string> section;
    optional<string> key;
    optional<string> value;
    string expected; // whole file afterwards
};

// Applies the steps in turn to one file and compares all its bytes after each. The steps share the
// file, so a step's expected text must include what the earlier ones did, and one failed step
// usually makes the later ones fail too. Every write has to report success; refused writes are
// tested elsewhere.
void RunSteps(TempDrives& drives, const string& file, const string& initial,
    const std::vector<WriteStep>& steps)
{
    const fs::path host = drives.Host('C') / "WINDOWS" / file;
    // With an empty initial text no file is made at all, so the first step also has to create it.
    if (!initial.empty())
        drives.Write('C', "WINDOWS/" + file, initial);
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++n) + ": [" + step.section.value_or("(none)") + "] "
            + step.key.value_or("(none)") + "=" + step.value.value_or("(none)"));
        EXPECT_TRUE(WritePrivateProfileString(step.section, step.key, step.value, file));
        EXPECT_EQ(drives.Read(host), step.expected);
    }
}

// A write after the end of the text or into a file of lone CRs lands where a reader finds it.
TEST(Profile, WritesKeepTheEndOfTheTextAndTheLineEnds)
{
    TempDrives drives;
    const string ends = "[s]\r\nname1=val1\r\nname2=\r\nname3\r\nname4=val4\r\n";
    // The closing NUL moves along behind each new line. A key added after it would be lost to
    // readers, who stop at the mark.
    RunSteps(drives, "NUL.INI", ends + '\0',
        { { "s", "name5", "val5", ends + "name5=val5\r\n" + '\0' },
            { "t", "k", "v", ends + "name5=val5\r\n\r\n[t]\r\nk=v\r\n" + '\0' } });
    EXPECT_EQ(Show(GetPrivateProfileString("s", nullopt, "", 100, "NUL.INI")),
        Show("name1\0name2\0name4\0name5\0\0"s));
    EXPECT_EQ(GetPrivateProfileString("t", "k", "", 100, "NUL.INI"), "v");
    RunSteps(
        drives, "EOF.INI", "[s]\r\nk=1\x1A", { { "s", "j", "2", "[s]\r\nk=1\r\nj=2\r\n\x1A" } });
    // New lines end in a lone CR like the rest of the file. The first step puts its key before the
    // blank line that parts the two sections, and the second replaces a last line without giving
    // it the line end it lacked. The third must add that end before it can start a new section.
    RunSteps(drives, "CR.INI", "[a]\rk=v\r\r[b]\rj=w",
        { { "a", "n", "1", "[a]\rk=v\rn=1\r\r[b]\rj=w" },
            { "b", "j", "x", "[a]\rk=v\rn=1\r\r[b]\rj=x" },
            { "c", "m", "2", "[a]\rk=v\rn=1\r\r[b]\rj=x\r\r[c]\rm=2\r" } });
}

// One file taken from nothing through adding, replacing and deleting. Names match without regard
// to case and keep their first spelling, and a new section is set off by a blank line. Values lose
// outer blanks and stop at a line break. Deleting a section takes its blank line with it, and
// deleting one that isn't there succeeds without changing anything.
TEST(Profile, WriteCreatesFileSectionAndKey)
{
    TempDrives drives;
    RunSteps(drives, "NEW.INI", "",
        {
            { "New", "Key", "Value", "[New]\r\nKey=Value\r\n" },
            { "Two", "A", "1", "[New]\r\nKey=Value\r\n\r\n[Two]\r\nA=1\r\n" },
            { "new", "K2", " v2 ", "[New]\r\nKey=Value\r\nK2=v2\r\n\r\n[Two]\r\nA=1\r\n" },
            { "NEW", "KEY", "Other", "[New]\r\nKey=Other\r\nK2=v2\r\n\r\n[Two]\r\nA=1\r\n" },
            { "Two", "B", "two\r\nlines",
                "[New]\r\nKey=Other\r\nK2=v2\r\n\r\n[Two]\r\nA=1\r\nB=two\r\n" },
            { "New", "k2", nullopt, "[New]\r\nKey=Other\r\n\r\n[Two]\r\nA=1\r\nB=two\r\n" },
            { "New", nullopt, nullopt, "[Two]\r\nA=1\r\nB=two\r\n" },
            { "Gone", nullopt, nullopt, "[Two]\r\nA=1\r\nB=two\r\n" },
        });
}

TEST(Profile, WriteKeepsEveryOtherLineAndLineEnds)
{
    TempDrives drives;
    // The indent, the bare LF ends, the double blank line and the missing last line end are all
    // there to be kept. "; trailing" belongs to the value, since a comment needs a line of its
    // own, so it goes when sLanguage is replaced.
    const string initial = "; made by hand\n"
                           "[Intl]\n"
                           "  sLanguage = enu   ; trailing\n"
                           "iCountry=1\n"
                           "\n"
                           "\n"
                           "[Other]\n"
                           "x=1";
    // Adding y after "x=1" first has to end that line. Writing the same y again must leave the
    // file byte for byte as it was.
    RunSteps(drives, "LF.INI", initial,
        {
            { "intl", "SLANGUAGE", "deu",
                "; made by hand\n[Intl]\n  sLanguage=deu\niCountry=1\n\n\n[Other]\nx=1" },
            { "Intl", "sCountry", "Germany",
                "; made by hand\n[Intl]\n  "
                "sLanguage=deu\niCountry=1\nsCountry=Germany\n\n\n[Other]\nx=1" },
            { "Other", "y", "2",
                "; made by hand\n[Intl]\n  "
                "sLanguage=deu\niCountry=1\nsCountry=Germany\n\n\n[Other]\nx=1\ny=2\n" },
            { "Other", "y", "2",
                "; made by hand\n[Intl]\n  "
                "sLanguage=deu\niCountry=1\nsCountry=Germany\n\n\n[Other]\nx=1\ny=2\n" },
        });
}

// Follows two files through a write: one of single-byte characters, whose new accented letter must
// be stored as one byte, and one marked as UTF-8, whose mark must stay in front.
TEST(Profile, WriteKeepsTheFileEncoding)
{
    TempDrives drives;
    // Windows-1252: ø and é are single bytes and stay so.
    RunSteps(drives, "CP.INI",
        "[City]\r\nName=K\xF8"
        "benhavn\r\n",
        {
            { "City", "Cafe", "Caf\xC3\xA9",
                "[City]\r\nName=K\xF8"
                "benhavn\r\nCafe=Caf\xE9\r\n" },
        });
    // Callers get UTF-8 whatever the file holds: the single byte F8 comes back as C3 B8. The
    // literals are split because a 'b' right after the escape would be read as another hex digit.
    EXPECT_EQ(GetPrivateProfileString("City", "Name", "", 129, "CP.INI"),
        "K\xC3\xB8"
        "benhavn");
    // UTF-8 with a BOM keeps it.
    RunSteps(drives, "U8.INI", "\xEF\xBB\xBF[A]\r\nb=\xC3\xA4\r\n",
        {
            { "A", "c", "\xE2\x82\xAC", "\xEF\xBB\xBF[A]\r\nb=\xC3\xA4\r\nc=\xE2\x82\xAC\r\n" },
        });
}

// UTF-16LE text of an ASCII string, as the bytes of the file.
string Utf16(const string& ascii)
{
    // Each character is followed by a zero high byte, which is right for ASCII alone. Other
    // characters have to be added to the result as raw byte pairs, low byte first, as with AC 20
    // for the euro sign.
    string out;
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// A single write to a given file. When `written` is false the call must fail and `expected` equals
// `initial`; when it is true the value must also read back unchanged.
struct EncodingCase {
    const char* what;
    string initial;
    string section, key, value;
    bool written;
    string expected; // whole file afterwards
};

// A file keeps its encoding and every line it did not change, byte for byte; a value the file's
// encoding cannot hold is refused rather than written in another encoding or replaced.
TEST(Profile, WritesKeepEncodingAndUntouchedBytes)
{
    const string bom16 = "\xFF\xFE";
    // The first row has the byte 81, which Windows-1252 gives no character, to show that an
    // untouched line isn't passed through a conversion. In the row with an odd last byte, that
    // half unit becomes the replacement character FD FF, which makes the length even again so that
    // the line added after it can be read.
    const EncodingCase cases[] = {
        { "cp1252: a new value with a character of the code page", "[A]\r\nb=\xE9\x81\r\n", "A",
            "c", "\xC3\xA8", true, "[A]\r\nb=\xE9\x81\r\nc=\xE8\r\n" },
        { "cp1252: a character the code page cannot hold is refused", "[A]\r\nb=\xE9\r\n", "A", "c",
            "\xE4\xB8\xAD", false, "[A]\r\nb=\xE9\r\n" },
        { "cp1252: in a key too", "[A]\r\nb=\xE9\r\n", "A", "\xE4\xB8\xAD", "1", false,
            "[A]\r\nb=\xE9\r\n" },
        { "UTF-16LE: the existing key is found and replaced",
            bom16 + Utf16("[A]\r\nb=1\r\nc=2\r\n"), "a", "B", "9", true,
            bom16 + Utf16("[A]\r\nb=9\r\nc=2\r\n") },
        { "UTF-16LE: a new key and section are UTF-16LE", bom16 + Utf16("[A]\r\nb=1"), "N", "k",
            "\xE2\x82\xAC", true,
            bom16 + Utf16("[A]\r\nb=1\r\n\r\n[N]\r\nk=") + "\xAC\x20" + Utf16("\r\n") },
        { "UTF-16LE: a lone surrogate in another line stays",
            bom16 + Utf16("[A]\r\nx=") + "\x00\xD8" + Utf16("\r\nb=1\r\n"), "A", "b", "2", true,
            bom16 + Utf16("[A]\r\nx=") + "\x00\xD8" + Utf16("\r\nb=2\r\n") },
        { "UTF-16LE: an odd last byte does not put later lines out of step",
            bom16 + Utf16("[A]\r\nb=1") + "x", "A", "c", "2", true,
            bom16 + Utf16("[A]\r\nb=1") + "\xFD\xFF" + Utf16("\r\nc=2\r\n") },
        { "UTF-8 with a BOM: a character of any script", "\xEF\xBB\xBF[A]\nb=1\n", "A", "c",
            "\xE4\xB8\xAD", true, "\xEF\xBB\xBF[A]\nb=1\nc=\xE4\xB8\xAD\n" },
        { "plain ASCII reads as UTF-8", "[A]\r\n", "A", "c", "\xE4\xB8\xAD", true,
            "[A]\r\nc=\xE4\xB8\xAD\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh drives for each row, as all rows use the same file name.
        TempDrives drives;
        const fs::path host = drives.Write('C', "WINDOWS/ENC.INI", c.initial);
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, "ENC.INI"), c.written);
        EXPECT_EQ(drives.Read(host), c.expected);
        // The right bytes alone don't show that the encoding is still recognised, so the value is
        // also read back through the normal call. A refused value has nothing to read.
        if (c.written) {
            EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "-", 129, "ENC.INI"), c.value);
        }
    }
}

TEST(Profile, Utf16FilesRead)
{
    TempDrives drives;
    // The last value is put together by hand, because Utf16 can't make a euro sign. The s suffix
    // is needed: without it the text would stop at its first NUL.
    drives.Write('C', "WINDOWS/U16.INI",
        "\xFF\xFE" + Utf16("[Intl]\r\nsLanguage=deu\r\n[Two]\r\n") + "k\0=\0\xAC\x20"s);
    EXPECT_EQ(GetPrivateProfileString("intl", "SLANGUAGE", "", 129, "U16.INI"), "deu");
    EXPECT_EQ(GetPrivateProfileString("Two", "k", "", 129, "U16.INI"), "\xE2\x82\xAC");
    EXPECT_EQ(GetProfileSectionNames("U16.INI"), (std::vector<string> { "Intl", "Two" }));
}

struct NameCase {
    const char* section;
    const char* key;
    const char* value;
    const char* expected; // file afterwards; nullptr: refused and nothing written
};

// A name is refused when it would not read back as itself; a value ends at its first control
// character, so nothing a disk gives can add or forge a line.
TEST(Profile, NamesThatWouldNotReadBackAreRefused)
{
    // Brackets and semicolons matter by position. "[Other]" as a key would read as a section line
    // and ";x" as a comment, but "k[1]" and "k;" are fine, and a section name may hold '[' inside
    // though not ']'. Names with control characters are refused, whereas a value is cut at the
    // first one, with tab as the exception.
    const NameCase cases[] = {
        { "S", "[Other]", "1", nullptr },
        { "S", " ;comment", "1", nullptr },
        { "S", ";x", "1", nullptr },
        { "S", "a=b", "1", nullptr },
        { "S", "  ", "1", nullptr },
        { "a]b", "k", "1", nullptr },
        { "[a]", "k", "1", nullptr },
        { "  ", "k", "1", nullptr },
        { "S", "k\r\n[Evil]", "1", nullptr },
        { "S\nX", "k", "1", nullptr },
        { "S", "k\x01", "1", nullptr },
        { "S", "k[1]", "1", "[S]\r\nk[1]=1\r\n" },
        { "a[b", "k;", "1", "[a[b]\r\nk;=1\r\n" },
        { "S", "k", "two\r\nlines", "[S]\r\nk=two\r\n" },
        { "S", "k", "ab\x1b[2Jcd", "[S]\r\nk=ab\r\n" },
        { "S", "k", "tab\there ", "[S]\r\nk=tab\there\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(string("[") + c.section + "] " + c.key + "=" + c.value);
        TempDrives drives;
        const fs::path host = drives.Host('C') / "WINDOWS" / "NAMES.INI";
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, "NAMES.INI"),
            c.expected != nullptr);
        // A refusal must not leave an empty file behind either, which is why each row starts on
        // new drives without the file.
        EXPECT_EQ(fs::exists(host), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(drives.Read(host), c.expected);
        }
    }
}

// A write to a file that is a link goes to the file it leads to, in that file's folder, and the
// link stays.
TEST(Profile, WritesGoThroughLinks)
{
    TempDrives drives;
    const fs::path dotfiles = drives.Base() / "dotfiles";
    fs::create_directories(dotfiles / "win");
    const fs::path real = dotfiles / "win" / "app.ini";
    std::ofstream(real, std::ios::binary) << "[S]\r\nold=1\r\n";
    const fs::path windows = drives.Host('C') / "WINDOWS";
    // Three kinds of link: a direct one, a relative one that leads to another link, and one whose
    // target doesn't exist yet. The last must have its target created by the write.
    fs::create_symlink(real, windows / "APP.INI");
    fs::create_symlink("APP.INI", windows / "CHAIN.INI"); // relative, to the link above
    fs::create_symlink(dotfiles / "win" / "new.ini", windows / "NEW.INI"); // dangling

    // The first two rows share one real file, so the second finds the k of the first and replaces
    // it. Their order can't be changed without changing the expected texts.
    const struct {
        const char* name;
        fs::path target;
        string expected;
    } cases[] = {
        { "APP.INI", real, "[S]\r\nold=1\r\nk=1\r\n" },
        { "CHAIN.INI", real, "[S]\r\nold=1\r\nk=2\r\n" },
        { "NEW.INI", dotfiles / "win" / "new.ini", "[S]\r\nk=3\r\n" },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked before the write, so for NEW.INI the target is still missing. weakly_canonical is
        // used because it accepts paths whose last part doesn't exist.
        ASSERT_EQ(ProfileRealFile(c.name), fs::weakly_canonical(c.target));
        ASSERT_TRUE(WritePrivateProfileString("S", "k", std::to_string(++n), c.name));
        EXPECT_EQ(drives.Read(c.target), c.expected);
        EXPECT_TRUE(fs::is_symlink(windows / c.name));
        EXPECT_EQ(GetPrivateProfileString("S", "k", "", 129, c.name), std::to_string(n));
    }
    // The two are app.ini and new.ini. A third entry would be something the writes left behind in
    // the folder the links lead to.
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles / "win"), fs::directory_iterator {}), 2)
        << "no temporary file left beside the real file";
    EXPECT_EQ(ProfileRealFile("PLAIN.INI"), fs::weakly_canonical(windows / "PLAIN.INI"));
}

// Many writes to one file in one read and one write, each reporting what it found, as the
// install journal records it before the change.
TEST(ProfileEditor, AppliesWritesInOrderAndReportsWhatEachFound)
{
    TempDrives drives;
    const fs::path host
        = drives.Write('C', "WINDOWS/BATCH.INI", "[Intl]\r\n  sLanguage = enu \r\n");
    ProfileEditor editor("BATCH.INI", 127);
    ASSERT_TRUE(editor.Readable());
    EXPECT_TRUE(editor.HadFile());
    // Each step sees the ones before it although nothing is on disk yet: the second finds "deu" as
    // the previous value, and "Trail" finds the section that "Lead" created. The names reported
    // are trimmed and in the file's own spelling. For the refused key the result says hadSection
    // is false, even though [Padded] is there by then.
    const struct {
        const char* section;
        const char* key;
        optional<string> value;
        ProfileWriteResult expected;
    } steps[] = {
        { " intl ", " SLANGUAGE ", " deu ",
            { true, "", "Intl", "sLanguage", "deu", true, true, "enu" } },
        { "Intl", "sLanguage", "dan", { true, "", "Intl", "sLanguage", "dan", true, true, "deu" } },
        { " Padded ", " Lead", "1", { true, "", "Padded", "Lead", "1", false, false, "" } },
        { "padded", "Trail ", "2", { true, "", "Padded", "Trail", "2", true, false, "" } },
        { "Padded", "Lead", nullopt, { true, "", "Padded", "Lead", "", true, true, "1" } },
        { "Padded", ";x", "3",
            { false, "a key starting with ';'", "Padded", ";x", "3", false, false, "" } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(string("[") + step.section + "] " + step.key);
        const ProfileWriteResult r = editor.Write(step.section, step.key, step.value);
        EXPECT_EQ(r.ok, step.expected.ok);
        EXPECT_EQ(r.reason, step.expected.reason);
        EXPECT_EQ(r.section, step.expected.section);
        EXPECT_EQ(r.key, step.expected.key);
        EXPECT_EQ(r.value, step.expected.value);
        EXPECT_EQ(r.hadSection, step.expected.hadSection);
        EXPECT_EQ(r.hadKey, step.expected.hadKey);
        EXPECT_EQ(r.previous, step.expected.previous);
    }
    EXPECT_EQ(drives.Read(host), "[Intl]\r\n  sLanguage = enu \r\n") << "nothing before Commit";
    // All accepted steps reach the disk here in one go. "Lead" was added and deleted again before
    // this point, so it leaves no trace, and the refused ";x" doesn't stop the others.
    ASSERT_TRUE(editor.Commit());
    EXPECT_EQ(drives.Read(host), "[Intl]\r\n  sLanguage=dan\r\n\r\n[Padded]\r\nTrail=2\r\n");

    // The component's 127-character cut, then the trim.
    ProfileEditor cut("BATCH.INI", 127);
    // The cut to 127 characters leaves 126 letters and the blank after them, and the trim removes
    // that blank. The other order would leave the blank at the end of the name.
    const ProfileWriteResult r = cut.Write("Intl", string(126, 'k') + " xyz", "v");
    EXPECT_EQ(r.key, string(126, 'k'));
}

TEST(ProfileEditor, ThousandsOfEntriesInOneFile)
{
    TempDrives drives;
    const fs::path host = drives.Write('C', "WINDOWS/BIG.INI", "; kept\r\n[S0]\r\nk0=old\r\n");
    ProfileEditor editor("BIG.INI");
    // 1000 is a multiple of 4, so a given key number falls in the same section on each pass: k50
    // is written to S2 at 50, 1050, 2050, 3050 and 4050. The thousand keys thus spread as 250 to a
    // section.
    for (int i = 0; i < 4080; ++i) {
        const string section = "S" + std::to_string(i % 4);
        const ProfileWriteResult r
            = editor.Write(section, "k" + std::to_string(i % 1000), std::to_string(i));
        ASSERT_TRUE(r.ok) << i;
        // The first write meets the key that was already in the file; the value found there must
        // be reported even though so many follow.
        if (i == 0) {
            EXPECT_EQ(r.previous, "old");
        }
    }
    ASSERT_TRUE(editor.Commit());
    const string text = drives.Read(host);
    EXPECT_TRUE(text.starts_with("; kept\r\n[S0]\r\nk0="));
    // A later entry for the same key wins; every other key is there once.
    EXPECT_EQ(GetPrivateProfileString("S0", "k0", "", 129, "BIG.INI"), "4000");
    EXPECT_EQ(GetPrivateProfileString("S2", "k50", "", 129, "BIG.INI"), "4050");
    EXPECT_EQ(GetProfileKeyNames("S1", "BIG.INI").size(), 250u);
}

TEST(ProfileEditor, UnreadableOrUnwritableFilesAreLeftAsTheyWere)
{
    TempDrives drives;
    // 17 MiB of semicolons would be one harmless comment, so it is the size alone that makes the
    // file unreadable. An editor on such a file refuses each write, since committing would replace
    // text it hasn't seen.
    const fs::path huge = drives.Write('C', "WINDOWS/HUGE.INI", string(17u << 20, ';'));
    ProfileEditor unreadable("HUGE.INI");
    EXPECT_FALSE(unreadable.Readable());
    EXPECT_FALSE(unreadable.Write("S", "K", "V").ok);
    EXPECT_EQ(fs::file_size(huge), 17u << 20);

    const fs::path ro = drives.Write('C', "WINDOWS/RO.INI", "[S]\r\nK=1\r\n");
    fs::permissions(ro, fs::perms::owner_read | fs::perms::group_read);
    ProfileEditor editor("RO.INI");
    // The write itself succeeds, as it changes only what the editor holds. The missing write
    // permission shows at Commit, so a caller that checks just Write would miss the failure.
    EXPECT_TRUE(editor.Write("S", "K", "2").ok);
    EXPECT_FALSE(editor.Commit());
    EXPECT_EQ(drives.Read(ro), "[S]\r\nK=1\r\n");
}

// Listing every key of a long section: no buffer, no name cut in two.
TEST(Profile, KeyNamesListEveryKeyWhole)
{
    TempDrives drives;
    string ini = "[FileList]\r\n";
    // Five-digit numbers make every name six characters, so entry 1163 is F11163. With NULs the
    // names come to 14000 bytes, and the long one adds 301, more than the 12801-byte buffer used
    // above could hold.
    for (int i = 0; i < 2000; ++i)
        ini += "F" + std::to_string(10000 + i) + "=x\r\n";
    const string longName(300, 'n');
    ini += longName + "=y\r\n[Other]\r\nz=1\r\n";
    drives.Write('C', "WINDOWS/LIST.INI", ini);
    const auto keys = GetProfileKeyNames("filelist", "LIST.INI");
    ASSERT_EQ(keys.size(), 2001u);
    EXPECT_EQ(keys[1163], "F11163");
    EXPECT_EQ(keys.back(), longName);
    // A missing section gives an empty list instead of an error.
    EXPECT_TRUE(GetProfileKeyNames("Missing", "LIST.INI").empty());
    EXPECT_EQ(GetProfileSectionNames("LIST.INI"), (std::vector<string> { "FileList", "Other" }));
}

TEST(Profile, FileNamesAndFailures)
{
    TempDrives drives;
    const fs::path c = drives.Host('C');
    fs::create_directories(c / "App");
    // A bare name belongs to the Windows folder. Any drive or leading backslash turns that off, so
    // "C:x.ini" lands in the root of C:. The case of the name is kept as given.
    const struct {
        const char* name;
        const char* expected;
    } names[] = {
        { "app.ini", "C:\\WINDOWS\\app.ini" },
        { "C:\\App\\App.Ini", "C:\\App\\App.Ini" },
        { "\\App\\x.ini", "C:\\App\\x.ini" },
        { "C:x.ini", "C:\\x.ini" },
    };
    for (const auto& row : names) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProfilePath(row.name), row.expected);
    }
    // The folder was made as "App" and is found as "app", while the new file gets the spelling of
    // the call. The read below uses a third spelling.
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "V", "c:\\app\\app.ini"));
    EXPECT_EQ(drives.Read(c / "App" / "app.ini"), "[S]\r\nK=V\r\n");
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", 129, "C:\\APP\\APP.INI"), "V");

    // A missing folder is not created on the way; the write just fails.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", "C:\\NOFOLDER\\X.INI"));
    EXPECT_FALSE(WritePrivateProfileString(nullopt, "K", "V", "X.INI"));
    EXPECT_FALSE(WritePrivateProfileString("S", "A=B", "V", "X.INI"));
    // A full disk leaves the old file as it was.
    drives.FailWritesAfter('C', 4);
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "longer value", "C:\\APP\\APP.INI"));
    EXPECT_EQ(drives.Read(c / "App" / "app.ini"), "[S]\r\nK=V\r\n");
    // One entry means the old file alone: the failed write has removed whatever it had begun.
    EXPECT_EQ(std::distance(fs::directory_iterator(c / "App"), fs::directory_iterator {}), 1);
    // Takes the write limit off again, so the refusal that follows comes from the size of the file
    // and not from a full disk.
    drives.FailWritesAfter('C', std::nullopt);
    // A file that cannot be read (here: too big to be an INI file) is never replaced.
    const fs::path huge = drives.Write('C', "WINDOWS/HUGE.INI", string(17u << 20, ';'));
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", "HUGE.INI"));
    EXPECT_EQ(fs::file_size(huge), 17u << 20);
}

// Only ';' starts a comment, in profiles and in the drive map alike; a '#' line is a key, as
// the old profile reader read it, so WIN.INI reads as it did.
TEST(Profile, HashLinesAreKeys)
{
    TempDrives drives;
    drives.Write('C', "WINDOWS/WIN.INI",
        "[Intl]\r\n#sLanguage=deu\r\n;sCountry=Denmark\r\nsLanguage=dan\r\n");
    EXPECT_EQ(GetProfileString("Intl", "#sLanguage", "-"), "deu");
    EXPECT_EQ(GetProfileString("Intl", "sLanguage", "-"), "dan");
    // The line is a comment, so asking for its text as a key name gives the default.
    EXPECT_EQ(GetProfileString("Intl", ";sCountry", "-"), "-");
    EXPECT_EQ(Show(GetPrivateProfileString("Intl", nullopt, "", 100, "WIN.INI")),
        Show("#sLanguage\0sLanguage\0\0"s));

    // In the drive map such a line names no drive letter, so it maps nothing.
    fs::create_directories(drives.Base() / "d");
    // The folder d exists, so D: can't be unmapped merely because its target is missing. It has to
    // be the '#' that keeps the line from naming a drive.
    drives.WriteRawMap("[Drives]\n#D=" + (drives.Base() / "d").string() + "\n;E=/x\n");
    EXPECT_FALSE(DosNamespace::Instance().IsMapped('D'));
    EXPECT_FALSE(DosNamespace::Instance().IsMapped('E'));
}

// A file that is there but cannot be read reads as the old calls answered it (defaults), and
// a caller can tell it from a missing or empty one.
TEST(Profile, UnreadableFileIsToldFromAnEmptyOne)
{
    TempDrives drives;
    // The section and key come first in the file, so a reader that stopped at the size limit and
    // used what it had would answer "V". The expected default shows that nothing of such a file is
    // used.
    drives.Write('C', "WINDOWS/HUGE.INI", "[S]\r\nK=V\r\n" + string(17u << 20, ';'));
    drives.Write('C', "WINDOWS/EMPTY.INI", "");
    EXPECT_EQ(GetPrivateProfileString("S", "K", "d", 129, "HUGE.INI"), "d");
    EXPECT_EQ(Show(GetPrivateProfileString("S", nullopt, "", 100, "HUGE.INI")), Show("\0\0"s));
    try {
        CheckProfileReadable("HUGE.INI");
        ADD_FAILURE() << "no exception for a file over the cap";
    } catch (const EInOutError& e) {
        EXPECT_NE(string(e.what()).find("HUGE.INI"), string::npos) << e.what();
    }
    EXPECT_NO_THROW(CheckProfileReadable("EMPTY.INI"));
    EXPECT_NO_THROW(CheckProfileReadable("MISSING.INI"));
    // The same name with a small file must be readable at once; the earlier failure must not be
    // remembered.
    drives.Write('C', "WINDOWS/HUGE.INI", "[S]\r\nK=V\r\n");
    EXPECT_NO_THROW(CheckProfileReadable("HUGE.INI")) << "readable again once mended";
    EXPECT_EQ(GetPrivateProfileString("S", "K", "d", 129, "HUGE.INI"), "V");
}

// One read for many questions: a snapshot answers for the file as it was when read, however
// it changes afterwards, and tells an unreadable file from a missing one as the calls do.
TEST(ProfileSnapshot, AnswersForTheFileAsRead)
{
    TempDrives drives;
    drives.Write('C', "WINDOWS/LIST.INI", kReadIni);
    const ProfileSnapshot list("LIST.INI");
    EXPECT_EQ(list.KeyNames("options"), GetProfileKeyNames("Options", "LIST.INI"));
    // From here the file and the snapshot differ. The direct call must see the new text while the
    // snapshot goes on giving the old value and all seven keys.
    drives.Write('C', "WINDOWS/LIST.INI", "[Options]\r\nAppName=Changed\r\n");
    EXPECT_EQ(GetPrivateProfileString("Options", "AppName", "", 129, "LIST.INI"), "Changed");
    EXPECT_EQ(list.String("Options", "AppName", "", 129), "Velmora Works");
    EXPECT_EQ(list.KeyNames("Options").size(), 7u);
    EXPECT_EQ(list.KeyNames("Nowhere"), std::vector<string> {});
    EXPECT_NO_THROW(list.CheckReadable());

    drives.Write('C', "WINDOWS/HUGE.INI", "[S]\r\nK=V\r\n" + string(17u << 20, ';'));
    // Taking the snapshot of an unreadable file doesn't throw. The failure is kept until
    // CheckReadable is called, and questions asked before that get their defaults.
    const ProfileSnapshot huge("HUGE.INI");
    EXPECT_THROW(huge.CheckReadable(), EInOutError);
    EXPECT_EQ(huge.String("S", "K", "d", 129), "d");
    const ProfileSnapshot missing("MISSING.INI");
    EXPECT_NO_THROW(missing.CheckReadable());
    // The trailing blank of the default is dropped here too, as the direct calls do.
    EXPECT_EQ(missing.String("S", "K", "d ", 129), "d");
}

TEST(Profile, WinIniAndNumbers)
{
    TempDrives drives;
    // Calls without a file name work on WIN.INI in the Windows folder, as the check of that file
    // below shows.
    EXPECT_EQ(GetProfileString("Intl", "sLanguage", "enu"), "enu");
    ASSERT_TRUE(WriteProfileString("Intl", "sLanguage", "dan"));
    EXPECT_EQ(GetProfileString("intl", "SLANGUAGE", "enu"), "dan");
    EXPECT_EQ(drives.Read(drives.Host('C') / "WINDOWS" / "WIN.INI"), "[Intl]\r\nsLanguage=dan\r\n");

    drives.Write('C', "WINDOWS/NUM.INI", "[N]\r\na=42\r\nb=-7x\r\nc=abc\r\n");
    const struct {
        const char* key;
        // Text that isn't a number gives 0, and the default of 99 is kept for a key that isn't
        // there. "-7x" counts up to the x.
        int expected;
    } cases[] = { { "a", 42 }, { "b", -7 }, { "c", 0 }, { "missing", 99 } };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(GetPrivateProfileInt("N", row.key, 99, "NUM.INI"), row.expected);
    }
}

// Rewrites a file in place (same inode) and gives it the time `age` ago, so that it counts as
// old enough to keep parsed.
void Rewrite(const fs::path& host, const string& bytes, std::chrono::seconds age)
{
    // The stream is a temporary and closes at the end of this statement, before the time is set.
    // Were it still open, its later flush would give the file a new time.
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
    fs::last_write_time(host, fs::file_time_type::clock::now() - age);
}

TEST(Profile, ReadsSeeEveryChangeOfTheFile)
{
    using namespace std::chrono_literals;
    TempDrives drives;
    const fs::path host = drives.Write('C', "WINDOWS/CHANGE.INI", "");
    const auto value = [] { return GetPrivateProfileString("S", "K", "none", 129, "CHANGE.INI"); };
    // Each step takes away one clue that the file has changed: first the size differs, then just
    // the time, and in the last step neither does. "eight" and "night" are equally long and share
    // a recent time, so a reader may not trust size and time for a file written moments ago.
    const struct {
        const char* what;
        string bytes;
        optional<std::chrono::seconds> age; // none: the previous mtime put back exactly
    } steps[] = {
        { "first read", "[S]\r\nK=one\r\n", 3600s },
        { "longer", "[S]\r\nK=three\r\n", 3600s },
        { "same size, other mtime", "[S]\r\nK=seven\r\n", 3500s },
        { "written just now", "[S]\r\nK=eight\r\n", 0s },
        // A second write within the same timestamp tick: only the content differs.
        { "same size, same recent mtime", "[S]\r\nK=night\r\n", nullopt },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.age) {
            Rewrite(host, step.bytes, *step.age);
        } else {
            // The time is read before the write and put back after it, which makes the two
            // versions look alike from outside.
            const auto before = fs::last_write_time(host);
            std::ofstream(host, std::ios::binary | std::ios::trunc) << step.bytes;
            fs::last_write_time(host, before);
        }
        // Cuts the value out of the step's own text: 7 bytes stand before it and the line end
        // takes 2 after it, so the 12 bytes of the first step leave the 3 of "one".
        const string expected = step.bytes.substr(7, step.bytes.size() - 9);
        EXPECT_EQ(value(), expected);
        EXPECT_EQ(value(), expected) << "second read of the same state";
    }
    // A removed file must not go on answering from what was read earlier, and once it is back
    // under the same name it must be read anew.
    fs::remove(host);
    EXPECT_EQ(value(), "none") << "a removed file";
    Rewrite(host, "[S]\r\nK=back\r\n", 3600s);
    EXPECT_EQ(value(), "back");
}

TEST(Profile, WriteIsSeenByTheNextRead)
{
    using namespace std::chrono_literals;
    TempDrives drives;
    const fs::path host = drives.Write('C', "WINDOWS/W.INI", "");
    Rewrite(host, "[S]\r\nK=old\r\nL=1\r\n", 3600s);
    // This read comes before the writes on purpose: the file is old enough to be kept parsed, so
    // the following reads would show stale values if a write did not make itself known. The write
    // then names the file in lower case, which must reach the same entry.
    ASSERT_EQ(GetPrivateProfileString("S", "K", "", 129, "W.INI"), "old");
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "new", "w.ini"));
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", 129, "W.INI"), "new");
    ASSERT_TRUE(WritePrivateProfileString("S", "L", nullopt, "W.INI"));
    EXPECT_EQ(Show(GetPrivateProfileString("S", nullopt, "", 100, "W.INI")), Show("K\0\0"s));
    ASSERT_TRUE(WritePrivateProfileString("T", "M", "2", "W.INI"));
    EXPECT_EQ(Show(GetPrivateProfileString(nullopt, nullopt, "", 100, "W.INI")), Show("S\0T\0\0"s));
}

TEST(Profile, ManyFilesReadInTurnKeepTheirOwnValues)
{
    using namespace std::chrono_literals;
    TempDrives drives;
    // More files than are kept parsed, read round and round.
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i) {
        const string n = std::to_string(i);
        // The file is made first and then rewritten with an old time, so that it counts as one
        // that may be kept. Each holds its own number as the value, which shows at once if one
        // file's contents are given for another.
        Rewrite(drives.Write('C', "WINDOWS/F" + n + ".INI", ""), "[S]\r\nK=" + n + "\r\n", 3600s);
    }
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kFiles; ++i) {
            // Rounds 0 and 2 go through all forty files, while round 1 asks for the same five
            // eight times over. The last round then has to bring back files that went unread for a
            // while.
            const int f = round == 1 ? i % 5 : i; // round 1 reuses a few files often
            const string n = std::to_string(f);
            ASSERT_EQ(GetPrivateProfileString("S", "K", "", 129, "F" + n + ".INI"), n)
                << "round " << round << " read " << i;
        }
    }
}

TEST(IniFile, CreateReadWrite)
{
    TempDrives drives;
    TIniFile ini("VELMORA.INI");
    EXPECT_EQ(ini.FileName(), "VELMORA.INI");
    EXPECT_EQ(ini.ReadString("Main", "Dir", "none"), "none");
    ini.WriteString("Main", "Dir", "C:\\VELMORA");
    ini.WriteString("Main", "Long", string(300, 'z'));
    ini.WriteString("Main", "Flag", "1");
    // A second object with the name in lower case already sees the value, so a write goes to the
    // file at once and isn't held in the object.
    EXPECT_EQ(TIniFile("velmora.ini").ReadString("MAIN", "dir", "none"), "C:\\VELMORA");
    // ReadString gives at most 255 characters of the 300 written, without an error.
    EXPECT_EQ(ini.ReadString("Main", "Long", ""), string(255, 'z'));
    EXPECT_TRUE(ini.ReadBool("Main", "Flag", false));
    // A value that isn't a yes or no, here a path, reads as false. The next line shows the default
    // used for a missing key.
    EXPECT_FALSE(ini.ReadBool("Main", "Dir", false));
    EXPECT_TRUE(ini.ReadBool("Main", "Missing", true));
    EXPECT_EQ(drives.Read(drives.Host('C') / "WINDOWS" / "VELMORA.INI").substr(0, 24),
        "[Main]\r\nDir=C:\\VELMORA\r\n");
    // Creating the object for a file in a missing folder raises nothing. The failure comes with
    // the first write, as an exception here, where WritePrivateProfileString returns false.
    TIniFile bad("C:\\NOFOLDER\\X.INI");
    EXPECT_THROW(bad.WriteString("a", "b", "c"), EInOutError);
}

} // namespace
