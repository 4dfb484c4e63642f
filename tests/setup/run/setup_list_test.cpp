/*
 * Checks how SETUP.LST is read into a run. Most tests write a list, call ReadSetupList on the
 * fixture's run and compare the run's lists and switches; ReadSetupValue, which fetches a single
 * value, is tested beside it. Both look for the list in the current directory, so moving that
 * directory or changing the disk changes what they find. A test that reads more than once assigns
 * a fresh SetupRun in between, so that nothing from an earlier read can pass for a new result.
 */
#include "setup/run/setup_list.h"
#include "tests/setup/setup_fixture.h"

#include <fstream>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {
TEST_F(SetupFixture, OnlyOptionsAndFileList)
{
    WriteSetupList("[Options]\r\nAppname=Tool\r\n"
                   "[FileList]\r\nTOOL.EX_=\r\nDATA.DA_=DATA\r\n");
    // Starts at another number so that the check for 1 at the end proves that a successful read
    // resets it.
    run.DiskNumber = 4;
    ASSERT_TRUE(ReadSetupList(run));
    EXPECT_THAT(run.FileNames, ElementsAre("TOOL.EX_", "DATA.DA_"));
    EXPECT_THAT(run.FileDirs, ElementsAre("", "DATA"));
    EXPECT_THAT(run.SubdirNames, IsEmpty());
    EXPECT_THAT(run.PMMappingList, IsEmpty());
    EXPECT_THAT(run.TaskList, IsEmpty());
    EXPECT_THAT(run.ExtraFileList, IsEmpty());
    EXPECT_THAT(run.AliasList, IsEmpty());
    EXPECT_THAT(run.WinFileNames, IsEmpty());
    EXPECT_FALSE(run.HaveWinFiles);
    EXPECT_FALSE(run.InsertAlias || run.SpawnTasks || run.IniFiles);
    EXPECT_EQ(run.DiskNumber, 1);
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
    drives.Write('A', "INI.DAT", std::string(2, '\0')); // IniFiles=True needs one
    ASSERT_TRUE(ReadSetupList(run));
    EXPECT_TRUE(run.SpawnTasks);
    EXPECT_TRUE(run.InsertAlias);
    EXPECT_TRUE(run.IniFiles);
    EXPECT_THAT(run.SubdirNames, ElementsAre("SAMPLES", "SAMPLES\\MORE"));
    // Names and folders are parallel lists: index 1 pairs SAMPLE1.BM_ with SAMPLES, and an empty
    // folder still takes its place. The [WinFiles] folders keep their placeholders, since reading
    // does not expand them.
    EXPECT_THAT(run.FileNames, ElementsAre("MYAPP.EX_", "SAMPLE1.BM_"));
    EXPECT_THAT(run.FileDirs, ElementsAre("", "SAMPLES"));
    EXPECT_TRUE(run.HaveWinFiles);
    EXPECT_THAT(run.WinFileNames, ElementsAre("MYLIB.DL_", "MY.IN_"));
    EXPECT_THAT(run.WinFileDirs, ElementsAre("%S", "%W"));
    EXPECT_THAT(run.PMMappingList, ElementsAre("MYAPP.EXE=My Application"));
    // Only the order of the lines counts, not the keys.
    EXPECT_THAT(run.TaskList, ElementsAre("%I\\SECOND.EXE", "%I\\MYAPP.EXE"));
    EXPECT_THAT(run.ExtraFileList, ElementsAre("README.TXT"));
    EXPECT_THAT(run.AliasList, ElementsAre("MYDB,%I\\DATA,PARADOX"));
}

TEST_F(SetupFixture, OnlyTheExactTrueSwitchesAStageOn)
{
    for (const char* value : { "true", "TRUE", "Yes", "1", "True " }) {
        run = SetupRun();
        // The sections are filled in for each value, so an empty list below means that the switch
        // kept the section from being read. There is no [FileList] here, and the read succeeds
        // without one.
        WriteSetupList(std::string("[Options]\r\nSpawnTasks=") + value + "\r\nInsertAlias=" + value
            + "\r\n[Tasks]\r\n1=RUN.EXE\r\n[Aliases]\r\n1=A,B,C\r\n");
        ASSERT_TRUE(ReadSetupList(run));
        // Blanks around values are the profile layer's to trim, so "True " counts as True.
        const bool expected = std::string(value) == "True ";
        EXPECT_EQ(run.SpawnTasks, expected) << value;
        EXPECT_EQ(run.TaskList.size(), expected ? 1u : 0u) << value;
        EXPECT_EQ(run.AliasList.size(), expected ? 1u : 0u) << value;
    }
    EXPECT_TRUE(IsTrue("True"));
    EXPECT_FALSE(IsTrue("true"));
    EXPECT_FALSE(IsTrue(""));
}

TEST_F(SetupFixture, PMMappingWithEmptyValueStays)
{
    WriteSetupList("[PMMappings]\r\nTOOL.EXE=\r\nHELP.EXE=Help\r\n");
    ASSERT_TRUE(ReadSetupList(run));
    // An empty value keeps its equals sign, so an entry can still be split into file and title.
    EXPECT_THAT(run.PMMappingList, ElementsAre("TOOL.EXE=", "HELP.EXE=Help"));
}

TEST_F(SetupFixture, ValueLimitsOfTheTwoKindsOfRead)
{
    const std::string longValue = std::string(190, 'D') + "\\ABCDEFGH"; // 200 characters
    WriteSetupList("[Options]\r\nSpawnTasks=True\r\n"
                   "[Tasks]\r\n1="
        + longValue + "\r\n[FileList]\r\nTOOL.EX_=" + longValue
        + "\r\n[WinFiles]\r\nX.DL_=" + longValue + "\r\n");
    ASSERT_TRUE(ReadSetupList(run));
    ASSERT_THAT(run.TaskList, ::testing::SizeIs(1));
    // Values fetched singly stop at 128 characters, while the folders of [FileList] and [WinFiles]
    // come through whole. The limit belongs to the way of reading and not to the section:
    // ReadSetupValue cuts the same [FileList] value to 128.
    EXPECT_EQ(run.TaskList[0], longValue.substr(0, 128));
    EXPECT_THAT(run.FileDirs, ElementsAre(longValue));
    EXPECT_THAT(run.WinFileDirs, ElementsAre(longValue));
    EXPECT_EQ(ReadSetupValue("FileList", "TOOL.EX_", ""), longValue.substr(0, 128));
}

// A long [FileList] is read whole: the old 12801-byte listing cut it in the middle of a name.
TEST_F(SetupFixture, KeyListingReadsEveryKeyAndNeverCutsOne)
{
    std::string text = "[FileList]\r\n";
    for (int i = 0; i < 2000; ++i)
        text += "F" + std::to_string(10000 + i) + "=SUB\r\n";
    WriteSetupList(text);
    ASSERT_TRUE(ReadSetupList(run));
    ASSERT_EQ(run.FileNames.size(), 2000u);
    // Index i holds F followed by 10000 + i, so a lost or split key would shift the names after
    // it. The last of the 2000 is F11999.
    EXPECT_EQ(run.FileNames[1163], "F11163");
    EXPECT_EQ(run.FileNames.back(), "F11999");
    EXPECT_EQ(run.FileDirs.size(), 2000u);
    EXPECT_EQ(run.FileDirs.back(), "SUB");

    // A name of more than 255 characters is refused with the list, not cut.
    run = SetupRun();
    // [FileList] is in order here and the long name stands in [Subdirs], so one bad key in another
    // section is enough to fail the whole read.
    WriteSetupList("[FileList]\r\nA.EXE=\r\n[Subdirs]\r\n" + std::string(256, 'n') + "=\r\n");
    EXPECT_FALSE(ReadSetupList(run));
    run = SetupRun();
    // 255 characters is the longest name accepted, and it arrives uncut.
    WriteSetupList("[FileList]\r\n" + std::string(255, 'n') + "=\r\n");
    ASSERT_TRUE(ReadSetupList(run));
    EXPECT_EQ(run.FileNames.front().size(), 255u);
}

TEST_F(SetupFixture, MissingWhenTheCurrentDirectoryIsElsewhere)
{
    WriteSetupList("[Options]\r\nSpawnTasks=True\r\n[FileList]\r\nTOOL.EX_=\r\n");
    StartFrom("C:\\");
    EXPECT_FALSE(ReadSetupList(run));
    // A failed read leaves the run as it began: the switch stays off although the list on the disk
    // says True, and the disk number stays 0 instead of becoming 1.
    EXPECT_FALSE(run.SpawnTasks);
    EXPECT_THAT(run.FileNames, IsEmpty());
    EXPECT_EQ(run.DiskNumber, 0);
}

TEST_F(SetupFixture, ReadSetupValueDefaultsWhenMissing)
{
    // No list has been written by this test yet, so the caller's default comes back.
    EXPECT_EQ(ReadSetupValue("Options", "Appname", "Unknown Application"), "Unknown Application");
    WriteSetupList("[options]\r\nappname=Tool\r\n");
    // Section and key are found in any case: the file has them in lower case and the call does
    // not.
    EXPECT_EQ(ReadSetupValue("Options", "Appname", "Unknown Application"), "Tool");
    EXPECT_EQ(ReadSetupValue("Options", "DefaultDir", ""), "");
}

TEST_F(SetupFixture, FollowsTheDiskInTheDrive)
{
    WriteSetupList("[Options]\r\nAppname=First\r\n");
    // Disks count from 0, so 1 is the second of the set. The stream is a temporary that closes at
    // the end of this statement, so the text is on disk before the disks are changed.
    std::ofstream(drives.Disk('A', 1) / "SETUP.LST") << "[Options]\r\nAppname=Second\r\n";
    ASSERT_TRUE(DosNamespace::Instance().InsertDisk('A', 1));
    StartFrom("A:\\");
    // The same path now leads to the other disk's list, so the value comes from the disk inserted
    // at the time of the read.
    EXPECT_EQ(ReadSetupValue("Options", "Appname", ""), "Second");
}
}
