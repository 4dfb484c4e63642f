// The Program Manager stage: the commands it sends and the menu entries our stand-in keeps.

#include "setup/stages/menu_stage.h"
#include "tests/setup/stage_fixture.h"

#include <cstdlib>

namespace install_test {
namespace {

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
    EXPECT_NE(entry.find("Name=My App\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("TryExec=wine\n"), std::string::npos) << entry;
    EXPECT_TRUE(fs::exists(ProgramManager::MenuFileOf("My Application")));

    NewRun();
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
    } cases[] = {
        { "C:\\", { "APP.EXE=My App" },
            { "[ReplaceItem(My App)]\r\n", "[AddItem(C:\\\\APP.EXE,My App)]\r\n" } },
        { "C:\\MYAPP", { "APP.EXE=A=B" },
            { "[ReplaceItem(A=B)]\r\n", "[AddItem(C:\\MYAPP\\APP.EXE,A=B)]\r\n" } },
        // A key that climbs out of the installed tree gives no item.
        { "C:\\MYAPP", { "..\\..\\WINDOWS\\EVIL.EXE=Evil", "BIN\\APP.EXE=Bin" },
            { "[ReplaceItem(Bin)]\r\n", "[AddItem(C:\\MYAPP\\BIN\\APP.EXE,Bin)]\r\n" } },
    };
    for (const auto& c : cases) {
        ProgManRecorder recorder;
        run.AppName = "G";
        run.PMMappingList = c.mappings;
        run.Destination = c.destination;
        CreateProgManGroup(run, View());
        std::vector<std::string> expected = { "[CreateGroup(G)]\r\n" };
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        expected.push_back("[ShowGroup(nonexist,8)]");
        EXPECT_EQ(recorder.commands, expected) << c.destination << " " << c.mappings[0];
    }
}

TEST_F(StageRun, NoCaptionsNoGroup)
{
    MakeSet("", "");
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
    EXPECT_EQ(recorder.commands, std::vector<std::string> { kExampleCommands[0] });
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
}

TEST_F(StageRun, UnwritableMenuFolderFailsTheGroup)
{
    MakeSet("Appname=My Application", "[PMMappings]\r\nAPP.EXE=My App\r\n");
    const fs::path blocker = drives.Base() / "plain-file";
    std::ofstream(blocker) << "x";
    const std::string saved = std::getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", (blocker / "data").c_str(), 1);
    ExpectRun("C:\\MYAPP", { run.MsgTable[Msg::ProgManGroupFailed], Msg7() });
    StartSetup(run, View());
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
}

} // namespace
} // namespace install_test
