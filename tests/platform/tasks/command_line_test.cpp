/*
 * Pins down how a command line is cut into words, which strings count as full DOS paths, and how a
 * host path is spelled for Wine. The splitting table covers blanks, quotes and runs of
 * backslashes; the first word follows a different backslash rule from the rest.
 */
#include "platform/tasks/command_line.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* line;
    std::vector<std::string> words;
};

TEST(CommandLine, SplitGivesTheWordsOfTheOldRules)
{
    // After the program word, backslashes are special only before a quote: each pair gives one
    // backslash, and an odd one left over makes the quote literal. Three and a quote thus give one
    // backslash and a quote. A doubled quote inside quotes gives one quote.
    const SplitCase cases[] = { SplitCase { "", {} }, SplitCase { " \t ", {} },
        SplitCase { "NOTEPAD.EXE", { "NOTEPAD.EXE" } },
        SplitCase { "  prog\ta  b ", { "prog", "a", "b" } },
        // Blanks and a ';' inside quotes belong to the word; nothing is a shell character.
        SplitCase { R"("C:\MY TOOLS\RUN ME.EXE" "a b;rm x" $HOME `id`)",
            { R"(C:\MY TOOLS\RUN ME.EXE)", "a b;rm x", "$HOME", "`id`" } },
        // The program word keeps a backslash before its closing quote.
        SplitCase { R"("C:\MY DIR\" x)", { R"(C:\MY DIR\)", "x" } },
        SplitCase { R"(p a\"b)", { "p", R"(a"b)" } },
        SplitCase { R"(p a\\"b c")", { "p", R"(a\b c)" } },
        SplitCase { R"(p a\\\"b)", { "p", R"(a\"b)" } },
        SplitCase { R"(p C:\DIR\FILE.TXT a\\b)", { "p", R"(C:\DIR\FILE.TXT)", R"(a\\b)" } },
        SplitCase { R"(p "a""b" "")", { "p", R"(a"b)", "" } },
        SplitCase { R"(p x"y z"w)", { "p", "xy zw" } },
        SplitCase { R"(p "unclosed arg)", { "p", "unclosed arg" } } };
    for (const SplitCase& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.words) << "line: " << c.line;
}

TEST(CommandLine, FullDosPaths)
{
    EXPECT_TRUE(IsFullDosPath(R"(C:\X)"));
    EXPECT_TRUE(IsFullDosPath("d:/x"));
    EXPECT_FALSE(IsFullDosPath("C:X"));
    EXPECT_FALSE(IsFullDosPath(R"(\X)"));
    EXPECT_FALSE(IsFullDosPath("1:\\X"));
}

TEST(CommandLine, WinePathIsTheHostPathOnZ)
{
    EXPECT_EQ(ToWinePath("/opt/a b/X.EXE"), R"(Z:\opt\a b\X.EXE)");
    EXPECT_EQ(ToWinePath("/opt/./c/../X.EXE"), R"(Z:\opt\X.EXE)");
}

} // namespace
