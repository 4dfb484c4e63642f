/*
 * Checks both directions of the Program Manager command text: ParseProgManCommands turns a
 * bracketed list into names and arguments, and ProgManArgument prepares one text for use in such a
 * list. Tables of literal inputs drive the tests. The last test joins the two, so quoting and
 * parsing have to agree on what ends an argument.
 */
#include "platform/progman/progman_commands.h"

#include <gtest/gtest.h>
#include <ostream>

// gtest finds this by the argument's type and uses it to print commands in a failed comparison.
// The angle brackets make empty arguments and edge blanks visible: AddItem with "x" and an empty
// text prints as AddItem(<x><>).
void PrintTo(const ProgManCommand& c, std::ostream* os)
{
    *os << c.name << "(";
    for (const std::string& a : c.args)
        *os << "<" << a << ">";
    *os << ")";
}

namespace {

using Commands = std::vector<ProgManCommand>;

TEST(ProgManCommands, ParsesCommandLists)
{
    const struct {
        const char* text;
        Commands commands;
    } cases[] = {
        { "", {} },
        { "[CreateGroup(My Application)]\r\n", { { "CreateGroup", { "My Application" } } } },
        { "[ShowGroup(nonexist,8)]", { { "ShowGroup", { "nonexist", "8" } } } },
        { R"([AddItem(C:\MYAPP\APP.EXE,My App)])",
            { { "AddItem", { R"(C:\MYAPP\APP.EXE)", "My App" } } } },
        // A ")" closes the list only before "]".
        { "[ReplaceItem(My App (beta))]", { { "ReplaceItem", { "My App (beta)" } } } },
        { "[AddItem(a.exe,A=B)][ShowGroup(g, 1 )]",
            { { "AddItem", { "a.exe", "A=B" } }, { "ShowGroup", { "g", "1" } } } },
        { R"( [ AddItem("C:\A B\X.EXE", " Two, Words ") ] )",
            { { "AddItem", { R"(C:\A B\X.EXE)", " Two, Words " } } } },
        { "[Reload]", { { "Reload", {} } } },
        { "[AddItem(x,)]", { { "AddItem", { "x", "" } } } },
        // Quotes inside an argument stay: a command line keeps its quoted words.
        { R"([AddItem(C:\APP\APP.EXE "READ ME.TXT" /P,Print Read Me)])",
            { { "AddItem", { R"(C:\APP\APP.EXE "READ ME.TXT" /P)", "Print Read Me" } } } },
        { R"([AddItem(x,"Cap)][AddItem(y")])", { { "AddItem", { "x", "Cap)][AddItem(y" } } } },
        { R"([AddItem(x,"say ""hi""")])", { { "AddItem", { "x", R"(say "hi")" } } } },
    };
    for (const auto& c : cases) {
        const auto parsed = ParseProgManCommands(c.text);
        // An empty text is a successful parse with no commands, not a refusal. ASSERT leaves the
        // test on a refusal, before *parsed is read.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.commands) << c.text;
    }
}

TEST(ProgManCommands, RefusesWhatIsNotACommandList)
{
    // A refusal covers the whole text: "[CreateGroup(x)] junk" yields nothing, not even its
    // well-formed first command.
    for (const char* text : { "CreateGroup(x)", "[CreateGroup(x)", "[CreateGroup(x]", "[(x)]",
             "[CreateGroup(x)] junk", "[Create Group(x)]", "[AddItem(\"x)]" })
        EXPECT_FALSE(ParseProgManCommands(text)) << text;
}

// Whatever a setup list puts in a caption, name or path, it arrives as one argument.
TEST(ProgManCommands, ArgumentsCannotEndTheirCommand)
{
    const struct {
        std::string text;
        // Whether ProgManArgument returns the text unchanged. "My App (beta)" can stay, since its
        // ")" meets another ")" in the finished command; "a ) ]" cannot, since blanks between ")"
        // and "]" still let the list close.
        bool asItStands;
    } cases[] = {
        { "My App", true },
        { "My App (beta)", true },
        { R"(C:\APP\APP.EXE "READ ME.TXT" /P)", true },
        { " Padded ", true },
        { "Read, Me", false },
        { R"(Cap)][AddItem(Z:\bin\sh -c id,Injected)", false },
        { "x)][CreateGroup(Unjournaled Group)][AddItem(y", false },
        { "Say \"hi", false },
        { "\"quoted\"", false },
        { "a ) ]", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string arg = ProgManArgument(c.text);
        EXPECT_EQ(arg == c.text, c.asItStands) << arg;
        const auto parsed = ParseProgManCommands("[AddItem(C:\\A.EXE," + arg + ")]\r\n");
        ASSERT_TRUE(parsed);
        // The padded text goes in without quotes, so the parser trims its edge blanks; the other
        // texts must come back exactly.
        const std::string trimmed = c.text == " Padded " ? "Padded" : c.text;
        EXPECT_EQ(*parsed, (Commands { { "AddItem", { "C:\\A.EXE", trimmed } } }));
    }
}

} // namespace
