/*
 * Checks the text rules that decide where files are installed, using tables of inputs and expected
 * results. ExpandPath takes the destination from a run, so its test needs the fixture; the other
 * functions are called with just a text and use plain tests.
 */
#include "platform/text/text.h"
#include "setup/run/install_paths.h"
#include "tests/setup/setup_fixture.h"

namespace {

struct ExpandCase {
    const char* destination;
    const char* text;
    const char* expected;
};

TEST_F(SetupFixture, ExpandPathReplacesTheFirstOfEachPlaceholder)
{
    // A destination that already ends in a backslash does not get a second one. Both cases of a
    // letter share one replacement, so in "%W;%w" the second stays. An empty destination leaves
    // the text's own backslash in front.
    const ExpandCase cases[] = {
        { "C:\\", "%I\\TOOL.EXE", "C:\\TOOL.EXE" },
        { "C:\\APPS", "%I\\TOOL.EXE", "C:\\APPS\\TOOL.EXE" },
        { "C:\\APPS\\", "%i\\TOOL.EXE", "C:\\APPS\\TOOL.EXE" },
        { "C:\\APPS", "%w\\x.ini", "C:\\WINDOWS\\x.ini" },
        { "C:\\APPS", "%S\\LIB.DLL", "C:\\WINDOWS\\SYSTEM\\LIB.DLL" },
        { "C:\\APPS", "%I;%I %W;%w %s;%S", "C:\\APPS;%I C:\\WINDOWS;%w C:\\WINDOWS\\SYSTEM;%S" },
        { "C:\\APPS", "no placeholders %X", "no placeholders %X" },
        { "", "%I\\TOOL.EXE", "\\TOOL.EXE" },
    };
    for (const ExpandCase& c : cases) {
        run.Destination = c.destination;
        EXPECT_EQ(ExpandPath(run, c.text), c.expected) << c.destination << " | " << c.text;
    }
    // A long destination and a long text are cut at 255 characters.
    const std::string longDir = "C:\\" + std::string(125, 'D');
    // The folder has 3 + 125 = 128 characters and the separator makes 129, so 126 of the 200 x
    // remain after the cut.
    run.Destination = longDir;
    EXPECT_EQ(ExpandPath(run, "%I\\" + std::string(200, 'x')),
        Cut255(longDir + "\\" + std::string(200, 'x')));
}

TEST(DestinationText, CapitalsAndAtMost128Characters)
{
    EXPECT_EQ(DestinationText("c:\\apps\\tool"), "C:\\APPS\\TOOL");
    EXPECT_EQ(DestinationText("C:\\" + std::string(200, 'x')), "C:\\" + std::string(125, 'X'));
}

TEST(CopyNames, OnlyPlainNamesAndSubfolders)
{
    // What follows the last separator or colon is kept; ".." and a trailing separator leave no
    // name.
    struct {
        const char* name;
        const char* plain;
    } names[] = {
        { "README.TXT", "README.TXT" },
        { "A:README.TXT", "README.TXT" },
        { "..\\..\\WIN.INI", "WIN.INI" },
        { "C:\\WINDOWS\\WIN.INI", "WIN.INI" },
        { "SUB/FILE.DAT", "FILE.DAT" },
        { "..", "" },
        { "SUB\\", "" },
        { "", "" },
    };
    for (const auto& n : names)
        EXPECT_EQ(PlainFileName(n.name), n.plain) << n.name;

    struct {
        const char* subdir;
        bool ok;
    } subdirs[] = {
        { "", true },
        { "SAMPLES", true },
        { "SAMPLES\\DEEP", true },
        { "..", false },
        { "SAMPLES\\..\\..", false },
        { "\\WINDOWS", false },
        { "/etc", false },
        { "C:\\WINDOWS", false },
        { "C:WINDOWS", false },
    };
    // "C:WINDOWS" has no backslash after the colon but still names a drive, so it is refused too.
    for (const auto& s : subdirs)
        EXPECT_EQ(IsRelativeSubdir(s.subdir), s.ok) << s.subdir;
}
}
