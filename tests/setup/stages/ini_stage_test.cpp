// ini.dat and the INI update stage.

#include "platform/profile/profile.h"
#include "setup/run/ini_data.h"
#include "setup/stages/ini_stage.h"
#include "tests/setup/stage_fixture.h"
#include "tests/setup/stages/ini_data_builder.h"

namespace install_test {
namespace {

// One file with one section and one entry, 56 bytes: file count 2, name 12, section count 2,
// section name 14, entry count 2, entry 24. The tests below cut it at chosen places, so a change
// of any string here moves those cuts.
const std::string kExtensions = Count(1) + Str("%W\\WIN.INI") + Count(1) + Str("[Extensions]")
    + Count(1) + Str("xyz=%I\\MYAPP.EXE ^.xyz");

TEST(IniData, ReadsFilesSectionsAndEntries)
{
    // Each name is followed by the count of what belongs to it, and its items come before the next
    // name. The first file has two sections, the second of them without entries, and the second
    // file has no sections.
    const std::string two = Count(2) + Str("%I\\APP.INI") + Count(2) + Str("[Fonts]") + Count(2)
        + Str("a=b=c") + Str("plain") + Str("Options") + Count(0) + Str("SYSTEM.INI") + Count(0);
    // The parser keeps brackets, placeholders and equals signs as they stand; they are dealt with
    // when the entries are written. Bytes after the last counted item are not read, as the row
    // with a count of 0 shows. Cutting 26 bytes off kExtensions removes the entry count and the
    // entry exactly, so the section stays with no entries.
    const struct {
        std::string bytes;
        IniData data;
    } cases[] = {
        { kExtensions,
            { { "%W\\WIN.INI", { { "[Extensions]", { "xyz=%I\\MYAPP.EXE ^.xyz" } } } } } },
        { two,
            { { "%I\\APP.INI", { { "[Fonts]", { "a=b=c", "plain" } }, { "Options", {} } } },
                { "SYSTEM.INI", {} } } },
        { Count(0) + Str("ignored"), {} },
        { "", {} },
        // Only the low byte of a count counts: 256 is 0.
        { Count(256) + Str("X.INI"), {} },
        // Items wholly past the end are not there: the file stops after its name.
        { Count(3) + Str("X.INI"), { { "X.INI", {} } } },
        { kExtensions.substr(0, kExtensions.size() - 26),
            { { "%W\\WIN.INI", { { "[Extensions]", {} } } } } },
        // Not UTF-8: Windows-1252.
        { Count(1) + Str("caf\xe9.ini") + Count(0), { { "caf\xc3\xa9.ini", {} } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIniData(c.bytes, "A:\\INI.DAT"), c.data) << testing::PrintToString(c.bytes);
}

// Counterpart of the rows above that end early: an item that has not begun by the end of the data
// is simply absent, but one that has begun must be complete, and its two length bytes must agree.
TEST(IniData, ItemsCutShortOrWithDifferentLengthsAreMalformed)
{
    // The literal with the unequal length bytes is in two parts because a hex escape takes in all
    // hex digits that follow, and A to E would be read as part of it.
    const std::string cases[] = {
        kExtensions.substr(0, kExtensions.size() - 3), // inside the last string
        kExtensions.substr(0, 3), // a string's first length byte and nothing more
        Count(1)
            + "\x05\x04"
              "ABCDE"
            + Count(0), // length bytes 5 and 4
        Count(1).substr(0, 1), // a count of one byte
        Count(1) + Str("X.INI") + "\x01", // a section count cut short
    };
    for (const std::string& bytes : cases) {
        // The failure line is reached only when nothing is thrown. The message must carry the path
        // handed in as the second argument.
        try {
            ParseIniData(bytes, "A:\\INI.DAT");
            ADD_FAILURE() << "accepted " << testing::PrintToString(bytes);
        } catch (const EIniDataError& e) {
            EXPECT_NE(std::string(e.what()).find("A:\\INI.DAT is malformed"), std::string::npos);
        }
    }
}

TEST_F(StageRun, EntriesAreWrittenWithPlaceholdersSplitAndBracketsRemoved)
{
    const std::string data = Count(2) + Str("%W\\WIN.INI") + Count(1) + Str("[Extensions]")
        + Count(1) + Str("xyz=%I\\MYAPP.EXE ^.xyz") + Str("%I\\APP.INI") + Count(2) + Str("Fonts")
        + Count(1) + Str("a=b=c") + Str("[Paths]") + Count(1) + Str("Data=%I\\DATA");
    MakeSet("IniFiles=True", "", { { "INI.DAT", data } });
    ExpectRun("C:\\MYAPP", { Msg7() });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    EXPECT_EQ(GetPrivateProfileString("Extensions", "xyz", "", 256, "WIN.INI"),
        "C:\\MYAPP\\MYAPP.EXE ^.xyz");
    // The section name loses its first and last characters whether or not they are brackets, so
    // Fonts is written as ont while [Paths] becomes Paths. The entry is split at its first equals
    // sign: a=b=c gives the key a and the value b=c.
    EXPECT_EQ(GetPrivateProfileString("ont", "a", "", 256, "C:\\MYAPP\\APP.INI"), "b=c");
    EXPECT_EQ(
        GetPrivateProfileString("Paths", "Data", "", 256, "C:\\MYAPP\\APP.INI"), "C:\\MYAPP\\DATA");
}

// A C: of the person's own that holds no Windows folder yet: WIN.INI makes it, named with
// its folder or without one.
TEST_F(StageRun, WinIniMakesTheWindowsFolderWhereTheDriveHasNone)
{
    for (const char* name : { "%W\\WIN.INI", "WIN.INI" }) {
        SCOPED_TRACE(name);
        MakeSet("IniFiles=True", "",
            { { "INI.DAT",
                Count(1) + Str(name) + Count(1) + Str("[Extensions]") + Count(1)
                    + Str("xyz=1") } });
        // The folder goes after the disks are made and before the run, so the INI stage itself has
        // to create it.
        fs::remove_all(drives.Host('C') / "WINDOWS");
        NewRun();
        ExpectRun("C:\\MYAPP", { Msg7() });
        StartSetup(run, View());
        EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
        // Comparing the whole file shows that it holds just the one section and entry, with CRLF
        // line ends.
        EXPECT_EQ(ReadHost(drives.Host('C') / "WINDOWS" / "WIN.INI"), "[Extensions]\r\nxyz=1\r\n");
        // Otherwise the second round would be asked whether to use the existing directory, a box
        // that ExpectRun does not script.
        fs::remove_all(drives.Host('C') / "MYAPP");
    }
}

TEST_F(StageRun, IniFilesOnlyWhenTrueAndAnEmptyFileWritesNothing)
{
    // IniFiles must be exactly True: ini.dat is then not even read.
    MakeSet("IniFiles=true", "", { { "INI.DAT", kExtensions } });
    ExpectRun("C:\\MYAPP", { Msg7() });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    // The list stays empty although a valid INI.DAT is on the disk, because the option is spelled
    // true and not True.
    EXPECT_TRUE(run.IniFileList.empty());
    EXPECT_EQ(GetPrivateProfileString("Extensions", "xyz", "none", 256, "WIN.INI"), "none");

    // A file count of 0: nothing written, nothing shown.
    NewRun();
    drives.Write('A', "SETUP.LST", "[Options]\r\nIniFiles=True\r\n[FileList]\r\nAPP.EXE=\r\n");
    drives.Write('A', "INI.DAT", Count(0));
    // The boxes are scripted one by one here, since the directory left by the first run adds a
    // question that ExpectRun does not cover.
    ExpectDestination("C:\\MYAPP");
    ui.ExpectBox(mrYes); // the directory exists: use it
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrOk);
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    EXPECT_EQ(GetPrivateProfileString("Extensions", "xyz", "none", 256, "WIN.INI"), "none");
}

TEST_F(StageRun, MissingOrMalformedIniDataEndsTheProgramBeforeTheDirectoryDialog)
{
    // The first attempt has no INI.DAT on the disk at all.
    MakeSet("IniFiles=True", "");
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            NewRun();
            // Five bytes are the file count, the two length bytes announcing 10 characters, and
            // one character, so the name is cut short. Both attempts must end in the same box.
            drives.Write('A', "INI.DAT", kExtensions.substr(0, 5));
        }
        ui.ExpectBox(mrCancel, [](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, "Error opening required file. Click Cancel to abort.");
            EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbCancel });
        });
        StartSetup(run, View());
        EXPECT_EQ(run.RunOutcome, SetupOutcome::InitError);
        // No destination dialog is scripted, and no directory may exist: the data is read before
        // the person is asked anything.
        EXPECT_FALSE(fs::exists(drives.Host('C') / "MYAPP"));
    }
}

TEST_F(StageRun, RefusedWriteShowsTheErrorAndEndsWithEntry5)
{
    // The second entry goes to a file that cannot be written (a folder holds its name); the
    // third is never written, and the tasks never run.
    const std::string data = Count(2) + Str("%I\\GOOD.INI") + Count(1) + Str("[S]") + Count(1)
        + Str("k=1") + Str("%I\\BAD.INI") + Count(1) + Str("[S]") + Count(2) + Str("k=2")
        + Str("k=3");
    MakeSet("IniFiles=True\r\nSpawnTasks=True", "[Tasks]\r\n1=mkdir C:\\MYAPP\\RAN\r\n",
        { { "INI.DAT", data } });
    // A folder named BAD.INI makes the write fail. It also makes C:\MYAPP exist before the run,
    // hence the Yes below.
    fs::create_directories(drives.Host('C') / "MYAPP" / "BAD.INI");
    ExpectDestination("C:\\MYAPP");
    ui.ExpectBox(mrYes); // the directory exists: use it
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Unable to write to C:\\MYAPP\\BAD.INI");
        EXPECT_EQ(box.kind, TMsgDlgType::mtError);
    });
    // A refused write shows two boxes in a row: first the one naming the file, then the closing
    // one with the general failure text.
    ui.ExpectBox(mrCancel, [&](const MessageBoxRequest& box) { EXPECT_EQ(box.text, Msg5()); });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::InstallError);
    // What was written before the failure stays; the stage does not undo it.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", 256, "C:\\MYAPP\\GOOD.INI"), "1");
    EXPECT_TRUE(fs::is_directory(drives.Host('C') / "MYAPP" / "BAD.INI"));
    EXPECT_FALSE(fs::exists(drives.Host('C') / "MYAPP" / "RAN"));
}

TEST_F(StageRun, ReadOnlyIniFileIsLeftUnchangedAndTheRunEndsWithEntry5)
{
    const std::string data
        = Count(1) + Str("%W\\WIN.INI") + Count(1) + Str("[S]") + Count(1) + Str("k=new");
    MakeSet("IniFiles=True", "", { { "INI.DAT", data } });
    const fs::path winIni = drives.Write('C', "WINDOWS/WIN.INI", "[S]\r\nk=old\r\n");
    // On POSIX systems a file without write permission can still be replaced by renaming another
    // over it, as that needs only rights on the folder. The unchanged text at the end therefore
    // shows that the file's own mode is respected.
    fs::permissions(winIni, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ExpectDestination("C:\\MYAPP");
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Unable to write to C:\\WINDOWS\\WIN.INI");
    });
    ui.ExpectBox(mrCancel, [&](const MessageBoxRequest& box) { EXPECT_EQ(box.text, Msg5()); });
    StartSetup(run, View());
    // Write permission is given back once the run is over, so the file is not left read-only.
    fs::permissions(winIni, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(run.RunOutcome, SetupOutcome::InstallError);
    EXPECT_EQ(ReadHost(winIni), "[S]\r\nk=old\r\n");
}

TEST_F(StageRun, FileNamesThatClimbAreRefused)
{
    MakeSet("", "");
    run.Destination = "C:\\MYAPP";
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Unable to write to C:\\MYAPP\\..\\..\\EVIL.INI");
    });
    // From C:\MYAPP the first .. reaches the root and the second would go above it. The name is
    // refused instead of being cut back to C:\EVIL.INI, and the box shows the path with its dots
    // unresolved.
    EXPECT_FALSE(WriteIniEntry(run, View(), "%I\\..\\..\\EVIL.INI", "[S]", "k=v"));
    EXPECT_FALSE(fs::exists(drives.Host('C') / "EVIL.INI"));
}

} // namespace
} // namespace install_test
