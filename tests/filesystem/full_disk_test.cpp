// Copy runs, conversions and installs on a real, small file system that fills up or is
// read-only: each reports it, every earlier file stays whole, every replaced file stays as it
// was and no temporary file is left behind.

#include "dialogs/copy_box.h"
#include "dialogs/copy_engine.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "setup/stages/install_sequence.h"
#include "tests/filesystem/scratch_mount.h"
#include "tests/setup/install_fixture.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_data.h"
#include "viewer/conversion.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr std::uint64_t KiB = 1024;

// The byte at index i depends only on i % 251, so equal sizes and seeds give equal content, and
// Pattern(3, 'f') is "fgh". The period of 251 does not divide a block size such as 4096 (4096 %
// 251 is 80), so a block that is lost, repeated or written in the wrong place shows up as a
// mismatch.
std::string Pattern(std::size_t size, char seed)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = char(seed + char(i % 251));
    return s;
}

// Makes missing parent folders first, since opening the stream would not. The temporary stream is
// closed at the end of its statement, so the bytes are in the file on return. Its state is not
// checked, so call this while the disk still has room and is writable.
void WriteHost(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Goes down into subfolders and gives paths relative to the folder with forward slashes. They are
// sorted because directory order is unspecified, so a test can compare the whole list; a leftover
// temporary file then fails the comparison as an extra name.
std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            names.push_back(fs::relative(e.path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// Source pictures on an ordinary C:, the target D:\OUT on a scratch file system.
class CopyToScratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This has to stand in SetUp itself and come first: the skip inside the macro returns from
        // the function it is written in, and GoogleTest then leaves out the test body.
        REQUIRE_MOUNTED(disk);
        drives.Map('C');
        // D: is the root of the scratch disk, so the engine's D:\OUT and the host path from Out()
        // are the same folder.
        drives.Map('D', DRIVE_FIXED, disk.Path());
        fs::create_directories(Out());
        dlg.SourceDir = "C:\\PICS";
        dlg.TargetDir = "D:\\OUT";
    }
    fs::path Out() const { return disk.Path() / "OUT"; }
    void Source(const std::string& name, const std::string& bytes)
    {
        drives.Write('C', "PICS/" + name, bytes);
    }

    // Declared first so that it is destroyed last, after the drive table that maps D: to its
    // folder.
    ScratchMount disk { 1024 * KiB };
    TempDrives drives;
    ScriptedUi ui;
    TCCopyBoxDlg dlg;
};

TEST_F(CopyToScratch, FullDiskStopsTheRunAndKeepsTheReplacedFile)
{
    // The space check counts the replaced file's bytes as room, but its replacement is
    // written beside it first, so the disk fills while the old file is still there.
    const std::string oldBig = Pattern(500 * KiB, 'o');
    WriteHost(Out() / "BIG.BIN", oldBig);
    Source("FIRST.BIN", Pattern(100 * KiB, 'f'));
    Source("BIG.BIN", Pattern(500 * KiB, 'n'));
    Source("LAST.BIN", "last");
    dlg.FileList = { "FIRST.BIN", "BIG.BIN", "LAST.BIN" };
    // FIRST.BIN takes 100 of the 450 KiB, which leaves 350 for a replacement of 500. The space
    // check still passes, since 600 KiB and 4 bytes less the 500 KiB of the old file is well under
    // 450. The filler lies in the root of the disk, outside OUT, so the list of names below does
    // not hold it.
    disk.FillLeaving(450 * KiB);

    try {
        dlg.Execute();
        // Not a fatal failure, so the checks on the files below still run and show what the copy
        // left.
        ADD_FAILURE() << "a copy onto a full disk reported success";
    } catch (const EInOutError& e) {
        EXPECT_THAT(e.what(), HasSubstr("D:\\OUT\\BIG.BIN"));
        EXPECT_THAT(e.what(), HasSubstr("No space left on device"));
    }
    EXPECT_EQ(drives.Read(Out() / "FIRST.BIN"), Pattern(100 * KiB, 'f'));
    // Compared inside EXPECT_TRUE so that a mismatch does not print 500 KiB of pattern twice.
    EXPECT_TRUE(drives.Read(Out() / "BIG.BIN") == oldBig);
    // LAST.BIN would fit easily in the space left; its absence shows that the run ended at the
    // error and did not go on to the next file.
    EXPECT_EQ(NamesIn(Out()), (std::vector<std::string> { "BIG.BIN", "FIRST.BIN" }));
    // Execute was left by an exception here, and the dialog must not still count itself as
    // running.
    EXPECT_FALSE(dlg.Running());
}

// Unlike a full disk, which ends the run with an exception, a target that cannot be created costs
// one warning per file, and the run still ends as Completed.
TEST_F(CopyToScratch, ReadOnlyTargetGivesItsMessageForEachFile)
{
    WriteHost(Out() / "A.BIN", "kept");
    Source("A.BIN", "new a");
    Source("B.BIN", "new b");
    dlg.FileList = { "A.BIN", "B.BIN" };
    // Comes after WriteHost, which needs to write on this disk. It is an assertion because on a
    // writable disk both copies would succeed and the scripted boxes would never be shown.
    ASSERT_TRUE(disk.MakeReadOnly());
    // Both boxes are scripted in file order before the run. The lambda takes name by value because
    // it is called during Execute, after this loop has ended.
    for (const char* name : { "A.BIN", "B.BIN" })
        ui.ExpectBox(mrOk, [name](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, std::string("Could not create: D:\\OUT\\") + name);
            EXPECT_EQ(box.kind, TMsgDlgType::mtWarning);
        });
    EXPECT_EQ(dlg.Execute(), TCopyResult::Completed);
    EXPECT_EQ(drives.Read(Out() / "A.BIN"), "kept");
    EXPECT_EQ(NamesIn(Out()), std::vector<std::string> { "A.BIN" });
}

// Removes a source file as soon as the file before it starts copying.
class VanishingSource : public TNullCopyProgress {
public:
    VanishingSource(std::string before, fs::path victim)
        : before_(std::move(before))
        , victim_(std::move(victim))
    {
    }
    // The source arrives as a DOS path, so before_ must be spelled exactly as the engine builds
    // it, folder included, while victim_ is a host path that is removed directly. Other files pass
    // through without effect.
    void ShowFile(const std::string& source, const std::string&) override
    {
        if (source == before_)
            fs::remove(victim_);
    }

private:
    std::string before_;
    fs::path victim_;
};

TEST_F(CopyToScratch, SourceThatVanishesIsReportedAndTheRestCopied)
{
    Source("A.BIN", Pattern(40 * KiB, 'a'));
    Source("B.BIN", "soon gone");
    Source("C.BIN", Pattern(40 * KiB, 'c'));
    WriteHost(Out() / "B.BIN", "the old b");
    // The engine is run directly here, without the dialog, so that the test can pass in its own
    // progress object.
    TCopyEngine engine;
    engine.SourceDir = "C:\\PICS";
    engine.TargetDir = "D:\\OUT";
    engine.FileList = { "A.BIN", "B.BIN", "C.BIN" };
    VanishingSource progress("C:\\PICS\\A.BIN", drives.Host('C') / "PICS" / "B.BIN");
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Could not open: C:\\PICS\\B.BIN");
    });
    EXPECT_EQ(engine.Run(progress), TCopyResult::Completed);
    EXPECT_EQ(drives.Read(Out() / "A.BIN"), Pattern(40 * KiB, 'a'));
    // A source that cannot be opened must not cost the user the target: the old file is still
    // there after the warning.
    EXPECT_EQ(drives.Read(Out() / "B.BIN"), "the old b");
    EXPECT_EQ(drives.Read(Out() / "C.BIN"), Pattern(40 * KiB, 'c'));
    EXPECT_EQ(NamesIn(Out()), (std::vector<std::string> { "A.BIN", "B.BIN", "C.BIN" }));
}

// Metafiles converted where they lie, on a scratch C:.
class ConvertOnScratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MOUNTED(disk);
        drives.Map('C', DRIVE_FIXED, disk.Path(), false);
        for (const char* name : { "FIRST.WMF", "BIG.WMF", "LAST.WMF" })
            fs::copy_file(TestDataPath("wmf/arrow01.wmf"), disk.Path() / name);
        // One bitmap's size, measured on a disk with room.
        ASSERT_EQ(ConvertToBitmap("C:\\FIRST.WMF"), "C:\\FIRST.bmp");
        // The three pictures are copies of one metafile, so this size holds for each of their
        // bitmaps. The trial bitmap is then removed, which gives its space back and lets a test
        // tell whether its own run made FIRST.bmp.
        bitmapBytes = fs::file_size(disk.Path() / "FIRST.bmp");
        fs::remove(disk.Path() / "FIRST.bmp");
    }
    int Convert(std::string& out, std::string& err)
    {
        std::ostringstream o, e;
        std::vector<std::string> files;
        for (const char* name : { "FIRST.WMF", "BIG.WMF", "LAST.WMF" })
            files.push_back((disk.Path() / name).string());
        const int status = RunConvertCommand(files, o, e);
        out = o.str();
        err = e.str();
        return status;
    }

    ScratchMount disk { 2048 * KiB };
    TempDrives drives;
    std::uintmax_t bitmapBytes = 0;
};

TEST_F(ConvertOnScratch, FullDiskFailsThatFileAndKeepsTheOthers)
{
    const std::string oldBitmap = "an older bitmap of the big picture";
    WriteHost(disk.Path() / "BIG.bmp", oldBitmap);
    // Room for one bitmap and a half: the first fits, the second does not.
    disk.FillLeaving(bitmapBytes * 3 / 2);
    std::string out, err;
    // One failed file is enough for status 1, even though others were converted.
    EXPECT_EQ(Convert(out, err), 1);
    EXPECT_THAT(out, HasSubstr("FIRST.bmp"));
    EXPECT_THAT(err, HasSubstr("BIG.WMF: "));
    EXPECT_EQ(fs::file_size(disk.Path() / "FIRST.bmp"), bitmapBytes);
    EXPECT_EQ(drives.Read(disk.Path() / "BIG.bmp"), oldBitmap);
    // The last one may fit in what the failed one gave back; whole if it is there.
    if (fs::exists(disk.Path() / "LAST.bmp")) {
        EXPECT_EQ(fs::file_size(disk.Path() / "LAST.bmp"), bitmapBytes);
    }
    // Looks for the temporary mark in each name instead of comparing a whole list, because
    // LAST.bmp may or may not be there.
    for (const std::string& name : NamesIn(disk.Path()))
        EXPECT_THAT(name, ::testing::Not(HasSubstr("~tmp"))) << "left behind";
}

TEST_F(ConvertOnScratch, ReadOnlyFolderFailsEveryFileAndKeepsTheOldBitmap)
{
    WriteHost(disk.Path() / "BIG.bmp", "older");
    ASSERT_TRUE(disk.MakeReadOnly());
    std::string out, err;
    EXPECT_EQ(Convert(out, err), 1);
    // No picture was converted, so nothing may be reported as done.
    EXPECT_EQ(out, "");
    EXPECT_THAT(err, HasSubstr("FIRST.WMF: "));
    EXPECT_THAT(err, HasSubstr("LAST.WMF: "));
    EXPECT_EQ(drives.Read(disk.Path() / "BIG.bmp"), "older");
}

TEST_F(ConvertOnScratch, PictureThatVanishesGivesItsErrorLine)
{
    // The name still goes to the command, because Convert builds its list without looking at the
    // disk.
    fs::remove(disk.Path() / "BIG.WMF");
    std::string out, err;
    EXPECT_EQ(Convert(out, err), 1);
    EXPECT_THAT(err, HasSubstr("BIG.WMF: "));
    EXPECT_THAT(out, HasSubstr("FIRST.bmp"));
    EXPECT_THAT(out, HasSubstr("LAST.bmp"));
    EXPECT_FALSE(fs::exists(disk.Path() / "BIG.bmp"));
}

} // namespace

namespace install_test {
namespace {

// The destination C: is a scratch file system.
class InstallOnScratch : public InstallRun {
protected:
    void SetUp() override
    {
        REQUIRE_MOUNTED(disk);
        drives.Map('C', DRIVE_FIXED, disk.Path());
    }
    fs::path App() const { return disk.Path() / "APP"; }
    // The copy fails, then the run closes as failed; both boxes answered Cancel.
    void ExpectCopyToFail()
    {
        // This box only comes up when C:\APP exists, so a test that calls this must have written a
        // file below App() before setup starts.
        ui.ExpectBox(mrYes); // the directory exists: use it
        ui.ExpectBox(mrOk); // ready to begin
        for (const Msg msg : { Msg::CopyFailed, Msg::InstallFailed })
            ui.ExpectBox(mrCancel, [this, msg](const MessageBoxRequest& box) {
                // The text is looked up when the box appears, not when it is scripted, so it is
                // compared with the message table as it stands during the run.
                EXPECT_EQ(box.text, run.MsgTable[msg]);
            });
    }

    ScratchMount disk { 1024 * KiB };
};

// DefaultDir has to name the folder that App() returns. The order under [FileList] matters too:
// ONE.DAT must be copied before TWO.DAT for the space sums below to hold.
const std::string kList = "[Options]\r\nAppname=Scratch\r\nDefaultDir=C:\\APP\r\n"
                          "[FileList]\r\nONE.DAT=\r\nTWO.DAT=\r\nTHREE.DAT=\r\n";

TEST_F(InstallOnScratch, FullDiskFailsTheInstallAndKeepsThePreviousVersion)
{
    MakeDisks({ { { "SETUP.LST", kList }, { "ONE.DAT", Pattern(200 * KiB, '1') },
        { "TWO.DAT", Pattern(300 * KiB, '2') }, { "THREE.DAT", "three" } } });
    WriteHost(App() / "TWO.DAT", "the previous version");
    // ONE.DAT fits; TWO.DAT runs out of room half way.
    disk.FillLeaving(350 * KiB);
    ExpectDestination("C:\\APP");
    ExpectCopyToFail();
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::InstallError);
    EXPECT_TRUE(ReadHost(App() / "ONE.DAT") == Pattern(200 * KiB, '1'));
    EXPECT_EQ(ReadHost(App() / "TWO.DAT"), "the previous version");
    // THREE.DAT is only five bytes, so its absence means the install stopped at TWO.DAT. The
    // filler is outside APP and is not listed.
    EXPECT_EQ(FilesBelow(App()), (std::vector<std::string> { "ONE.DAT", "TWO.DAT" }));
}

TEST_F(InstallOnScratch, ReadOnlyDestinationKeepsWhatIsThere)
{
    MakeDisks({ { { "SETUP.LST", kList }, { "ONE.DAT", "one" }, { "TWO.DAT", "two" },
        { "THREE.DAT", "three" } } });
    WriteHost(App() / "TWO.DAT", "the previous version");
    ASSERT_TRUE(disk.MakeReadOnly());
    ExpectDestination("C:\\APP");
    ExpectCopyToFail();
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::InstallError);
    // Here the very first file, ONE.DAT, already fails, so only the file written before the
    // remount is found.
    EXPECT_EQ(FilesBelow(App()), std::vector<std::string> { "TWO.DAT" });
    EXPECT_EQ(ReadHost(App() / "TWO.DAT"), "the previous version");
}

} // namespace
} // namespace install_test
