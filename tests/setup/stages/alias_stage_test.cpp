// The database alias stage over the engine stand-in.

#include "platform/idapi/idapi.h"
#include "setup/stages/alias_stage.h"
#include "tests/setup/stage_fixture.h"

namespace install_test {
namespace {

TEST(AliasEntry, SplitAsTheOldCodeDid)
{
    // The split takes the text before the first comma, drops one character, and does the same
    // again for the path. When no comma is found the part is empty but one character is still
    // dropped: NOCOMMA loses N, then O, and leaves COMMA as the type. Blanks are kept, and only
    // ASCII letters of the type are raised, so ä stays as it is.
    const struct {
        const char* entry;
        const char* name;
        const char* path;
        const char* type;
    } cases[] = {
        { "MYDATA,%I\\DATA,PARADOX", "MYDATA", "%I\\DATA", "PARADOX" },
        { "SALES,SERVER1:C:\\DB\\SALES.GDB,interbase", "SALES", "SERVER1:C:\\DB\\SALES.GDB",
            "INTERBASE" },
        // One comma: the path is empty and the first character of the rest is dropped.
        { "MYDATA,C:\\DATA", "MYDATA", "", ":\\DATA" },
        { "NOCOMMA", "", "", "COMMA" },
        { " A , b ,dbäse", " A ", " b ", "DBäSE" },
    };
    for (const auto& c : cases) {
        const AliasEntry a = SplitAliasEntry(c.entry);
        EXPECT_EQ(a.name, c.name) << c.entry;
        EXPECT_EQ(a.rawPath, c.path) << c.entry;
        EXPECT_EQ(a.type, c.type) << c.entry;
    }
}

class AliasRun : public StageRun {
protected:
    // The engine is found through DLLPATH in WIN.INI, so this has to run before aliases are
    // registered; without it each one ends in BdeInitFailed.
    void InstallEngine()
    {
        fs::create_directories(drives.Host('C') / "IDAPI");
        drives.Write('C', "WINDOWS/WIN.INI", "[IDAPI]\r\nDLLPATH=C:\\IDAPI\r\n");
    }
    std::string Config() { return ReadHost(drives.Host('C') / "IDAPI" / kEngineConfigName); }
    std::string Box(Msg id, const std::string& name) const
    {
        return FillMessage(run.MsgTable[id], name, "");
    }
};

TEST_F(AliasRun, AliasesAreRegisteredSilentlyAndASecondRunFindsThem)
{
    InstallEngine();
    MakeSet("InsertAlias=True",
        "[Aliases]\r\n1=MYDATA,%I\\DATA,PARADOX\r\n2=SALES,SERVER1:C:\\DB\\SALES.GDB,"
        "interbase\r\n");
    // Only the closing message follows the ready box, so a box shown while registering would not
    // match.
    ExpectRun("C:\\MYAPP", { Msg7() });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    const std::string expected = "[MYDATA]\r\nDRIVER=STANDARD\r\nPATH=C:\\MYAPP\\DATA\r\n"
                                 "\r\n[SALES]\r\nDRIVER=INTRBASE\r\n"
                                 "SERVER NAME=SERVER1:C:\\DB\\SALES.GDB\r\n";
    EXPECT_EQ(Config(), expected);

    // The run state is new but C: is the same, so the directory and both aliases are still there.
    NewRun();
    ExpectDestination("C:\\MYAPP");
    ui.ExpectBox(mrYes); // the directory exists: use it
    ui.ExpectBox(mrOk);
    for (const char* name : { "MYDATA", "SALES" }) {
        ui.ExpectBox(mrOk, [this, name](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, Box(Msg::AliasExists, name));
            EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbOK });
        });
    }
    ui.ExpectBox(mrOk);
    StartSetup(run, View());
    // An alias that already exists is reported but does not make the run fail.
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    EXPECT_EQ(Config(), expected);
}

TEST_F(AliasRun, SingleCommaGivesAnEmptyPathWithTheStandardDriver)
{
    InstallEngine();
    MakeSet("", "");
    // The stage is called directly, without SETUP.LST being read, so the switch and the list are
    // set by hand.
    run.InsertAlias = true;
    run.AliasList = { "MYDATA,C:\\DATA" };
    RegisterAliases(run, View());
    // The split leaves :\DATA as the type, which names no known driver and falls back to STANDARD;
    // the empty path is still written.
    EXPECT_EQ(Config(), "[MYDATA]\r\nDRIVER=STANDARD\r\nPATH=\r\n");
}

TEST_F(AliasRun, WithoutTheEngineEachAliasGetsEntry13)
{
    MakeSet(
        "InsertAlias=True", "[Aliases]\r\n1=A,%I,PARADOX\r\n2=B,%I,PARADOX\r\n3=C,%I,DBASE\r\n");
    ExpectRun("C:\\MYAPP",
        { Box(Msg::BdeInitFailed, "A"), Box(Msg::BdeInitFailed, "B"), Box(Msg::BdeInitFailed, "C"),
            Msg7() });
    // A failure does not stop the loop: all three aliases are tried, each with its own box, and
    // the run still succeeds.
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
}

TEST_F(AliasRun, RefusedAliasGetsEntry16AndOnlyExactlyTrueRegisters)
{
    InstallEngine();
    MakeSet("", "");
    // The name would stand between brackets as a section heading in the configuration, where its
    // own bracket would end it early.
    run.AliasList = { "BAD]NAME,C:\\X,PARADOX" };
    run.InsertAlias = false;
    RegisterAliases(run, View()); // nothing shown, nothing called
    run.InsertAlias = true;
    ui.ExpectBox(mrOk, [this](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, Box(Msg::AliasNotSet, "BAD]NAME"));
    });
    RegisterAliases(run, View());
    // A refused alias must not even create the configuration file.
    EXPECT_FALSE(fs::exists(drives.Host('C') / "IDAPI" / kEngineConfigName));
}

} // namespace
} // namespace install_test
