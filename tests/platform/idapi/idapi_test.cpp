/*
 * Drives DbiInit, DbiAddAlias and DbiExit against a temporary C: drive and compares the
 * configuration file on disk with what persistent aliases should leave there. InstallEngine
 * supplies the WIN.INI entry and the folder it names, and has to run before a DbiInit that is
 * expected to succeed. The engine's state outlives the fixture object, so teardown shuts the
 * engine down between tests.
 */
#include "platform/idapi/idapi.h"
#include "tests/support/temp_drives.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class IdapiTest : public ::testing::Test {
protected:
    void SetUp() override { drives.Map('C', DRIVE_FIXED); }
    void TearDown() override
    {
        // Some tests end with the engine still started, so this repeats until DbiExit reports an
        // error and the next test begins uninitialised.
        while (DbiExit() == DBIERR_NONE) { }
    }

    void InstallEngine()
    {
        // The folder has to exist as well as being named in WIN.INI, or DbiInit fails.
        fs::create_directories(drives.Host('C') / "IDAPI");
        drives.Write('C', "WINDOWS/WIN.INI", "[IDAPI]\r\nDLLPATH=C:\\IDAPI\r\n");
    }
    // InstallEngine does not create this file, so its absence shows that nothing was persisted.
    fs::path Config() const { return drives.Host('C') / "IDAPI" / kEngineConfigName; }

    TempDrives drives;
};

TEST_F(IdapiTest, NoEngineWithoutAnExistingDllPathFolder)
{
    EXPECT_NE(DbiInit(nullptr), DBIERR_NONE);
    drives.Write('C', "WINDOWS/WIN.INI", "[IDAPI]\r\nDLLPATH=C:\\MISSING\r\n");
    EXPECT_NE(DbiInit(nullptr), DBIERR_NONE);
    // A failed start leaves no configuration path, and the other calls answer that the engine is
    // not initialised.
    EXPECT_EQ(EngineConfigFile(), "");
    EXPECT_EQ(DbiAddAlias(nullptr, "X", nullptr, "PATH:C:\\X", true), DBIERR_NOTINITIALIZED);
    EXPECT_EQ(DbiExit(), DBIERR_NOTINITIALIZED);
}

TEST_F(IdapiTest, PersistentAliasesAreWrittenReadablyAndNamesAreUnique)
{
    InstallEngine();
    DBIEnv env;
    env.szWorkDir = "C:\\MYAPP\\";
    env.bForceLocalInit = true;
    env.szClientName = "ZorvaneSetupApp";
    ASSERT_EQ(DbiInit(&env), DBIERR_NONE);
    // A null driver is stored as STANDARD.
    EXPECT_EQ(DbiAddAlias(nullptr, "MYDATA", nullptr, "PATH:C:\\MYAPP\\DATA", true), DBIERR_NONE);
    // Only the first colon separates name from value, so SERVER NAME gets the whole of
    // SERVER1:C:\DB\SALES.GDB.
    EXPECT_EQ(
        DbiAddAlias(nullptr, "SALES", "INTRBASE", "SERVER NAME:SERVER1:C:\\DB\\SALES.GDB", true),
        DBIERR_NONE);
    EXPECT_EQ(DbiAddAlias(nullptr, "EMPTY", nullptr, "PATH:", true), DBIERR_NONE);
    EXPECT_EQ(DbiExit(), DBIERR_NONE);
    const std::string expected = "[MYDATA]\r\nDRIVER=STANDARD\r\nPATH=C:\\MYAPP\\DATA\r\n"
                                 "\r\n[SALES]\r\nDRIVER=INTRBASE\r\n"
                                 "SERVER NAME=SERVER1:C:\\DB\\SALES.GDB\r\n"
                                 "\r\n[EMPTY]\r\nDRIVER=STANDARD\r\nPATH=\r\n";
    EXPECT_EQ(drives.Read(Config()), expected);

    // A later start of the engine knows them, whatever the letter case.
    ASSERT_EQ(DbiInit(nullptr), DBIERR_NONE);
    EXPECT_EQ(
        DbiAddAlias(nullptr, "mydata", nullptr, "PATH:C:\\OTHER", true), DBIERR_NAMENOTUNIQUE);
    EXPECT_EQ(DbiExit(), DBIERR_NONE);
    EXPECT_EQ(drives.Read(Config()), expected);
}

TEST_F(IdapiTest, RefusesWhatCannotBeKeptInTheFile)
{
    InstallEngine();
    ASSERT_EQ(DbiInit(nullptr), DBIERR_NONE);
    // A bracket or line break would corrupt the section header: "A\r\n[B" would open a second
    // section.
    for (const char* name : { "", "  ", "A]B", "A\r\n[B", "[X", "A\x1b[2J" })
        EXPECT_EQ(DbiAddAlias(nullptr, name, nullptr, "PATH:C:\\X", true), DBIERR_INVALIDPARAM)
            << name;
    // The cases are no colon, an empty key, a line break, an equals sign in the key and a control
    // character. "A=B:c" would be written as A=B=c and no longer show where the key ends.
    for (const char* params : { "PATH", ":x", "PATH:a\nB:c", "A=B:c", "PATH:a\x01" })
        EXPECT_EQ(DbiAddAlias(nullptr, "OK", nullptr, params, true), DBIERR_INVALIDPARAM) << params;
    int handle = 0;
    EXPECT_EQ(DbiAddAlias(&handle, "OK", nullptr, "PATH:x", true), DBIERR_INVALIDHNDL);
    EXPECT_FALSE(fs::exists(Config()));
}

TEST_F(IdapiTest, SessionAliasesAreNotWritten)
{
    InstallEngine();
    ASSERT_EQ(DbiInit(nullptr), DBIERR_NONE);
    EXPECT_EQ(DbiAddAlias(nullptr, "TEMP", nullptr, "PATH:C:\\T", false), DBIERR_NONE);
    // A session alias reserves its name too, even against a persistent one.
    EXPECT_EQ(DbiAddAlias(nullptr, "TEMP", nullptr, "PATH:C:\\T", true), DBIERR_NAMENOTUNIQUE);
    EXPECT_FALSE(fs::exists(Config()));
}

TEST_F(IdapiTest, RefusedWriteIsAnErrorAndChangesNothing)
{
    InstallEngine();
    // A folder in the file's place cannot be replaced, by root either.
    fs::create_directories(Config());
    // The start still succeeds; the obstacle surfaces only when an alias has to be written.
    ASSERT_EQ(DbiInit(nullptr), DBIERR_NONE);
    EXPECT_EQ(DbiAddAlias(nullptr, "NEW", nullptr, "PATH:C:\\N", true), DBIERR_WRITEERR);
    EXPECT_TRUE(fs::is_directory(Config()));
    EXPECT_EQ(DbiExit(), DBIERR_NONE);
}

// The configuration file kept in a dotfiles folder through a link stays linked.
TEST_F(IdapiTest, ConfigurationWrittenThroughItsLink)
{
    InstallEngine();
    const fs::path real = drives.Base() / "dotfiles" / "idapi.ini";
    fs::create_directories(real.parent_path());
    drives.Write('C', "IDAPI/placeholder", "");
    // The link dangles at this point, so the write has to create the target rather than replace
    // the link.
    fs::create_symlink(real, Config());
    ASSERT_EQ(DbiInit(nullptr), DBIERR_NONE);
    EXPECT_EQ(DbiAddAlias(nullptr, " SPACED ", nullptr, "PATH:C:\\S", true), DBIERR_NONE);
    EXPECT_EQ(DbiExit(), DBIERR_NONE);
    EXPECT_TRUE(fs::is_symlink(Config()));
    EXPECT_EQ(drives.Read(real), "[SPACED]\r\nDRIVER=STANDARD\r\nPATH=C:\\S\r\n");
    EXPECT_EQ(StoredAliasName(" SPACED "), "SPACED");
}

} // namespace
