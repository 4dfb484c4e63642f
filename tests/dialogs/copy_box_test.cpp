/*
 * Runs the copy dialog against temporary drives C: and D: and compares the files, dates, message
 * boxes and result that come out. A test puts files in place, queues the expected boxes with their
 * answers, then calls Execute; the boxes must be queued first because they are answered while
 * Execute runs. The callbacks of those boxes are also the place where a test can act in the middle
 * of a run: look at the progress form, press Cancel or insert a disk. The last tests cover how
 * often the form is drawn and its fixed layout.
 */
#include "dialogs/copy_box.h"
#include "dialogs/copy_progress.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/widgets/gauge.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTime>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Packs a date and time the DOS way, date in the high word and time in the low word. 1995-06-01
// 10:15:30 gives 15 << 9 | 6 << 5 | 1 = 0x1EC1 and 10 << 11 | 15 << 5 | 15 = 0x51EF, so
// 0x1EC151EF. Seconds are stored halved, so an odd second would not survive a round trip, and the
// year must not be before 1980.
constexpr std::uint32_t DosStamp(int year, int month, int day, int hour, int minute, int second)
{
    return (static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day) << 16)
        | static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
}

constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;

class CopyBoxTest : public ::testing::Test {
protected:
    // D:\OUT exists from the start, but C:\PICS is left to the tests: it appears with the first
    // source file written, or is made by hand where there is none.
    void SetUp() override
    {
        drives.Map('C');
        drives.Map('D');
        fs::create_directories(drives.Host('D') / "OUT");
        dlg.SourceDir = "C:\\PICS";
        dlg.TargetDir = "D:\\OUT";
    }

    DosNamespace& ns() { return DosNamespace::Instance(); }

    // A source file in C:\PICS with a known date.
    void Source(const std::string& name, const std::string& bytes,
        std::uint32_t stamp = DosStamp(1995, 6, 1, 10, 15, 30))
    {
        drives.Write('C', "PICS/" + name, bytes);
        // A failing ASSERT here leaves this helper only; the test that called it carries on with
        // the failure recorded.
        ASSERT_TRUE(ns().SetFileDateTime("C:\\PICS\\" + name, stamp));
    }
    // The default stamp is at midnight and older than that of Source, so a target left alone can
    // be told from a replaced one by its date too.
    void Target(const std::string& name, const std::string& bytes,
        std::uint32_t stamp = DosStamp(1994, 1, 2, 0, 0, 0))
    {
        drives.Write('D', "OUT/" + name, bytes);
        ASSERT_TRUE(ns().SetFileDateTime("D:\\OUT\\" + name, stamp));
    }
    std::string Out(const std::string& name)
    {
        return drives.Read(drives.Host('D') / "OUT" / name);
    }
    bool OutExists(const std::string& name) { return fs::exists(drives.Host('D') / "OUT" / name); }
    // Sorted, because directory iteration has no fixed order. Comparing the whole list also
    // catches stray files, such as a temporary one left after a failed copy.
    std::vector<std::string> OutNames()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(drives.Host('D') / "OUT"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDrives drives;
    // Boxes are answered in the order they were queued. The check runs before the answer is
    // returned, so what it changes is in effect when the copy goes on.
    ScriptedUi ui;
    TCCopyBoxDlg dlg;
};

TEST_F(CopyBoxTest, EitherDirectoryEmptyOnlyWarns)
{
    Source("A.WMF", "a");
    dlg.FileList = { "A.WMF" };
    const std::pair<std::string, std::string> cases[] = { { "", "D:\\OUT" }, { "C:\\PICS", "" } };
    // The list does hold a file in both rounds; it is the empty directory alone that brings up the
    // warning.
    for (const auto& [source, target] : cases) {
        dlg.SourceDir = source;
        dlg.TargetDir = target;
        ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, "No files to copy!");
            EXPECT_EQ(box.kind, TMsgDlgType::mtWarning);
            EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbOK });
        });
        EXPECT_EQ(dlg.Execute(), TCopyResult::Refused) << source << " -> " << target;
    }
    EXPECT_TRUE(OutNames().empty());
}

TEST_F(CopyBoxTest, SameDirectoryInOtherCaseIsRefused)
{
    Source("A.WMF", "a");
    dlg.FileList = { "A.WMF" };
    dlg.SourceDir = "C:\\PICS\\";
    dlg.TargetDir = "c:\\pics";
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Can not overwrite source files.");
        EXPECT_EQ(box.kind, TMsgDlgType::mtWarning);
    });
    EXPECT_EQ(dlg.Execute(), TCopyResult::Refused);
    // Execute writes the normalised directories back into the dialog. The trailing backslash goes
    // but the case of the letters stays, so the comparison of the two has to ignore case.
    EXPECT_EQ(dlg.SourceDir, "C:\\PICS");
    EXPECT_EQ(dlg.TargetDir, "c:\\pics");
}

TEST_F(CopyBoxTest, CopiesFromSourceDirWithTheSourceDate)
{
    // 23:59:58 is the latest time of day a DOS stamp can hold, with the seconds stored as 29.
    const std::uint32_t stamp = DosStamp(1993, 11, 20, 23, 59, 58);
    Source("A.WMF", "alpha", stamp);
    // More than 65536 bytes, so a size or count cut to 16 bits would lose data.
    Source("B.WMF", std::string(70000, 'b'), stamp);
    // A file of the same name as a decoy: if the folder in the list entry were used, its text
    // would end up in the target.
    drives.Write('C', "ELSEWHERE/B.WMF", "wrong folder");
    // Only the name part of an entry counts; the file always comes from SourceDir.
    dlg.FileList = { "A.WMF", "C:\\ELSEWHERE\\B.WMF" };
    dlg.TargetDir = "d:\\out\\"; // lower-case letter, trailing backslash

    EXPECT_EQ(dlg.Execute(), TCopyResult::Completed);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(Out("A.WMF"), "alpha");
    EXPECT_EQ(Out("B.WMF"), std::string(70000, 'b'));
    EXPECT_EQ(ns().GetFileDateTime("D:\\OUT\\A.WMF"), stamp);
    EXPECT_EQ(ns().GetFileDateTime("D:\\OUT\\B.WMF"), stamp);
    EXPECT_EQ(OutNames(), (std::vector<std::string> { "A.WMF", "B.WMF" }));
}

TEST_F(CopyBoxTest, EmptySourceGivesEmptyTargetAndFullGauge)
{
    const std::uint32_t stamp = DosStamp(2001, 2, 3, 4, 5, 6);
    Source("EMPTY.WMF", "", stamp);
    Source("NEXT.WMF", "n");
    Target("NEXT.WMF", "old");
    dlg.FileList = { "EMPTY.WMF", "NEXT.WMF" };
    // The question for the next file comes before its labels are set, so the gauge still
    // shows the empty file's end.
    ui.ExpectBox(mrNo, [&](const MessageBoxRequest&) {
        ASSERT_NE(dlg.CopyBox(), nullptr);
        // With a size of zero there is no share to work out, yet the finished file has to read as
        // 100 and not stay at 0.
        EXPECT_EQ(dlg.CopyBox()->Gauge->Progress(), 100);
    });
    EXPECT_EQ(dlg.Execute(TOverwrite::Ask), TCopyResult::Completed);
    EXPECT_TRUE(OutExists("EMPTY.WMF"));
    EXPECT_EQ(Out("EMPTY.WMF"), "");
    EXPECT_EQ(ns().GetFileDateTime("D:\\OUT\\EMPTY.WMF"), stamp);
    EXPECT_EQ(Out("NEXT.WMF"), "old");
    // The form lives only as long as the run, which is why its pointer is looked up inside the
    // callbacks.
    EXPECT_EQ(dlg.CopyBox(), nullptr);
}

TEST_F(CopyBoxTest, UnreadableSourceIsReportedAndTheRunGoesOn)
{
    Source("B.WMF", "b");
    dlg.FileList = { "MISSING.WMF", "B.WMF" };
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Could not open: C:\\PICS\\MISSING.WMF");
        EXPECT_EQ(box.kind, TMsgDlgType::mtWarning);
    });
    // Completed means that the run reached the end of the list, not that every file was copied.
    EXPECT_EQ(dlg.Execute(), TCopyResult::Completed);
    EXPECT_EQ(Out("B.WMF"), "b");
}

TEST_F(CopyBoxTest, MissingTargetFallsBackToTheCurrentDirectory)
{
    Source("A.WMF", "a");
    // Comes after Source, which puts C:\PICS in place. With the source folder as current
    // directory, the fallback for the missing target leads straight to the refusal of equal
    // directories.
    ASSERT_TRUE(ns().SetCurrentDir("C:\\PICS"));
    dlg.FileList = { "A.WMF" };
    dlg.TargetDir = "D:\\NOPE";
    // Checked once while normalising, then the fallback is the source itself.
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "\"D:\\NOPE\" Directory not found");
    });
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Can not overwrite source files.");
    });
    EXPECT_EQ(dlg.Execute(), TCopyResult::Refused);
}

TEST_F(CopyBoxTest, EmptyDriveAsksForADiskUntilOneIsIn)
{
    drives.MapRemovableSet('A', { "DISK1" });
    // The drive must start empty, or the first question would not come up.
    ns().EjectDisk('A');
    Source("A.WMF", "a");
    dlg.FileList = { "A.WMF" };
    dlg.TargetDir = "a:\\";
    auto floppy = [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Please insert a floppy disk into the floppy drive");
        EXPECT_EQ(box.kind, TMsgDlgType::mtInformation);
    };
    ui.ExpectBox(mrOk, floppy);
    // The first OK was given with the drive still empty, so the question returns. This time the
    // disk goes in before the answer, and the next look at the drive finds it.
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
        floppy(box);
        ns().InsertDisk('A', 0);
    });
    EXPECT_EQ(dlg.Execute(), TCopyResult::Completed);
    EXPECT_EQ(drives.Read(drives.Disk('A', 0) / "A.WMF"), "a");
}

// One row sets the free space and capacity of D: and names the warning it must lead to.
struct SpaceCase {
    const char* what;
    std::uint64_t freeBytes;
    std::uint64_t capacity;
    const char* refusal; // nullptr: the run copies
};

TEST_F(CopyBoxTest, BatchSpaceChecksAtTheirLimits)
{
    // 100 + 50 bytes to copy; an existing 30-byte target will be replaced.
    const SpaceCase cases[] = {
        { "capacity one short", 1000, 149,
            "Insufficient space on target for all of the selected files" },
        { "capacity exactly the total", 1000, 150, nullptr },
        { "free one short", 119, 1000, "Insufficient free space on target for selected files" },
        { "free plus replaced exactly the total", 120, 1000, nullptr },
        { "beyond 32 bits", 5 * GiB, 6 * GiB, nullptr },
    };
    Source("A.WMF", std::string(100, 'a'));
    Source("B.WMF", std::string(50, 'b'));
    dlg.FileList = { "A.WMF", "B.WMF" };
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts with a fresh folder. An A.WMF left from a copying round would count as
        // replaced space and shift the limits.
        fs::remove_all(drives.Host('D') / "OUT");
        Target("B.WMF", std::string(30, 'o'));
        drives.SetSpace('D', c.freeBytes, c.capacity);
        if (c.refusal) {
            ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
                EXPECT_EQ(box.text, c.refusal);
                EXPECT_EQ(box.kind, TMsgDlgType::mtWarning);
            });
            EXPECT_EQ(dlg.Execute(), TCopyResult::Refused);
            // A refusal comes before anything is written: A is absent and the old B is untouched.
            EXPECT_EQ(OutNames(), std::vector<std::string> { "B.WMF" });
            EXPECT_EQ(Out("B.WMF"), std::string(30, 'o'));
        } else {
            EXPECT_EQ(dlg.Execute(), TCopyResult::Completed);
            EXPECT_EQ(Out("A.WMF"), std::string(100, 'a'));
            EXPECT_EQ(Out("B.WMF"), std::string(50, 'b'));
        }
    }
}

TEST_F(CopyBoxTest, FileAsLargeAsItsRoomIsRefused)
{
    // 100 + 10 bytes, 100 free and a 10-byte B to replace: the batch passes, but A needs more
    // room than its own size.
    Source("A.WMF", std::string(100, 'a'));
    // The batch adds up to 110 against 100 free + 10 replaced, which is just enough. For A alone,
    // 100 bytes against 100 free is not, so equality passes in the batch check but fails in the
    // check of a single file.
    Source("B.WMF", std::string(10, 'b'));
    dlg.FileList = { "A.WMF", "B.WMF" };
    const std::string question = "There is insufficient space on the target drive\r\nfor: "
                                 "C:\\PICS\\A.WMF\r\n\r\nDo you wish to cancel the copy process?";
    for (const int answer : { mrYes, mrNo }) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        fs::remove_all(drives.Host('D') / "OUT");
        Target("B.WMF", std::string(10, 'o'));
        drives.SetSpace('D', 100, 1000);
        ui.ExpectBox(answer, [&](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, question);
            EXPECT_EQ(box.kind, TMsgDlgType::mtConfirmation);
            EXPECT_EQ(box.buttons, (TMsgDlgButtons { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }));
        });
        EXPECT_EQ(dlg.Execute(), answer == mrYes ? TCopyResult::Cancelled : TCopyResult::Completed);
        EXPECT_FALSE(OutExists("A.WMF"));
        // Yes ends the run before B is reached, so its old content stays. No skips A alone and B
        // is still replaced.
        EXPECT_EQ(Out("B.WMF"), answer == mrYes ? std::string(10, 'o') : std::string(10, 'b'));
    }
}

// D: has room, but D:\OUT is a small file system mounted below its root: its figures count.
TEST_F(CopyBoxTest, SpaceIsThatOfTheFileSystemHoldingTheTarget)
{
    Source("A.WMF", std::string(100, 'a'));
    dlg.FileList = { "A.WMF" };
    drives.SetSpace('D', GiB, 2 * GiB);
    // The root offers 1 GiB, but the folder has 50 bytes free for a file of 100, so asking the
    // root for its space would wrongly let the copy start.
    drives.SetFolderSpace(drives.Host('D') / "OUT", 50, 1000);
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Insufficient free space on target for selected files");
    });
    EXPECT_EQ(dlg.Execute(), TCopyResult::Refused);
    EXPECT_TRUE(OutNames().empty());
}

TEST_F(CopyBoxTest, DateTextUsesShortDateAndLongTimeButNotAtMidnight)
{
    // The expected dates follow the locale of the machine, as the tested text does, so the test
    // does not depend on one date format.
    const QLocale locale = QLocale::system();
    const std::string date94
        = locale.toString(QDate(1994, 1, 2), QLocale::ShortFormat).toStdString();
    const std::string date95
        = locale.toString(QDate(1995, 6, 1), QLocale::ShortFormat).toStdString();
    EXPECT_EQ(CopyDateText(DosStamp(1994, 1, 2, 0, 0, 0)), date94);
    const std::string text = CopyDateText(DosStamp(1995, 6, 1, 10, 15, 30));
    // rfind with position 0 tests for a prefix: the short date and one space must open the text.
    EXPECT_EQ(text.rfind(date95 + " ", 0), 0u) << text;
    // At 10:15:30 the piece 15:30 is minutes and seconds. The hour is left out of the check
    // because its form varies with the locale.
    EXPECT_NE(text.find("15:30"), std::string::npos) << text; // with seconds
    // Qt's long time format can include the time zone, which a DOS stamp does not know and the
    // text must not show.
    const std::string zone = QDateTime::currentDateTime().timeZoneAbbreviation().toStdString();
    EXPECT_EQ(text.find(zone), std::string::npos) << text;
}

TEST_F(CopyBoxTest, OverwriteQuestionText)
{
    const std::uint32_t sourceStamp = DosStamp(1995, 6, 1, 10, 15, 30);
    const std::uint32_t targetStamp = DosStamp(1994, 1, 2, 0, 0, 0);
    Source("A.WMF", std::string(1234, 'a'), sourceStamp);
    Target("A.WMF", std::string(56, 'o'), targetStamp);
    dlg.FileList = { "A.WMF" };
    // The existing target comes first and the source second. Sizes are plain digits without
    // grouping, as 1234 shows, and the target stamp at midnight gives a date with no time.
    const std::string expected = "Overwrite D:\\OUT\\A.WMF\r\nSize: 56 bytes  Date:"
        + CopyDateText(targetStamp) + "\r\n\r\nwith: C:\\PICS\\A.WMF\r\nSize: 1234 bytes  Date:"
        + CopyDateText(sourceStamp) + "\r\n\r\n";
    ui.ExpectBox(mrYes, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, expected);
        EXPECT_EQ(box.kind, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(box.buttons,
            (TMsgDlgButtons { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbAll }));
    });
    EXPECT_EQ(dlg.Execute(TOverwrite::Ask), TCopyResult::Completed);
    EXPECT_EQ(Out("A.WMF"), std::string(1234, 'a'));
    EXPECT_EQ(ns().GetFileDateTime("D:\\OUT\\A.WMF"), sourceStamp);
}

TEST_F(CopyBoxTest, YesNoAllAndTheNextRunAsksAgain)
{
    for (const char* name : { "A.WMF", "B.WMF", "C.WMF", "D.WMF" }) {
        // The content includes the name, so a file copied under the wrong name would be noticed.
        Source(name, std::string("new ") + name);
        Target(name, "old");
    }
    dlg.FileList = { "A.WMF", "B.WMF", "C.WMF", "D.WMF" };
    // Builds the check for one file. Comparing the start up to the line break is enough to prove
    // which file is being asked about; the full text has its own test.
    auto about = [](const char* name) {
        return [name](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text.rfind(std::string("Overwrite D:\\OUT\\") + name + "\r\n", 0), 0u)
                << box.text;
        };
    };
    ui.ExpectBox(mrYes, about("A.WMF"));
    ui.ExpectBox(mrNo, about("B.WMF"));
    // All covers the current file as well as those after it, so C is replaced too.
    ui.ExpectBox(mrAll, about("C.WMF")); // D follows without a question
    EXPECT_EQ(dlg.Execute(TOverwrite::Ask), TCopyResult::Completed);
    EXPECT_EQ(Out("A.WMF"), "new A.WMF");
    EXPECT_EQ(Out("B.WMF"), "old");
    EXPECT_EQ(Out("C.WMF"), "new C.WMF");
    EXPECT_EQ(Out("D.WMF"), "new D.WMF");

    // All lasts for one run only.
    ui.ExpectBox(mrNo, about("A.WMF"));
    ui.ExpectBox(mrNo, about("B.WMF"));
    ui.ExpectBox(mrNo, about("C.WMF"));
    ui.ExpectBox(mrNo, about("D.WMF"));
    EXPECT_EQ(dlg.Execute(TOverwrite::Ask), TCopyResult::Completed);
}

TEST_F(CopyBoxTest, ReplaceModeAndTheDefaultReplaceSilently)
{
    Source("A.WMF", "new");
    for (const bool byDefault : { true, false }) {
        SCOPED_TRACE(byDefault ? "default" : "Replace");
        // Puts the old content back, since the round before has replaced it.
        Target("A.WMF", "old");
        dlg.FileList = { "A.WMF" };
        EXPECT_EQ(
            byDefault ? dlg.Execute() : dlg.Execute(TOverwrite::Replace), TCopyResult::Completed);
        EXPECT_EQ(Out("A.WMF"), "new");
    }
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(CopyBoxTest, CancelBetweenFiles)
{
    // The overwrite question of A is the moment the user clicks Cancel (or presses Esc);
    // it is acted on before B.
    for (const int answer : { mrYes, mrNo }) {
        // The answer also selects the way to cancel: the round with Yes clicks the button, the one
        // with No presses Esc, so both ways are covered.
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        fs::remove_all(drives.Host('D') / "OUT");
        for (const char* name : { "A.WMF", "B.WMF", "C.WMF" })
            Source(name, name);
        Target("A.WMF", "old");
        dlg.FileList = { "A.WMF", "B.WMF", "C.WMF" };
        // A is answered with Yes in both rounds. It is still copied although Cancel was pressed
        // during its question, because the request waits until the file is done.
        ui.ExpectBox(mrYes, [&](const MessageBoxRequest&) {
            ASSERT_NE(dlg.CopyBox(), nullptr);
            if (answer == mrYes)
                dlg.CopyBox()->BitBtn1->click();
            else
                dlg.CopyBox()->reject(); // Esc
            // Pressing Cancel just sets a flag. The form has to stay open, as the user may still
            // decline to interrupt.
            EXPECT_TRUE(dlg.CopyBox()->CancelPressed);
            EXPECT_TRUE(dlg.CopyBox()->isVisible());
        });
        ui.ExpectBox(answer, [](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, "Do you really want to interrupt the copy process?");
            EXPECT_EQ(box.kind, TMsgDlgType::mtConfirmation);
            EXPECT_EQ(box.buttons, (TMsgDlgButtons { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }));
        });
        const TCopyResult result = dlg.Execute(TOverwrite::Ask);
        EXPECT_EQ(Out("A.WMF"), "A.WMF");
        if (answer == mrYes) {
            EXPECT_EQ(result, TCopyResult::Cancelled);
            EXPECT_EQ(OutNames(), std::vector<std::string> { "A.WMF" });
        } else {
            // The flag was cleared: no second question for C.
            EXPECT_EQ(result, TCopyResult::Completed);
            EXPECT_EQ(Out("B.WMF"), "B.WMF");
            EXPECT_EQ(Out("C.WMF"), "C.WMF");
        }
    }
}

TEST_F(CopyBoxTest, WriteFailureLeavesTheOldTargetAndNoTemporaryFile)
{
    // Larger than the 40000 bytes let through below, so the write fails in the middle of the file.
    std::string big(100000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    Source("BIG.BMP", big);
    Source("NEW.BMP", big);
    Source("LATER.BMP", "later");
    const std::string old = "the previous copy, byte for byte";
    Target("BIG.BMP", old);
    const std::uint32_t oldStamp = *ns().GetFileDateTime("D:\\OUT\\BIG.BMP");

    // BIG already has a target and NEW has none. After the failure the first must still be the old
    // file, down to its date, and the second must not exist, so unfinished data may not stay under
    // the target name.
    for (const char* name : { "BIG.BMP", "NEW.BMP" }) {
        SCOPED_TRACE(name);
        dlg.FileList = { name, "LATER.BMP" };
        drives.FailWritesAfter('D', 40000);
        // Unlike a file that cannot be opened or created, a failed write gives no box and is not
        // skipped: the exception leaves Execute and ends the run.
        EXPECT_THROW(dlg.Execute(), EInOutError);
        // Lifts the limit, so that the next round starts with a working drive.
        drives.FailWritesAfter('D', std::nullopt);
        // The form must be gone even when the run is left by an exception.
        EXPECT_EQ(dlg.CopyBox(), nullptr);
        // The run ended at the failure; LATER was not copied.
        EXPECT_EQ(OutNames(), std::vector<std::string> { "BIG.BMP" });
        EXPECT_EQ(Out("BIG.BMP"), old);
        EXPECT_EQ(ns().GetFileDateTime("D:\\OUT\\BIG.BMP"), oldStamp);
    }
}

TEST_F(CopyBoxTest, TargetThatCannotBeWrittenIsReported)
{
    Source("A.WMF", "a");
    Source("B.WMF", "b");
    // A folder of that name cannot be replaced by a file, so creating the target fails. This is
    // reported and the run moves on to B.
    fs::create_directories(drives.Host('D') / "OUT" / "A.WMF"); // a folder in the way
    dlg.FileList = { "A.WMF", "B.WMF" };
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Could not create: D:\\OUT\\A.WMF");
        EXPECT_EQ(box.kind, TMsgDlgType::mtWarning);
    });
    EXPECT_EQ(dlg.Execute(), TCopyResult::Completed);
    EXPECT_TRUE(fs::is_directory(drives.Host('D') / "OUT" / "A.WMF"));
    EXPECT_EQ(Out("B.WMF"), "b");
}

TEST_F(CopyBoxTest, EmptyListChecksTheDirectoriesAndCopiesNothing)
{
    // No source file is written in this test, so the source folder has to be made by hand to pass
    // the directory check.
    fs::create_directories(drives.Host('C') / "PICS");
    dlg.FileList.clear();
    EXPECT_EQ(dlg.Execute(), TCopyResult::Completed);
    dlg.TargetDir = "D:\\NOPE";
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "\"D:\\NOPE\" Directory not found");
    });
    EXPECT_EQ(dlg.Execute(), TCopyResult::Refused);
    EXPECT_EQ(dlg.TargetDir, "D:\\NOPE"); // not normalised without files
}

// Counts the paints of the source label, whatever file it names.
class SourceLabelPaints : public QObject {
public:
    // Installed on the application, because the label does not exist until Execute builds the
    // form. The filter then sees events of every widget, and the destructor must take it off
    // again.
    SourceLabelPaints() { qApp->installEventFilter(this); }
    ~SourceLabelPaints() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The text has to start with the source folder, which leaves out the target label and
        // labels of other windows.
        if (event->type() == QEvent::Paint)
            if (auto* label = qobject_cast<QLabel*>(watched))
                if (label->text().startsWith("C:\\PICS\\"))
                    ++count;
        // The event is only counted; returning true would swallow it and keep the label from being
        // painted.
        return false;
    }
    int count = 0;
};

TEST_F(CopyBoxTest, ManySmallFilesAreNotDrawnOneByOne)
{
    constexpr int kFiles = 400;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        // Counting from 1000 keeps the names equally long, F1000.WMF to F1399.WMF.
        names.push_back("F" + std::to_string(1000 + i) + ".WMF");
        drives.Write('C', "PICS/" + names.back(), "x");
    }
    // Just the last file has a target already, so the single question comes when the other 399
    // have been copied.
    Target(names.back(), "old");
    dlg.FileList = names;
    SourceLabelPaints paints;
    QElapsedTimer clock;
    clock.start();
    qint64 elapsed = 0;
    int painted = 0;
    // The question about the last file comes over a form brought up to date: it names the
    // file before, copied whole.
    ui.ExpectBox(mrNo, [&](const MessageBoxRequest&) {
        // Time and paints are taken together at the question, so nothing after it upsets their
        // ratio.
        elapsed = clock.elapsed();
        painted = paints.count;
        // The last index is 399, so kFiles - 2 is the file before it, F1398.WMF.
        EXPECT_EQ(
            dlg.CopyBox()->SourceLabel->text().toStdString(), "C:\\PICS\\" + names[kFiles - 2]);
        EXPECT_EQ(
            dlg.CopyBox()->TargetLabel->text().toStdString(), "D:\\OUT\\" + names[kFiles - 2]);
        EXPECT_EQ(dlg.CopyBox()->Gauge->Progress(), 100);
    });
    EXPECT_EQ(dlg.Execute(TOverwrite::Ask), TCopyResult::Completed);
    EXPECT_EQ(OutNames().size(), std::size_t(kFiles));
    EXPECT_GE(painted, 1);
    // At most one paint per draw interval, with three to spare for the first and the forced ones.
    // A run lasting ten intervals may paint 13 times, far below the 399 paints of drawing file by
    // file.
    EXPECT_LE(painted, elapsed / TCCopyBox::kDrawInterval + 3) << "in " << elapsed << " ms";
}

TEST(CopyBoxForm, Layout)
{
    TCCopyBox box;
    EXPECT_EQ(box.windowTitle(), "Copying...");
    EXPECT_EQ(box.size(), QSize(357, 152));
    EXPECT_EQ(box.Panel1->geometry(), QRect(10, 8, 337, 93));
    EXPECT_EQ(box.SourceLabel->geometry(), QRect(68, 12, 249, 13));
    EXPECT_EQ(box.TargetLabel->geometry(), QRect(68, 28, 249, 13));
    EXPECT_EQ(box.Gauge->geometry(), QRect(24, 56, 285, 21));
    EXPECT_EQ(box.Gauge->MinValue(), 0);
    EXPECT_EQ(box.Gauge->MaxValue(), 100);
    EXPECT_EQ(box.BitBtn1->geometry(), QRect(134, 112, 89, 29));
    EXPECT_EQ(box.BitBtn1->text(), "Cancel");
    // There is no close button in the frame, and a close request from elsewhere must be ignored as
    // well: the form stays visible after close().
    EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
    box.show();
    box.close();
    EXPECT_TRUE(box.isVisible());
}

} // namespace
