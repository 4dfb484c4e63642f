// The Program Manager stage: the commands it sends and the menu entries our stand-in keeps.

#include "setup/run/messages.h"
#include "setup/stages/menu_stage.h"
#include "tests/setup/stage_fixture.h"

#include <cstdlib>

namespace install_test {
namespace {

// What the first test's two mappings must send: HELP.EXE has no caption and so gives no item.
// ReplaceItem goes before AddItem, which is what keeps a second run from adding a double. The last
// command has no line end, and the comparison is exact.
const std::vector<std::string> kExampleCommands = {
    "[CreateGroup(My Application)]\r\n",
    "[ReplaceItem(My App)]\r\n",
    "[AddItem(C:\\MYAPP\\APP.EXE,My App)]\r\n",
    "[ShowGroup(nonexist,8)]",
};

TEST_F(StageRun, ExampleMappingsGiveOneGroupWithOneItemAndASecondRunReplacesIt)
{
    MakeSet("Appname=My Application", "[PMMappings]\r\nAPP.EXE=My App\r\nHELP.EXE=\r\n");
    ProgManRecorder recorder;
    ExpectRun("C:\\MYAPP", { Msg7() });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    EXPECT_EQ(recorder.commands, kExampleCommands);
    ASSERT_EQ(ProgramManager::ItemsOf("My Application").size(), 1u);
    const std::string entry = ReadHost(ProgramManager::ItemsOf("My Application")[0]);
    // The line end belongs to the search, so a longer name that merely starts with My App does not
    // pass.
    EXPECT_NE(entry.find("Name=My App\n"), std::string::npos) << entry;
    // A desktop hides an entry whose TryExec program is not installed, so the item shows only
    // where wine is present.
    EXPECT_NE(entry.find("TryExec=wine\n"), std::string::npos) << entry;
    EXPECT_TRUE(fs::exists(ProgramManager::MenuFileOf("My Application")));

    NewRun();
    // The recorder lives through both runs; without this the second comparison would also see the
    // first run's four commands.
    recorder.commands.clear();
    ExpectDestination("C:\\MYAPP");
    ui.ExpectBox(mrYes); // the directory exists: use it
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrOk);
    StartSetup(run, View());
    EXPECT_EQ(recorder.commands, kExampleCommands);
    EXPECT_EQ(ProgramManager::ItemsOf("My Application").size(), 1u);
}

TEST_F(StageRun, CommandLinesAndCaptionsAsTheyStand)
{
    MakeSet("", "");
    const struct {
        const char* destination;
        std::vector<std::string> mappings;
        std::vector<std::string> sent; // between CreateGroup and ShowGroup
        std::string refused; // captions named by the box at the end; empty: no box
    } cases[] = {
        { "C:\\", { "APP.EXE=My App" },
            { "[ReplaceItem(My App)]\r\n", "[AddItem(C:\\\\APP.EXE,My App)]\r\n" }, "" },
        { "C:\\MYAPP", { "APP.EXE=A=B" },
            { "[ReplaceItem(A=B)]\r\n", "[AddItem(C:\\MYAPP\\APP.EXE,A=B)]\r\n" }, "" },
        // A key that climbs out of the installed tree gives no item, and the person is told.
        { "C:\\MYAPP", { "..\\..\\WINDOWS\\EVIL.EXE=Evil", "BIN\\APP.EXE=Bin", "=Empty" },
            { "[ReplaceItem(Bin)]\r\n", "[AddItem(C:\\MYAPP\\BIN\\APP.EXE,Bin)]\r\n" },
            "Evil, Empty" },
        // Only the program must be below the destination; its arguments may name anything.
        { "C:\\MYAPP",
            { "APP.EXE README.TXT C:\\WINTASK\\README.TXT=Read", "Z:\\bin\\sh -c id=Sh" },
            { "[ReplaceItem(Read)]\r\n",
                "[AddItem(C:\\MYAPP\\APP.EXE README.TXT C:\\WINTASK\\README.TXT,Read)]\r\n" },
            "Sh" },
        // Quoted words stay in the command line.
        { "C:\\MYAPP", { "APP.EXE \"READ ME.TXT\" /P=Print Read Me" },
            { "[ReplaceItem(Print Read Me)]\r\n",
                "[AddItem(C:\\MYAPP\\APP.EXE \"READ ME.TXT\" /P,Print Read Me)]\r\n" },
            "" },
        // A caption that would close its command goes in quotes.
        { "C:\\MYAPP", { "APP.EXE=Cap)][AddItem(Z:\\bin\\sh -c id,Injected" },
            { "[ReplaceItem(\"Cap)][AddItem(Z:\\bin\\sh -c id,Injected\")]\r\n",
                "[AddItem(C:\\MYAPP\\APP.EXE,\"Cap)][AddItem(Z:\\bin\\sh -c "
                "id,Injected\")]\r\n" },
            "" },
    };
    // The stage is called directly with the fields it reads. Every case uses the group G, so the
    // items pile up for the count at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.destination) + " " + c.mappings[0]);
        ProgManRecorder recorder;
        run.AppName = "G";
        run.PMMappingList = c.mappings;
        run.Destination = c.destination;
        if (!c.refused.empty()) {
            const std::string text
                = FillMessage(UndoText(UndoMsg::MenuItemsRefused, kEnglishBase), c.refused, "");
            // The text is captured by value because the local goes out of scope at the closing
            // brace, before the stage shows the box.
            ui.ExpectBox(mrOk, [text](const MessageBoxRequest& box) { EXPECT_EQ(box.text, text); });
        }
        CreateProgManGroup(run, View());
        std::vector<std::string> expected = { "[CreateGroup(G)]\r\n" };
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        expected.push_back("[ShowGroup(nonexist,8)]");
        EXPECT_EQ(recorder.commands, expected);
    }
    // Each item above that was sent is a real entry: C:\ included, one for the injected caption.
    std::string names;
    for (const fs::path& item : ProgramManager::ItemsOf("G")) {
        const std::string entry = ReadHost(item);
        // The search starts at the line break so that a key merely ending in "Name=" is not taken;
        // 6 is the length of the searched text. Each name gets a bar after it, so "Read|" cannot
        // match inside "Print Read Me|".
        const std::size_t at = entry.find("\nName=") + 6;
        names += entry.substr(at, entry.find('\n', at) - at) + "|";
    }
    for (const char* name : { "My App|", "A=B|", "Bin|", "Read|", "Print Read Me|",
             "Cap)][AddItem(Z:\\\\bin\\\\sh -c id,Injected|" })
        EXPECT_NE(names.find(name), std::string::npos) << name << " in " << names;
    // Six cases with one accepted item each. The refused captions Evil, Empty and Sh add nothing.
    EXPECT_EQ(ProgramManager::ItemsOf("G").size(), 6u) << names;
}

TEST_F(StageRun, NoCaptionsNoGroup)
{
    MakeSet("", "");
    // An empty list and one whose entries all lack a caption must behave alike: no command, not
    // even CreateGroup, and no menu folder.
    for (const TStringList& mappings : { TStringList {}, TStringList { "A.EXE=", "B.EXE=" } }) {
        ProgManRecorder recorder;
        run.PMMappingList = mappings;
        CreateProgManGroup(run, View()); // the scripted UI fails the test on any box
        EXPECT_TRUE(recorder.commands.empty());
    }
    EXPECT_FALSE(fs::exists(fs::path(std::getenv("XDG_CONFIG_HOME")) / "menus"));
}

TEST_F(StageRun, RefusedGroupShowsEntry12SendsNoItemAndTheRunGoesOn)
{
    MakeSet("Appname=My Application", "[PMMappings]\r\nAPP.EXE=My App\r\n");
    ProgManRecorder recorder;
    recorder.refuse = true;
    ExpectRun("C:\\MYAPP", { run.MsgTable[Msg::ProgManGroupFailed], Msg7() });
    StartSetup(run, View());
    // The refused CreateGroup is recorded, and nothing follows it, ShowGroup included.
    EXPECT_EQ(recorder.commands, std::vector<std::string> { kExampleCommands[0] });
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
}

TEST_F(StageRun, UnwritableMenuFolderFailsTheGroup)
{
    MakeSet("Appname=My Application", "[PMMappings]\r\nAPP.EXE=My App\r\n");
    // No directory can be made below a plain file, whatever rights the user running the test has,
    // so the failure does not depend on permissions.
    const fs::path blocker = drives.Base() / "plain-file";
    std::ofstream(blocker) << "x";
    // Copied into a string because setenv may invalidate the pointer getenv returned. The variable
    // belongs to the whole process, so it is put back for the tests that follow.
    const std::string saved = std::getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", (blocker / "data").c_str(), 1);
    ExpectRun("C:\\MYAPP", { run.MsgTable[Msg::ProgManGroupFailed], Msg7() });
    StartSetup(run, View());
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
}

} // namespace
} // namespace install_test
