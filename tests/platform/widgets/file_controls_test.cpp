/*
 * Drives the drive box, directory list, file list and filter box over temporary drives, first
 * alone and then wired together. A choice travels from the drive box to the directory list and on
 * to the file list, or from the filter box to the file list, and the tests record what the
 * `OnChange` handlers see to pin that order. Current directories live in the single
 * `DosNamespace`, which the controls both read and change. The fixture therefore sets C:\CLIPART
 * before a test creates its controls, as they start from the current directory.
 */
#include "platform/dos/dos_file.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/drive_combo_box.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/filter_combo_box.h"
#include "tests/support/temp_drives.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <gtest/gtest.h>

namespace {

class FileControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C', DRIVE_FIXED);
        drives.Map('D', DRIVE_FIXED);
        drives.MapRemovableSet('A', { "DISK1" });
        // Leaves A: mapped but without a disk, which the drive box's first row and the refused
        // `SetDrive('A')` depend on.
        DosNamespace::Instance().EjectDisk('A');
        for (const char* name : { "b.wmf", "A.WMF", "c.bmp", "d.ico", "readme.txt" })
            drives.Write('C', std::string("CLIPART/") + name, "x");
        std::filesystem::create_directories(drives.Host('C') / "CLIPART" / "zoo");
        std::filesystem::create_directories(drives.Host('C') / "CLIPART" / "Animals");
        // A folder whose name fits `*.wmf`: the directory list must show it and the file list must
        // not.
        std::filesystem::create_directories(drives.Host('C') / "CLIPART" / "sub.wmf");
        drives.Write('D', "ART/one.wmf", "x");
        // Comes last because the folder must exist by then. A fatal failure in `SetUp` keeps the
        // test body from running.
        ASSERT_TRUE(ns().SetCurrentDir("C:\\CLIPART"));
    }
    static DosNamespace& ns() { return DosNamespace::Instance(); }
    TempDrives drives;
};

TEST_F(FileControls, DriveBoxListsMappedDrivesWithTheirVolume)
{
    TDriveComboBox box;
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0).toStdString(), "a:"); // no disk in it
    EXPECT_EQ(box.itemText(1).toStdString(), "c: [C]");
    EXPECT_EQ(box.itemText(2).toStdString(), "d: [D]");
    // The drive comes from the current directory, C:\CLIPART. Its row is 1, as a: takes row 0 even
    // without a disk.
    EXPECT_EQ(box.Drive(), 'C');
    EXPECT_EQ(box.currentIndex(), 1);
}

TEST_F(FileControls, DirectoryListShowsTheOpenPathThenTheSubfolders)
{
    TDirectoryListBox list;
    EXPECT_EQ(list.Directory(), "C:\\CLIPART");
    struct Row {
        std::string text;
        int depth;
        bool open;
    };
    // Depth counts the folders above a row: the root has 0, CLIPART 1 and its subfolders 2. Only
    // the rows on the open path have `open` set.
    const std::vector<Row> expected = {
        { "c:\\", 0, true },
        { "CLIPART", 1, true },
        { "Animals", 2, false },
        { "sub.wmf", 2, false },
        { "zoo", 2, false },
    };
    // Stops the test on a mismatch, because the loop indexes the entries by the expected count.
    ASSERT_EQ(list.Entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.Entries()[i].text, expected[i].text) << "row " << i;
        EXPECT_EQ(list.Entries()[i].depth, expected[i].depth) << "row " << i;
        EXPECT_EQ(list.Entries()[i].open, expected[i].open) << "row " << i;
    }
    // The open folder is marked; it is the current row (the keyboard's) only with the focus.
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(list.row(list.selectedItems().front()), 1);
    EXPECT_EQ(list.currentRow(), -1);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    // The list is never shown, so it gets no focus of its own; `sendEvent` delivers the event
    // directly and returns once it is handled.
    QApplication::sendEvent(&list, &in);
    EXPECT_EQ(list.currentRow(), 1);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&list, &out);
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_EQ(list.selectedItems().size(), 1);
}

TEST_F(FileControls, OpeningAFolderMakesItCurrentAndTheFileListFollows)
{
    TDirectoryListBox dirs;
    TFileListBox files;
    files.SetMask("*.wmf");
    dirs.FileList = &files;
    int changes = 0;
    dirs.OnChange = [&] { ++changes; };

    // Double-click on "zoo".
    emit dirs.itemActivated(dirs.item(4));
    // Row 4 is "zoo" because rows 0 to 3 are c:\, CLIPART, Animals and sub.wmf. The list, the
    // namespace and the file list must all agree on the new directory.
    EXPECT_EQ(dirs.Directory(), "C:\\CLIPART\\zoo");
    EXPECT_EQ(ns().CurrentDir(), "C:\\CLIPART\\zoo");
    EXPECT_EQ(files.Directory(), "C:\\CLIPART\\zoo");
    EXPECT_EQ(files.Count(), 0);
    EXPECT_EQ(changes, 1);

    // The same directory again, in another case: nothing happens.
    dirs.SetDirectory("c:\\clipart\\ZOO");
    EXPECT_EQ(changes, 1);

    // Up to the root through its line.
    emit dirs.itemActivated(dirs.item(0));
    EXPECT_EQ(dirs.Directory(), "C:\\");
    EXPECT_EQ(changes, 2);

    // A directory that cannot be opened throws and leaves the old state whole: same directory, no
    // further change reported.
    EXPECT_THROW(dirs.SetDirectory("C:\\NOWHERE"), EInOutError);
    EXPECT_EQ(dirs.Directory(), "C:\\");
    EXPECT_EQ(changes, 2);
}

TEST_F(FileControls, FileListHoldsTheBareNamesMatchingTheMask)
{
    struct Case {
        std::string mask;
        std::vector<std::string> names;
    } cases[] = {
        { "*.wmf", { "A.WMF", "b.wmf" } }, // case-blind, no folders
        { "*.bmp", { "c.bmp" } },
        { "*.wmf;*.ico", { "A.WMF", "b.wmf", "d.ico" } },
        { "*.pcx", {} },
    };
    // One list serves all the cases, so each `SetMask` has to reread and drop the names of the
    // mask before; the last case must end up empty.
    TFileListBox files;
    for (const Case& c : cases) {
        files.SetMask(c.mask);
        EXPECT_EQ(files.Items(), c.names) << c.mask;
    }
}

TEST_F(FileControls, FileNameJoinsTheDirectoryAndTheCurrentItem)
{
    TFileListBox files;
    files.SetMask("*.wmf");
    // With no current item the result is empty, not the bare directory.
    EXPECT_EQ(files.FileName(), "");
    // Index 1 is b.wmf, since A.WMF is listed first although the fixture writes it second.
    files.SetItemIndex(1);
    EXPECT_EQ(files.FileName(), "C:\\CLIPART\\b.wmf");

    // Written before `SetDirectory` reads the root, where it is the one match and so index 0.
    drives.Write('C', "top.wmf", "x");
    files.SetDirectory("C:\\");
    files.SetItemIndex(0);
    EXPECT_EQ(files.FileName(), "C:\\top.wmf"); // no doubled backslash at a root
}

TEST_F(FileControls, UpdateRereadsAndMakesItsDirectoryCurrent)
{
    TFileListBox files;
    files.SetMask("*.wmf");
    ASSERT_EQ(files.Count(), 2);
    drives.Write('C', "CLIPART/new.wmf", "x");
    // Takes the host's path, not the DOS one, and comes before `Update`, which has to list the new
    // file.
    ns().ForgetFolder(drives.Host('C') / "CLIPART");
    ASSERT_TRUE(ns().SetCurrentDir("D:\\ART"));
    ASSERT_TRUE(ns().SetCurrentDir("C:\\"));

    files.Update();
    EXPECT_EQ(files.Items(), (std::vector<std::string> { "A.WMF", "b.wmf", "new.wmf" }));
    EXPECT_EQ(ns().CurrentDrive(), 'C');
    EXPECT_EQ(ns().CurrentDir(), "C:\\CLIPART");
}

TEST_F(FileControls, SeveralFilesCanBeSelected)
{
    TFileListBox files;
    files.SetMask("*.*");
    EXPECT_EQ(files.selectionMode(), QAbstractItemView::ExtendedSelection);
    files.SetSelected(0, true);
    // Adds to the selection without clearing row 0, and row 1 between them stays unselected, so
    // this is not a range.
    files.SetSelected(2, true);
    EXPECT_EQ(files.SelCount(), 2);
    EXPECT_TRUE(files.Selected(2));
    EXPECT_FALSE(files.Selected(1));
}

TEST_F(FileControls, FilterSetsTheMaskBeforeItsOwnHandlerRuns)
{
    TFileListBox files;
    TFilterComboBox filter;
    // Descriptions and masks alternate between the bars: six pieces make three rows, and the first
    // row's mask applies until another is chosen.
    filter.SetFilter("Windows meta file wmf|*.wmf|Bitmap files bmp|*.bmp|Icon file ico|*.ico");
    filter.FileList = &files;
    ASSERT_EQ(filter.count(), 3);
    EXPECT_EQ(filter.itemText(1).toStdString(), "Bitmap files bmp");
    EXPECT_EQ(filter.Mask(), "*.wmf");

    std::string seen;
    // Reads the file list from inside the handler. "*.ico 1" can come out only if the mask is set
    // and the folder reread, finding d.ico, before the handler runs.
    filter.OnChange = [&] { seen = files.Mask() + " " + std::to_string(files.Count()); };
    filter.SetItemIndex(2);
    EXPECT_EQ(filter.Mask(), "*.ico");
    EXPECT_EQ(seen, "*.ico 1");
}

// Columns from the first to the last red pixel left of `limit`.
int RedSpan(const QImage& image, int limit)
{
    // These starting values let the first red pixel set both ends, so a single red column gives 1.
    // With no red at all the result is negative: -1 - 300 + 1 = -300 for an image 300 wide.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < std::min(limit, image.width()); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Accepts solid and darker red but not the pale edges of smoothed letters: (255, 128,
            // 128) fails on green and blue.
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return right - left + 1;
}

TEST(FilterComboBox, LongestDescriptionIsDrawnWhole)
{
    // The Clipart page's box: 156 x 23, bold Arial of 12 pixels in red.
    const QString longest = "Windows meta file wmf";
    TFilterComboBox box;
    box.resize(156, 23);
    QFont font("Arial");
    font.setPixelSize(12);
    font.setBold(true);
    box.setFont(font);
    QPalette palette = box.palette();
    palette.setColor(QPalette::ButtonText, Qt::red);
    box.setPalette(palette);
    box.SetFilter(longest.toStdString() + "|*.wmf|Bitmap files bmp|*.bmp");
    EXPECT_GE(box.TextRect().width(), box.fontMetrics().horizontalAdvance(longest));

    // The text alone, drawn with room to spare.
    QImage alone(300, 23, QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        // The block ends the painter before the image is read.
        QPainter painter(&alone);
        painter.setFont(font);
        painter.setPen(Qt::red);
        // The 4-pixel indent keeps the first letter clear of the image's edge. It does not affect
        // the result, as `RedSpan` measures a width and not a position.
        painter.drawText(
            alone.rect().adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, longest);
    }
    // The arrow is drawn in the text colour too; only the face left of its button counts.
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.subControls = QStyle::SC_All;
    const QRect arrow
        = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &box);
    QImage face(box.size(), QImage::Format_RGB32);
    box.render(&face);
    // The limit is exclusive, so the first two columns of the arrow's rectangle still count: with
    // its left at 136, columns 0 to 137 are searched. Text cut short would give a smaller span
    // than the text drawn alone.
    EXPECT_EQ(RedSpan(face, arrow.left() + 2), RedSpan(alone, alone.width()));
}

TEST_F(FileControls, DriveChangeMovesTheDirectoryListFirst)
{
    TDriveComboBox drive;
    TDirectoryListBox dirs;
    TFileListBox files;
    files.SetMask("*.wmf");
    // The drive box and the directory list point at each other, so a change from either side
    // reaches the other and must not come back as a second report.
    drive.DirList = &dirs;
    dirs.DriveCombo = &drive;
    dirs.FileList = &files;
    // Each drive keeps its own current directory. Visiting D:\ART first is what makes
    // `SetDrive('D')` open that folder and not the root.
    ASSERT_TRUE(ns().SetCurrentDir("D:\\ART"));
    ASSERT_TRUE(ns().SetCurrentDir("C:\\CLIPART"));

    std::vector<std::string> order;
    dirs.OnChange = [&] { order.push_back("dir " + dirs.Directory()); };
    drive.OnChange = [&] { order.push_back(std::string("drive ") + drive.Drive()); };
    drive.SetDrive('D');
    // One entry from each control, the directory first: by the time the drive's handler runs, the
    // directory list has already moved.
    EXPECT_EQ(order, (std::vector<std::string> { "dir D:\\ART", "drive D" }));
    EXPECT_EQ(files.Items(), std::vector<std::string> { "one.wmf" });
    EXPECT_EQ(drive.currentText().toStdString(), "d: [D]");

    // A drive without a disk is refused and nothing moves.
    order.clear();
    // The drive box has to fall back to D, and neither handler may run, which the empty `order`
    // shows.
    EXPECT_THROW(drive.SetDrive('A'), EInOutError);
    EXPECT_EQ(drive.Drive(), 'D');
    EXPECT_EQ(dirs.Directory(), "D:\\ART");
    EXPECT_TRUE(order.empty());

    // A directory on another drive moves the drive box along, quietly.
    dirs.SetDirectory("C:\\CLIPART");
    EXPECT_EQ(drive.Drive(), 'C');
    // Only the directory list's handler reports; the drive box shows C without calling its own.
    EXPECT_EQ(order, std::vector<std::string> { "dir C:\\CLIPART" });
}

}
