/*
 * Tests the icon list box against temporary drives and a replaced extractor, so no real icon file
 * is needed. The fixture installs two lambdas, one counting icons and one delivering them, and
 * both record their calls. The tests then load files, paint the box or query it, and compare those
 * records with what the box holds and shows. The extractor is shared by the whole class, so it has
 * to be put back after each test.
 */
#include "controls/icon_list_box.h"
#include "platform/graphics/color.h"
#include "platform/pictures/icon.h"
#include "tests/support/temp_drives.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace {

QRgb Rgb(TColor color)
{
    // System colours such as clHighlight must be resolved to real ones first. The low byte is red
    // and the third is blue, so 0xFF0000 comes out as pure blue.
    const TColor c = ColorToRGB(color);
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// qRgb makes it fully opaque, so a drawn icon pixel can be compared exactly.
constexpr QRgb kIconColour = qRgb(200, 30, 40);

// An extractor double: counts per file name, a solid icon per index, and a record of every
// call so the tests see what was extracted and when.
class IconListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C');
        // The files only have to exist, since their icon counts come from the table below.
        // GONE.DLL is left out on purpose of the missing-file tests.
        for (const char* name : { "MANY.DLL", "SOME.ICL", "NONE.EXE", "BAD.DLL" })
            drives.Write('C', std::string("ICONS/") + name, "x");
        // The map compares names letter by letter, so the lower-case spelling needs its own entry;
        // without it that load would count 0 icons.
        counts = { { "C:\\ICONS\\MANY.DLL", 100 }, { "c:\\icons\\many.dll", 100 },
            { "C:\\ICONS\\SOME.ICL", 3 }, { "C:\\ICONS\\NONE.EXE", 0 },
            { "C:\\ICONS\\BAD.DLL", 2 } };
        TIconListBox::Extractor() = { [this](const std::string& name) {
                                         ++countCalls;
                                         const auto it = counts.find(name);
                                         return it == counts.end() ? 0 : it->second;
                                     },
            [this](const std::string& name, int index) -> std::unique_ptr<TIcon> {
                // Noted before the failure case below, so failed requests are recorded too, and
                // repeats are kept.
                extracted.push_back(index);
                // overrideCursor() is null while no override is set, so that is tested before the
                // shape. The flag describes the latest extraction only.
                cursorDuringExtract = QApplication::overrideCursor() != nullptr
                    && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                if (name.find("BAD") != std::string::npos)
                    return nullptr;
                QImage image(32, 32, QImage::Format_ARGB32);
                image.fill(kIconColour);
                auto icon = std::make_unique<TIcon>();
                icon->Assign(image);
                return icon;
            } };
    }
    // The lambdas hold this fixture's address, so they must not outlive it in the shared
    // extractor.
    void TearDown() override { TIconListBox::ResetExtractor(); }

    // Drops order and repeats; a test that cares how often an icon was asked for must look at
    // `extracted` itself.
    std::set<int> Extracted() const { return { extracted.begin(), extracted.end() }; }

    TempDrives drives;
    std::map<std::string, int> counts;
    std::vector<int> extracted;
    int countCalls = 0;
    bool cursorDuringExtract = false;
};

TEST_F(IconListBoxTest, StartsEmptyEnabledFourByOne)
{
    TIconListBox box;
    // -1 stands for no file counted, as opposed to 0 for a file without icons.
    EXPECT_EQ(box.NumberOfIcons(), -1);
    EXPECT_EQ(box.ItemCount(), 0);
    EXPECT_TRUE(box.isEnabled());
    EXPECT_TRUE(box.AutoDisable());
    EXPECT_TRUE(box.EnableCaching());
    EXPECT_EQ(box.XIcons(), 4);
    EXPECT_EQ(box.YIcons(), 1);
    // Four cells of 38 and a border pixel on each side make 154; a 17-pixel scroll bar, one row of
    // 38 and 1 more make 56.
    EXPECT_EQ(box.size(), QSize(38 * 4 + 2, 17 + 38 + 1));
}

TEST_F(IconListBoxTest, TwelveBySixIs458By246AndIgnoresNonPositiveCounts)
{
    TIconListBox box;
    box.SetXIcons(12);
    box.SetYIcons(6);
    // 12 * 38 + 2 = 458 and 17 + 6 * 38 + 1 = 246.
    EXPECT_EQ(box.size(), QSize(458, 246));
    for (int bad : { 0, -1, -40 }) {
        box.SetXIcons(bad);
        box.SetYIcons(bad);
        EXPECT_EQ(box.XIcons(), 12) << bad;
        EXPECT_EQ(box.YIcons(), 6) << bad;
        EXPECT_EQ(box.size(), QSize(458, 246)) << bad;
    }
}

TEST_F(IconListBoxTest, HundredIconsRunDownColumnsOfSixAndOnlyPaintedCellsAreExtracted)
{
    TIconListBox box;
    box.SetXIcons(12);
    box.SetYIcons(6);
    box.SetFileName("C:\\ICONS\\MANY.DLL");
    EXPECT_EQ(box.NumberOfIcons(), 100);
    EXPECT_EQ(box.ItemCount(), 100);
    EXPECT_TRUE(extracted.empty()) << "a load with caching only counts";
    EXPECT_EQ(box.Objects(0), nullptr);

    box.show();
    const QImage shot = box.grab().toImage();
    std::set<int> visible;
    // 12 columns of 6 hold 72 cells, so the first paint may ask for icons 0 to 71 and no others.
    for (int i = 0; i < 72; ++i)
        visible.insert(i);
    EXPECT_EQ(Extracted(), visible);

    // Down a column of six, then the next column; cells 38 x 38 inside the border.
    EXPECT_EQ(box.visualItemRect(box.item(0)), QRect(0, 0, 38, 38));
    EXPECT_EQ(box.visualItemRect(box.item(5)), QRect(0, 5 * 38, 38, 38));
    EXPECT_EQ(box.visualItemRect(box.item(6)), QRect(38, 0, 38, 38));
    // 71 = 11 * 6 + 5, hence column 11, row 5.
    EXPECT_EQ(box.visualItemRect(box.item(71)), QRect(11 * 38, 5 * 38, 38, 38));
    QApplication::processEvents();
    EXPECT_TRUE(box.horizontalScrollBar()->isVisible());
    EXPECT_EQ(box.horizontalScrollBar()->height(), 17);
    // 100 icons in columns of six need 17 columns and only 12 fit, so there must be room to
    // scroll.
    EXPECT_GT(box.horizontalScrollBar()->maximum(), 0);

    // Each icon once: painting again extracts nothing new.
    const std::size_t calls = extracted.size();
    box.grab();
    EXPECT_EQ(extracted.size(), calls);
    ASSERT_NE(box.Objects(71), nullptr);
    // 72 is the first icon of the thirteenth column, outside the painted area.
    EXPECT_EQ(box.Objects(72), nullptr);

    // Scrolling to the end brings the rest in.
    box.horizontalScrollBar()->setValue(box.horizontalScrollBar()->maximum());
    box.grab();
    EXPECT_TRUE(Extracted().contains(99));
}

TEST_F(IconListBoxTest, SameNameDoesNotReloadOtherLetterCaseDoes)
{
    TIconListBox box;
    int changes = 0;
    box.OnFileChange = [&](TIconListBox* sender) {
        EXPECT_EQ(sender, &box);
        ++changes;
    };
    box.SetFileName("C:\\ICONS\\MANY.DLL");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(countCalls, 1);
    // Fetches the icon without any painting and leaves it stored where Objects() finds it.
    box.GetIcon(3);
    TIcon* kept = box.Objects(3);
    ASSERT_NE(kept, nullptr);

    box.SetFileName("C:\\ICONS\\MANY.DLL");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(countCalls, 1);
    // The same pointer, not merely an equal icon: nothing was released and extracted again.
    EXPECT_EQ(box.Objects(3), kept);

    box.SetFileName("c:\\icons\\many.dll");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(countCalls, 2);
    EXPECT_EQ(box.NumberOfIcons(), 100);
    EXPECT_EQ(box.Objects(3), nullptr) << "a reload releases the old icons";
}

TEST_F(IconListBoxTest, SelectionAndCountAfterEachKindOfLoad)
{
    TIconListBox box;
    EXPECT_EQ(box.ItemIndex(), -1);
    box.SetFileName("C:\\ICONS\\SOME.ICL");
    // Loading a file with icons selects the first one; the empty file below leaves nothing
    // selected.
    EXPECT_EQ(box.ItemIndex(), 0);
    EXPECT_EQ(box.NumberOfIcons(), 3);
    EXPECT_TRUE(box.isEnabled());

    box.SetFileName("C:\\ICONS\\NONE.EXE");
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(box.NumberOfIcons(), 0);
    EXPECT_EQ(box.ItemCount(), 0);
    EXPECT_TRUE(box.isEnabled()) << "the file exists";

    box.SetFileName("C:\\ICONS\\GONE.DLL");
    EXPECT_EQ(box.NumberOfIcons(), -1);
    EXPECT_EQ(box.ItemCount(), 0);
    EXPECT_FALSE(box.isEnabled());
    // Three loads but two counts, for SOME.ICL and NONE.EXE.
    EXPECT_EQ(countCalls, 2) << "a missing file is not asked for icons";
}

TEST_F(IconListBoxTest, AutoDisableBothWays)
{
    TIconListBox box;
    box.SetFileName("C:\\ICONS\\GONE.DLL");
    EXPECT_FALSE(box.isEnabled());
    // Switching the option acts on the file already set, with no new load: off enables the box, on
    // disables it again while the file is missing.
    box.SetAutoDisable(false);
    EXPECT_TRUE(box.isEnabled());
    box.SetAutoDisable(true);
    EXPECT_FALSE(box.isEnabled());
    box.SetFileName("C:\\ICONS\\SOME.ICL");
    EXPECT_TRUE(box.isEnabled());

    TIconListBox manual;
    manual.SetAutoDisable(false);
    manual.SetFileName("C:\\ICONS\\GONE.DLL");
    EXPECT_TRUE(manual.isEnabled());
}

TEST_F(IconListBoxTest, CachingOffExtractsEverythingBehindTheHourglass)
{
    TIconListBox box;
    box.SetFileName("C:\\ICONS\\SOME.ICL");
    EXPECT_TRUE(extracted.empty());
    // Switching caching off reloads the current file at once, which gives the second count and
    // fetches all three icons in order before any paint.
    box.SetEnableCaching(false);
    EXPECT_EQ(extracted, (std::vector<int> { 0, 1, 2 }));
    EXPECT_TRUE(cursorDuringExtract);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is put back";
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(box.Objects(i), nullptr) << i;
    EXPECT_EQ(countCalls, 2);

    // Back on: nothing until the next load.
    box.SetEnableCaching(true);
    EXPECT_EQ(countCalls, 2);
    // Icons already fetched stay in place when caching returns.
    EXPECT_NE(box.Objects(2), nullptr);
}

TEST_F(IconListBoxTest, IconIsCentredInItsCell)
{
    TIconListBox box;
    box.SetFileName("C:\\ICONS\\SOME.ICL");
    // Two cells wide: item 1 is drawn in the right one, and the left one must stay black.
    QImage image(2 * 38, 38, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        TCanvas canvas(&image);
        // The cell background is taken from the canvas brush, so blue marks what the icon leaves
        // free.
        canvas.Brush.Color = clBlue;
        box.DrawItem(canvas, 1, Rect(38, 0, 76, 38), 0);
    }
    // A 32-pixel icon in a 38-pixel cell leaves (38 - 32) / 2 = 3 on each side, so it covers x 41
    // to 72 and y 3 to 34. The probes lie just inside and just outside those edges.
    struct Probe {
        int x, y;
        QRgb expected;
    };
    for (const Probe& p :
        { Probe { 40, 2, Rgb(clBlue) }, Probe { 41, 3, kIconColour }, Probe { 72, 34, kIconColour },
            Probe { 73, 35, Rgb(clBlue) }, Probe { 41, 35, Rgb(clBlue) } })
        EXPECT_EQ(image.pixel(p.x, p.y), p.expected) << p.x << "," << p.y;
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 0)) << "nothing outside the cell";
}

TEST_F(IconListBoxTest, SelectedCellOnHighlightOthersOnControlColour)
{
    TIconListBox box;
    box.SetXIcons(2);
    box.SetFileName("C:\\ICONS\\SOME.ICL");
    box.show();
    const QImage shot = box.grab().toImage();
    // Item 0 (selected) at 1,1 inside the border; item 1 beside it (one row).
    EXPECT_EQ(shot.pixel(1 + 2, 1 + 2), Rgb(clHighlight));
    // Offset 2 is the last pixel of the margin, where the background shows, and offset 3 the first
    // of the icon.
    EXPECT_EQ(shot.pixel(1 + 3, 1 + 3), kIconColour);
    EXPECT_EQ(shot.pixel(1 + 38 + 2, 1 + 2), Rgb(clWindow));
    EXPECT_EQ(shot.pixel(1 + 38 + 3, 1 + 3), kIconColour);
}

TEST_F(IconListBoxTest, UndeliverableIconLeavesTheCellFilledAndIsAskedOnce)
{
    TIconListBox box;
    box.SetFileName("C:\\ICONS\\BAD.DLL");
    box.show();
    const QImage shot = box.grab().toImage();
    // The load selected item 0, so the highlight shows where its icon would have begun.
    EXPECT_EQ(shot.pixel(1 + 3, 1 + 3), Rgb(clHighlight));
    // The middle of item 1's cell, which an icon would have covered.
    EXPECT_EQ(shot.pixel(1 + 38 + 16, 1 + 16), Rgb(clWindow));
    box.grab();
    // The second paint adds no entry, so a failed request is remembered as well.
    EXPECT_EQ(extracted, (std::vector<int> { 0, 1 }));
}

}

TEST_F(IconListBoxTest, ScreenReadersSeeEveryIconTheSelectionAndTheCount)
{
    TIconListBox box;
    box.setAccessibleName("Icons");
    box.SetFileName("C:\\ICONS\\SOME.ICL");
    box.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "Icons");
    QAccessibleTableInterface* table = a->tableInterface();
    ASSERT_NE(table, nullptr);
    // The product checks the number of cells whichever way the table runs.
    ASSERT_EQ(table->rowCount() * table->columnCount(), 3);
    // Moved away from the item the load selected, so the state must follow a later change.
    box.SetItemIndex(1);
    std::vector<std::string> names;
    int selected = -1;
    for (int i = 0; i < 3; ++i) {
        // Rows 0 to 2 of column 0: readers meet the icons as one column, although the box shows
        // them in a row.
        QAccessibleInterface* cell = table->cellAt(i, 0);
        ASSERT_NE(cell, nullptr) << i;
        names.push_back(cell->text(QAccessible::Name).toStdString());
        if (cell->state().selected)
            selected = i;
    }
    // The spoken names count from 1, the item indexes from 0.
    EXPECT_EQ(names, (std::vector<std::string> { "Icon 1", "Icon 2", "Icon 3" }));
    EXPECT_EQ(selected, 1);
    // The loop keeps only the last selected cell it meets; this rules out a second one.
    EXPECT_EQ(table->selectedCellCount(), 1);
}
