/*
 * Sends Program Manager macros over a DDE conversation and checks the desktop files that come out:
 * a directory entry and a menu file for a group, and a desktop entry for an item. The fixture
 * tests work on a temporary C drive, call Send, then read the results back through
 * ProgramManager's static lookups. The current group, the guard and the registered DDE server
 * outlive a single conversation. AddItem therefore relies on an earlier CreateGroup, and a test
 * that sets a guard or server has to undo that before its local object goes away.
 */
#include "platform/profile/profile_file.h"
#include "platform/progman/dde_client.h"
#include "platform/progman/progman_commands.h"
#include "platform/progman/program_manager.h"
#include "platform/tasks/command_line.h"
#include "tests/support/temp_drives.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// desktop-file-validate's verdict: empty when the file passes (hints allowed).
std::string Validate(const fs::path& file)
{
    // Without the tool the verdict is empty as well, so machines that lack it still run the other
    // checks.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        return {};
    const std::string cmd = "desktop-file-validate '" + file.string() + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pipe ? ::pclose(pipe) : -1;
    // Both signs must be good: a zero status and no "error:" in the output. Other messages, such
    // as hints, are dropped here.
    if (status == 0 && output.find("error:") == std::string::npos)
        return {};
    // A failure that printed nothing still needs a non-empty verdict, because callers compare the
    // result with "". If the pipe could not be opened, this gives "exit status -1".
    return output.empty() ? "exit status " + std::to_string(status) : output;
}

// Reads every token, since an error shows only when the reader reaches it; atEnd() also turns true
// on an error, which ends the loop. This checks the syntax alone, not whether the elements make a
// valid menu.
bool WellFormedXml(const std::string& text)
{
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

// Takes the server's place in a DDE conversation. It keeps each delivery as "topic|command" and
// returns a preset answer, so a test can see both what arrived and how the answer gets back to the
// client.
class Recorder : public DdeServer {
public:
    bool Execute(const std::string& topic, const std::string& command) override
    {
        seen.push_back(topic + "|" + command);
        return answer;
    }
    std::vector<std::string> seen;
    bool answer = true;
};

class ProgramManagerTest : public ::testing::Test {
protected:
    void SetUp() override { drives.Map('C', DRIVE_FIXED); }

    // Opens a new conversation for each text, so whatever one Send leaves for the next, such as
    // the group that AddItem fills, is kept by the server side. False means that either the link
    // or the macro failed.
    bool Send(const std::string& text)
    {
        TDdeClientConv conv;
        return conv.OpenLink() && conv.ExecuteMacro(text, false);
    }

    TempDrives drives;
};

TEST_F(ProgramManagerTest, GroupWithAWindowsItemIsAValidMenuEntry)
{
    // The explicit length keeps the two NUL bytes; a plain literal would end after "MZ".
    drives.Write('C', "MY APP/APP.EXE", std::string("MZ\0\0", 4));
    ASSERT_TRUE(Send("[CreateGroup(My Application)]\r\n"));
    // Replacing an item that does not exist yet succeeds, so a setup can send ReplaceItem ahead of
    // its very first AddItem.
    EXPECT_TRUE(Send("[ReplaceItem(My App)]\r\n"));
    ASSERT_TRUE(Send(R"([AddItem(C:\MY APP\APP.EXE,My App)])"
                     "\r\n"));
    EXPECT_FALSE(Send("[ShowGroup(nonexist,8)]"));
    EXPECT_TRUE(Send("[ShowGroup(My Application,8)]"));

    const fs::path directory = ProgramManager::DirectoryEntryOf("My Application");
    const fs::path menu = ProgramManager::MenuFileOf("My Application");
    const auto items = ProgramManager::ItemsOf("My Application");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(fs::path(items[0]).string().starts_with(std::getenv("XDG_DATA_HOME")));
    EXPECT_EQ(Validate(directory), "");
    EXPECT_EQ(Validate(items[0]), "");
    EXPECT_TRUE(WellFormedXml(drives.Read(menu)));
    EXPECT_NE(drives.Read(directory).find("Name=My Application\n"), std::string::npos);

    const std::string entry = drives.Read(items[0]);
    const std::string zpath = ToWinePath(drives.Host('C') / "MY APP" / "APP.EXE");
    std::string escaped; // quoted in Exec, then escaped again as a string value
    // One backslash becomes four: quoting in Exec doubles it, and escaping the string value
    // doubles it again. Z:\a is thus expected as Z:\\\\a in the file.
    for (char c : zpath)
        escaped += c == '\\' ? std::string("\\\\\\\\") : std::string(1, c);
    EXPECT_NE(entry.find("Exec=wine \"" + escaped + "\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("TryExec=wine\n"), std::string::npos);
    EXPECT_NE(entry.find("Name=My App\n"), std::string::npos);
    // The menu puts the items in by the group's category.
    const std::string category = entry.substr(entry.find("Categories=") + 11);
    EXPECT_NE(drives.Read(menu).find(category.substr(0, category.find(';'))), std::string::npos);
}

TEST_F(ProgramManagerTest, ReplaceItemBeforeAddItemKeepsOneItem)
{
    drives.Write('C', "APP/APP.EXE", "MZ");
    // The second run meets the caption left by the first. ReplaceItem has to take that item away
    // before AddItem writes it again, or the count below would be two.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(Send("[CreateGroup(G)]"));
        Send("[ReplaceItem(My App)]");
        ASSERT_TRUE(Send(R"([AddItem(C:\APP\APP.EXE,My App)])"));
    }
    EXPECT_EQ(ProgramManager::ItemsOf("G").size(), 1u);
    // Without ReplaceItem a second item of the caption is added, as Program Manager did.
    ASSERT_TRUE(Send(R"([AddItem(C:\APP\APP.EXE,My App)])"));
    EXPECT_EQ(ProgramManager::ItemsOf("G").size(), 2u);
}

TEST_F(ProgramManagerTest, NativeProgramRunsDirectlyAndDocumentsOpen)
{
    const fs::path tool = drives.Write('C', "APP/TOOL", "#!/bin/sh\nexit 0\n");
    // The tool is a script with its execute bit set, so its Exec line names the file itself,
    // without wine in front.
    fs::permissions(tool, fs::perms::owner_all, fs::perm_options::add);
    drives.Write('C', "APP/README.TXT", "read me");
    ASSERT_TRUE(Send("[CreateGroup(G)]"));
    ASSERT_TRUE(Send(R"([AddItem(C:\APP\TOOL C:\APP\README.TXT 50%,Tool)])"));
    ASSERT_TRUE(Send(R"([AddItem(C:\APP\README.TXT,Read Me)])"));
    // The entries are joined into one text so that the checks do not depend on the order in which
    // ItemsOf lists them.
    std::string all;
    for (const fs::path& item : ProgramManager::ItemsOf("G")) {
        EXPECT_EQ(Validate(item), "") << item;
        all += drives.Read(item);
    }
    const std::string readme = (drives.Host('C') / "APP" / "README.TXT").string();
    EXPECT_NE(all.find("Exec=" + tool.string() + " " + readme + " 50%%\n"), std::string::npos)
        << all;
    EXPECT_NE(all.find("Exec=xdg-open " + readme + "\n"), std::string::npos) << all;
}

TEST_F(ProgramManagerTest, NamesStayInsideTheMenuFolders)
{
    drives.Write('C', "APP/APP.EXE", "MZ");
    // The "]" inside the name does not end the command, because no ")" stands before it. The group
    // name therefore holds dots, slashes, a line break and brackets.
    ASSERT_TRUE(Send("[CreateGroup(../../../evil\n[x])]"));
    ASSERT_TRUE(Send(R"([AddItem(C:\APP\APP.EXE,../../bad/name)])"));
    const fs::path data = std::getenv("XDG_DATA_HOME");
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    const std::vector<fs::path> folders = { data / "applications", data / "desktop-directories",
        config / "menus" / "applications-merged" };
    for (const auto& e : fs::recursive_directory_iterator(drives.Base())) {
        if (e.is_regular_file() && e.path().filename().string().starts_with("velmora-")) {
            EXPECT_NE(
                std::find(folders.begin(), folders.end(), e.path().parent_path()), folders.end())
                << e.path();
        }
    }
    // File names are made harmless to the folder layout, but lookups still take the group name
    // exactly as it was sent.
    ASSERT_EQ(ProgramManager::ItemsOf("../../../evil\n[x]").size(), 1u);
    EXPECT_EQ(
        ProgramManager::ItemsOf("../../../evil\n[x]")[0].parent_path(), data / "applications");
    EXPECT_EQ(Validate(ProgramManager::DirectoryEntryOf("../../../evil\n[x]")), "");
}

TEST_F(ProgramManagerTest, CreateGroupFailsWhenItsFilesCannotBeWritten)
{
    // A data folder below a plain file cannot be made, by root either.
    const fs::path blocker = drives.Base() / "not-a-folder";
    std::ofstream(blocker) << "x";
    // Copied into a string, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::string saved = std::getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", (blocker / "data").c_str(), 1);
    const bool created = Send("[CreateGroup(Unwritable)]");
    // Put back before the checks, so that MenuFileOf and later code work with the usual data
    // folder again.
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
    EXPECT_FALSE(created);
    // A failed CreateGroup must leave no menu file that refers to a group without its directory
    // entry.
    EXPECT_FALSE(fs::exists(ProgramManager::MenuFileOf("Unwritable")));
}

// Items whose command lines have quoted words, blanks in the destination, doubled backslashes.
TEST_F(ProgramManagerTest, CommandLinesSplitAsTheOldPlatformSplitThem)
{
    drives.Write('C', "APP/APP.EXE", std::string("MZ\0\0", 4));
    drives.Write('C', "APP/READ ME.TXT", "r");
    drives.Write('C', "MY APP/TOOL.EXE", std::string("MZ\0\0", 4));
    const std::string app = ToWinePath(drives.Host('C') / "APP" / "APP.EXE");
    const std::string tool = ToWinePath(drives.Host('C') / "MY APP" / "TOOL.EXE");
    const std::string task = ToWinePath(drives.Host('C') / "WINTASK" / "README.TXT");
    const auto quoted = [](const std::string& s) { // quoted in Exec, then escaped as a value
        std::string out = "\"";
        for (const char c : s)
            out += c == '\\' ? std::string("\\\\\\\\") : std::string(1, c);
        return out + "\"";
    };
    // The program and arguments are what SplitItemCommand returns, in DOS form. The exec text is
    // the whole Exec value, where drive paths have become quoted Wine paths while switches and
    // relative names stay as they are. In C:\MY APP\TOOL.EXE README.TXT the program has no quotes,
    // so the split has to pass the blank in "MY APP" and stop after TOOL.EXE.
    const struct {
        std::string commandLine;
        std::string program;
        std::vector<std::string> arguments;
        std::string exec;
    } cases[] = {
        { R"(C:\APP\APP.EXE "READ ME.TXT" /P)", R"(C:\APP\APP.EXE)", { "READ ME.TXT", "/P" },
            "wine " + quoted(app) + " \"READ ME.TXT\" /P" },
        { R"(C:\MY APP\TOOL.EXE README.TXT C:\WINTASK\README.TXT)", R"(C:\MY APP\TOOL.EXE)",
            { "README.TXT", R"(C:\WINTASK\README.TXT)" },
            "wine " + quoted(tool) + " README.TXT " + quoted(task) },
        { R"(C:\\APP\APP.EXE)", R"(C:\APP\APP.EXE)", {}, "wine " + quoted(app) },
        { R"("C:\MY APP\TOOL.EXE" /x)", R"(C:\MY APP\TOOL.EXE)", { "/x" },
            "wine " + quoted(tool) + " /x" },
        // Not there yet: the program is told by its extension.
        { R"(C:\MY APP\LATER.EXE /x)", R"(C:\MY APP\LATER.EXE)", { "/x" },
            "wine " + quoted(ToWinePath(drives.Host('C') / "MY APP" / "LATER.EXE")) + " /x" },
    };
    ASSERT_TRUE(Send("[CreateGroup(G)]"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const ItemCommand item = SplitItemCommand(c.commandLine);
        EXPECT_EQ(item.program, c.program);
        EXPECT_EQ(item.arguments, c.arguments);
        // Gives the entry's text for direct comparison. The line break in front of Exec= ties the
        // match to that key, since TryExec= ends in the same letters.
        const std::string entry = ProgramManager::DesktopEntryFor("G", c.commandLine, "Item");
        EXPECT_NE(entry.find("\nExec=" + c.exec + "\n"), std::string::npos) << entry;
        // ProgManArgument is needed for the command line that begins with a quote: sent as it
        // stands, the parser would take that quote as its own and not as part of the program's
        // path.
        EXPECT_TRUE(Send("[AddItem(" + ProgManArgument(c.commandLine) + ",Item)]"));
    }
    for (const fs::path& item : ProgramManager::ItemsOf("G"))
        EXPECT_EQ(Validate(item), "") << item;
}

// The installer's guard sees every group and item, whoever wrote the command.
class Guard : public ProgManGuard {
public:
    bool AllowGroup(const std::string& group) override
    {
        seen.push_back("group " + group);
        return true;
    }
    bool AllowItem(const std::string& group, const ItemCommand& item) override
    {
        // The check uses the program already split from its arguments: "Z:\bin\sh -c id" arrives
        // here as Z:\bin\sh.
        const bool below = item.program.starts_with("C:\\APP\\");
        seen.push_back("item " + group + ": " + item.program + (below ? "" : " refused"));
        return below;
    }
    void Written(const std::string& group) override { seen.push_back("written " + group); }
    std::vector<std::string> seen;
};

TEST_F(ProgramManagerTest, GuardSeesEveryGroupAndItem)
{
    drives.Write('C', "APP/APP.EXE", "MZ");
    Guard guard;
    // The guard is a local object held by pointer in the shared instance, so it must be unset
    // before this test returns. The checks in between are EXPECT, not ASSERT, so that a failure
    // cannot skip that step.
    ProgramManager::Instance().SetGuard(&guard);
    EXPECT_TRUE(Send("[CreateGroup(G)]"));
    // Commands of one macro are carried out in turn. The first item is written and stays, the
    // second is refused, and the macro as a whole reports failure.
    EXPECT_FALSE(Send(R"([AddItem(C:\APP\APP.EXE,Cap)][AddItem(Z:\bin\sh -c id,Injected)])"));
    EXPECT_TRUE(Send("[CreateGroup(Other)]"));
    ProgramManager::Instance().SetGuard(nullptr);
    // A refused item has no "written" after it. That Other follows shows that a refusal does not
    // block later macros.
    EXPECT_EQ(guard.seen,
        (std::vector<std::string> { "group G", "written G", "item G: C:\\APP\\APP.EXE", "written G",
            "item G: Z:\\bin\\sh refused", "group Other", "written Other" }));
    EXPECT_EQ(ProgramManager::ItemsOf("G").size(), 1u);
}

TEST_F(ProgramManagerTest, MenuFilesAreWrittenWhereTheirLinksLead)
{
    drives.Write('C', "APP/APP.EXE", "MZ");
    const fs::path dotfiles = drives.Base() / "dotfiles";
    fs::create_directories(dotfiles);
    const fs::path directory = ProgramManager::DirectoryEntryOf("Linked");
    const fs::path menu = ProgramManager::MenuFileOf("Linked");
    // The folders must exist before the links can be placed in them, ahead of CreateGroup.
    fs::create_directories(directory.parent_path());
    fs::create_directories(menu.parent_path());
    std::ofstream(dotfiles / "group.directory") << "old";
    fs::create_symlink(dotfiles / "group.directory", directory);
    fs::create_symlink(dotfiles / "group.menu", menu); // dangling: made where it leads
    ASSERT_TRUE(Send("[CreateGroup(Linked)]"));
    // The links themselves have to survive. Renaming a new file over them would replace the link
    // and leave the file in dotfiles with its old content.
    EXPECT_TRUE(fs::is_symlink(directory));
    EXPECT_TRUE(fs::is_symlink(menu));
    EXPECT_NE(drives.Read(dotfiles / "group.directory").find("Name=Linked\n"), std::string::npos);
    EXPECT_TRUE(WellFormedXml(drives.Read(dotfiles / "group.menu")));
    // Both sides need resolved paths, since the temporary folder may itself lie behind a link.
    EXPECT_EQ(RealFileOf(directory), fs::weakly_canonical(dotfiles / "group.directory"));
}

TEST_F(ProgramManagerTest, ControlCharactersNeverReachAName)
{
    drives.Write('C', "APP/APP.EXE", "MZ");
    ASSERT_TRUE(Send("[CreateGroup(G\x01roup)]"));
    ASSERT_TRUE(Send("[AddItem(C:\\APP\\APP.EXE,\"Cap\x1b[2J\x7ftion\")]"));
    const std::string directory = drives.Read(ProgramManager::DirectoryEntryOf("G\x01roup"));
    // EF BF BD is U+FFFD, the replacement character, in UTF-8. Each control character turns into
    // one of these, and printable text around it, such as "[2J", stays.
    EXPECT_NE(directory.find("Name=G\xEF\xBF\xBDroup\n"), std::string::npos) << directory;
    const auto items = ProgramManager::ItemsOf("G\x01roup");
    ASSERT_EQ(items.size(), 1u);
    const std::string entry = drives.Read(items[0]);
    EXPECT_NE(entry.find("Name=Cap\xEF\xBF\xBD[2J\xEF\xBF\xBDtion\n"), std::string::npos) << entry;
    EXPECT_EQ(Validate(items[0]), "");
    // Tabs and line breaks have escapes of their own in a string value, so they are kept in that
    // form and not replaced.
    EXPECT_EQ(DesktopStringValue("a\tb\nc"), "a\\tb\\nc");
}

TEST(DdeChannel, DeliversCommandsInOrderOnlyWhileOpen)
{
    Recorder recorder;
    // The previous server is kept so that it can be registered again at the end; otherwise the
    // registry would point to a local object that is gone.
    DdeServer* previous = RegisterDdeServer("progman", &recorder);
    TDdeClientConv conv;
    EXPECT_FALSE(conv.ExecuteMacro("[A()]", false)) << "no conversation yet";
    ASSERT_TRUE(conv.OpenLink());
    EXPECT_TRUE(conv.ExecuteMacro("[A(1)]\r\n", false));
    // The 11 characters are six of command, one NUL and four of tail. Delivery stops at the NUL,
    // so the server sees only "[B(2)]".
    EXPECT_TRUE(conv.ExecuteMacro(std::string("[B(2)]\0tail", 11), false));
    // A refusal by the server becomes the result of ExecuteMacro, yet the command was delivered
    // and is in the list below. The one sent after CloseLink is not.
    recorder.answer = false;
    EXPECT_FALSE(conv.ExecuteMacro("[C(3)]", false));
    conv.CloseLink();
    EXPECT_FALSE(conv.ExecuteMacro("[D(4)]", false));
    EXPECT_EQ(recorder.seen,
        (std::vector<std::string> { "PROGMAN|[A(1)]\r\n", "PROGMAN|[B(2)]", "PROGMAN|[C(3)]" }));
    // Registered above as "progman" and here as "PROGMAN": service names match without regard to
    // case.
    RegisterDdeServer("PROGMAN", previous);

    TDdeClientConv other("NOSUCHSERVICE", "X");
    EXPECT_FALSE(other.OpenLink());
}

} // namespace
