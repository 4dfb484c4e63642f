/*
 * Writes SETUP.LST to the mapped A: drive, reads it back through ReadSetupList or ReadSetupValue,
 * and checks the result. ReadSetupList returns a bool and leaves its findings in variables outside
 * the fixture, such as FileNames and DiskNumber, so the expectations look there after the call.
 * The name and directory lists are paired by position, FileNames with FileDirs and WinFileNames
 * with WinFileDirs. A body that fills the lists several times has to clear them itself with
 * ResetSetupState.
 */
#include "setup/setup_list.h"
#include "setup_fixture.h"

#include <fstream>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {
TEST_F(SetupFixture, OnlyOptionsAndFileList)
{
    WriteSetupList("[Options]\r\nAppname=Tool\r\n"
                   "[FileList]\r\nTOOL.EX_=\r\nDATA.DA_=DATA\r\n");
    // A stale number, so the 1 expected at the end can only come from ReadSetupList.
    DiskNumber = 4;
    ASSERT_TRUE(ReadSetupList());
    EXPECT_THAT(FileNames, ElementsAre("TOOL.EX_", "DATA.DA_"));
    // A key without a value still adds an empty string, which keeps FileDirs in step with
    // FileNames.
    EXPECT_THAT(FileDirs, ElementsAre("", "DATA"));
    EXPECT_THAT(SubdirNames, IsEmpty());
    EXPECT_THAT(PMMappingList, IsEmpty());
    EXPECT_THAT(TaskList, IsEmpty());
    EXPECT_THAT(ExtraFileList, IsEmpty());
    EXPECT_THAT(AliasList, IsEmpty());
    EXPECT_THAT(WinFileNames, IsEmpty());
    EXPECT_FALSE(HaveWinFiles);
    EXPECT_FALSE(InsertAlias || SpawnTasks || IniFiles);
    EXPECT_EQ(DiskNumber, 1);
}

TEST_F(SetupFixture, EverySectionInFileOrder)
{
    WriteSetupList("[Options]\r\nAppname=My Application\r\nDefaultDir=C:\\MYAPP\r\n"
                   "SpawnTasks=True\r\nInsertAlias=True\r\nIniFiles=True\r\n"
                   "[Subdirs]\r\nSAMPLES=\r\nSAMPLES\\MORE=\r\n"
                   "[FileList]\r\nMYAPP.EX_=\r\nSAMPLE1.BM_=SAMPLES\r\n"
                   "[WinFiles]\r\nMYLIB.DL_=%S\r\nMY.IN_=%W\r\n"
                   "[PMMappings]\r\nMYAPP.EXE=My Application\r\n"
                   "[Tasks]\r\n2=%I\\SECOND.EXE\r\n1=%I\\MYAPP.EXE\r\n"
                   "[ExtraFiles]\r\n1=README.TXT\r\n"
                   "[Aliases]\r\n1=MYDB,%I\\DATA,PARADOX\r\n");
    ASSERT_TRUE(ReadSetupList());
    EXPECT_TRUE(SpawnTasks);
    EXPECT_TRUE(InsertAlias);
    EXPECT_TRUE(IniFiles);
    EXPECT_THAT(SubdirNames, ElementsAre("SAMPLES", "SAMPLES\\MORE"));
    EXPECT_THAT(FileNames, ElementsAre("MYAPP.EX_", "SAMPLE1.BM_"));
    EXPECT_THAT(FileDirs, ElementsAre("", "SAMPLES"));
    EXPECT_TRUE(HaveWinFiles);
    EXPECT_THAT(WinFileNames, ElementsAre("MYLIB.DL_", "MY.IN_"));
    // Placeholders are stored as written; reading the list does not expand them.
    EXPECT_THAT(WinFileDirs, ElementsAre("%S", "%W"));
    // Mappings keep key and value together, while tasks, extra files and aliases keep the value
    // alone.
    EXPECT_THAT(PMMappingList, ElementsAre("MYAPP.EXE=My Application"));
    // Only the order of the lines counts, not the keys.
    EXPECT_THAT(TaskList, ElementsAre("%I\\SECOND.EXE", "%I\\MYAPP.EXE"));
    EXPECT_THAT(ExtraFileList, ElementsAre("README.TXT"));
    EXPECT_THAT(AliasList, ElementsAre("MYDB,%I\\DATA,PARADOX"));
}

TEST_F(SetupFixture, OnlyTheExactTrueSwitchesAStageOn)
{
    for (const char* value : { "true", "TRUE", "Yes", "1", "True " }) {
        // Without this, entries or switches left by one value could count in the next round.
        ResetSetupState();
        WriteSetupList(std::string("[Options]\r\nSpawnTasks=") + value + "\r\nInsertAlias=" + value
            + "\r\n[Tasks]\r\n1=RUN.EXE\r\n[Aliases]\r\n1=A,B,C\r\n");
        ASSERT_TRUE(ReadSetupList());
        // Blanks around values are the profile layer's to trim, so "True " counts as True.
        const bool expected = std::string(value) == "True ";
        EXPECT_EQ(SpawnTasks, expected) << value;
        // Both sections are in the file in every round, so an empty list means the section was
        // skipped because its switch was off.
        EXPECT_EQ(TaskList.size(), expected ? 1u : 0u) << value;
        EXPECT_EQ(AliasList.size(), expected ? 1u : 0u) << value;
    }
    EXPECT_TRUE(IsTrue("True"));
    EXPECT_FALSE(IsTrue("true"));
    EXPECT_FALSE(IsTrue(""));
}

TEST_F(SetupFixture, PMMappingWithEmptyValueStays)
{
    WriteSetupList("[PMMappings]\r\nTOOL.EXE=\r\nHELP.EXE=Help\r\n");
    ASSERT_TRUE(ReadSetupList());
    // The equals sign stays even with nothing after it, so an entry always shows where its key
    // ends.
    EXPECT_THAT(PMMappingList, ElementsAre("TOOL.EXE=", "HELP.EXE=Help"));
}

TEST_F(SetupFixture, ValueLimitsOfTheTwoKindsOfRead)
{
    const std::string longValue = std::string(190, 'D') + "\\ABCDEFGH"; // 200 characters
    WriteSetupList("[Options]\r\nSpawnTasks=True\r\n"
                   "[Tasks]\r\n1="
        + longValue + "\r\n[FileList]\r\nTOOL.EX_=" + longValue
        + "\r\n[WinFiles]\r\nX.DL_=" + longValue + "\r\n");
    ASSERT_TRUE(ReadSetupList());
    ASSERT_THAT(TaskList, ::testing::SizeIs(1));
    // The limit depends on the way of reading, not on the section: a task value is cut to 128
    // characters, while the directories of FileList and WinFiles come through whole. Reading the
    // same FileList key through ReadSetupValue cuts it again.
    EXPECT_EQ(TaskList[0], longValue.substr(0, 128));
    EXPECT_THAT(FileDirs, ElementsAre(longValue));
    EXPECT_THAT(WinFileDirs, ElementsAre(longValue));
    EXPECT_EQ(ReadSetupValue("FileList", "TOOL.EX_", ""), longValue.substr(0, 128));
}

TEST_F(SetupFixture, KeyListingHoldsWhatFits12801Bytes)
{
    std::string text = "[FileList]\r\n";
    // Counting from 10000 keeps the names at 21 characters each. With a terminator that is 22
    // bytes, so 700 names need 15400 bytes and cannot all fit; 581 names take 12782.
    for (int i = 0; i < 700; ++i)
        text += "FILE" + std::to_string(10000 + i) + ".NAME_LONGER=\r\n";
    WriteSetupList(text);
    ASSERT_TRUE(ReadSetupList());
    // Starts at 1 for the null that closes the whole listing, after the one behind each name.
    std::size_t bytes = 1;
    for (const std::string& name : FileNames)
        bytes += name.size() + 1;
    EXPECT_LE(bytes, kKeyListBuffer);
    EXPECT_GT(FileNames.size(), 580u); // 22 bytes a name
    EXPECT_LT(FileNames.size(), 700u);
    EXPECT_EQ(FileNames.size(), FileDirs.size());
    EXPECT_EQ(FileNames.front(), "FILE10000.NAME_LONGER");
}

TEST_F(SetupFixture, MissingWhenTheCurrentDirectoryIsElsewhere)
{
    WriteSetupList("[Options]\r\nSpawnTasks=True\r\n[FileList]\r\nTOOL.EX_=\r\n");
    // The list is looked for in the current directory, so it is not found although the disk is
    // still in A:.
    StartFrom("C:\\");
    EXPECT_FALSE(ReadSetupList());
    EXPECT_FALSE(SpawnTasks);
    EXPECT_THAT(FileNames, IsEmpty());
    EXPECT_EQ(DiskNumber, 0);
}

TEST_F(SetupFixture, ReadSetupValueDefaultsWhenMissing)
{
    EXPECT_EQ(ReadSetupValue("Options", "Appname", "Unknown Application"), "Unknown Application");
    WriteSetupList("[options]\r\nappname=Tool\r\n");
    // Section and key are matched without regard to case.
    EXPECT_EQ(ReadSetupValue("Options", "Appname", "Unknown Application"), "Tool");
    EXPECT_EQ(ReadSetupValue("Options", "DefaultDir", ""), "");
}

TEST_F(SetupFixture, FollowsTheDiskInTheDrive)
{
    WriteSetupList("[Options]\r\nAppname=First\r\n");
    // Written straight to the folder of the second disk, which is not in the drive yet.
    std::ofstream(drives.Disk('A', 1) / "SETUP.LST") << "[Options]\r\nAppname=Second\r\n";
    ASSERT_TRUE(DosNamespace::Instance().InsertDisk('A', 1));
    StartFrom("A:\\");
    // The first disk's value must not be remembered after the change.
    EXPECT_EQ(ReadSetupValue("Options", "Appname", ""), "Second");
}
}
