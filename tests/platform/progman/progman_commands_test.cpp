#include "platform/progman/progman_commands.h"

#include <gtest/gtest.h>
#include <ostream>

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
    };
    for (const auto& c : cases) {
        const auto parsed = ParseProgManCommands(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.commands) << c.text;
    }
}

TEST(ProgManCommands, RefusesWhatIsNotACommandList)
{
    for (const char* text : { "CreateGroup(x)", "[CreateGroup(x)", "[CreateGroup(x]", "[(x)]",
             "[CreateGroup(x)] junk", "[Create Group(x)]", "[AddItem(\"x)]" })
        EXPECT_FALSE(ParseProgManCommands(text)) << text;
}

} // namespace
