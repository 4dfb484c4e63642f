/*
 * Tests the owner-drawn list box by itself: paging with rows of uneven height, selection by typed
 * letter, and what assistive tools read from it. Input arrives as scroll bar actions and key
 * events, and results are read back through the list's own indexes and rectangles or its
 * accessible interface. The list sorts its items, so expected positions follow the sorted order
 * and not the order in which they were given.
 */
#include "viewer/owner_draw_list_box.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <set>

namespace {

// Rows of uneven heights, none of them 16 pixels, in a list of the Fonts page's size.
struct UnevenList {
    TOwnerDrawListBox list;
    UnevenList(int count)
    {
        list.resize(336, 243);
        std::vector<std::string> items;
        // Names run aa, ab and on to az, then ba for row 26. They are already in sorted order, so
        // a row's index matches the number its height is worked out from.
        for (int i = 0; i < count; ++i)
            items.push_back(std::string(1, char('a' + i / 26)) + char('a' + i % 26));
        // Set before the items are added. Heights run from 20 to 42: row 1 gets 27, row 3 gets 41,
        // and row 4 gets 25, since 28 % 23 is 5.
        list.OnMeasureItem
            = [](TOwnerDrawListBox*, int index, int& height) { height = 20 + (index * 7) % 23; };
        list.SetItems(items);
        list.show();
    }
    // The rows wholly on the screen.
    std::set<int> Shown()
    {
        std::set<int> shown;
        for (int i = 0; i < list.Count(); ++i) {
            const TRect r = list.ItemRect(i);
            if (!r.IsEmpty() && r.Bottom <= list.height() - 2)
                shown.insert(i);
        }
        return shown;
    }
};

}

TEST(OwnerDrawListBox, PagingThroughTheTroughShowsEveryRow)
{
    UnevenList u(60);
    QScrollBar* bar = u.list.findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    // The upward pass starts where the downward one stopped, at the end of the list.
    for (auto action : { QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderPageStepSub }) {
        std::set<int> seen = u.Shown();
        // A step that has any effect moves the top by at least one row, so 60 steps are enough for
        // 60 rows; the break ends the pass sooner.
        for (int step = 0; step < 60; ++step) {
            const int top = u.list.TopIndex();
            const std::set<int> before = u.Shown();
            bar->triggerAction(action);
            if (u.list.TopIndex() == top)
                break;
            const std::set<int> after = u.Shown();
            seen.insert(after.begin(), after.end());
            // The row next to the page just left is wholly on the new page.
            const int next
                = action == QAbstractSlider::SliderPageStepAdd ? *before.rbegin() + 1 : top - 1;
            // Going down from a page whose last whole row is 7, row 8 must be shown in full; going
            // up from top row 8, row 7 must be. A next row past the end is excused.
            EXPECT_TRUE(after.contains(next) || next >= u.list.Count()) << "from top " << top;
        }
        EXPECT_EQ(seen.size(), 60u) << "a page skipped rows";
    }
}

TEST(OwnerDrawListBox, TypingALetterSelectsTheNextItemStartingWithIt)
{
    TOwnerDrawListBox list;
    list.resize(200, 200);
    list.SetItems({ "Times", "courier2", "Arial", "Courier", "Comic" });
    int clicks = 0;
    list.OnClick = [&](TOwnerDrawListBox*) { ++clicks; };
    auto type = [&](const char* text) {
        // The key code is 0, so the list has just the event's text to go by.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(&list, &press);
        return list.ItemIndex() < 0 ? std::string() : list.Items()[std::size_t(list.ItemIndex())];
    };
    // Sorted: Arial, Comic, Courier, courier2, Times.
    EXPECT_EQ(type("c"), "Comic");
    // Case is ignored and the search starts after the current item, so C moves from Comic to
    // Courier.
    EXPECT_EQ(type("C"), "Courier");
    EXPECT_EQ(type("c"), "courier2");
    EXPECT_EQ(type("c"), "Comic"); // round from the end
    EXPECT_EQ(type("t"), "Times");
    EXPECT_EQ(type("z"), "Times"); // no such item: nothing moves
    // Six keys were sent, and the z that matched nothing must not count as a click.
    EXPECT_EQ(clicks, 5);
}

TEST(OwnerDrawListBox, ScreenReadersSeeEachNameTheSelectionAndTheCount)
{
    TOwnerDrawListBox list;
    // Too low for six rows, so some items are out of sight while the children are counted.
    list.resize(200, 60);
    list.setAccessibleName("Fonts installed in your system");
    list.SetItems({ "Times", "Arial", "Courier", "Comic", "Symbol", "Zapf" });
    list.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::List);
    EXPECT_EQ(a->text(QAccessible::Name), "Fonts installed in your system");
    ASSERT_EQ(a->childCount(), 6); // every item, also those scrolled out of sight
    list.SetItemIndex(5);
    std::vector<std::string> names;
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* row = a->child(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->state().selected, i == 5) << i;
        // Looking a row up by its interface must lead back to the index it was fetched with.
        EXPECT_EQ(a->indexOfChild(row), i);
        EXPECT_EQ(row->parent(), a);
        names.push_back(row->text(QAccessible::Name).toStdString());
    }
    EXPECT_EQ(names,
        (std::vector<std::string> { "Arial", "Comic", "Courier", "Symbol", "Times", "Zapf" }));
    EXPECT_FALSE(a->child(5)->rect().isEmpty()); // scrolled into view
    // A new filling: the rows read the new items, and rows past the end are gone.
    list.SetItems({ "Liberation Sans" });
    // The interface fetched before the refill is used again, so it has to follow the list's
    // current items.
    EXPECT_EQ(a->childCount(), 1);
    EXPECT_EQ(a->child(0)->text(QAccessible::Name), "Liberation Sans");
}
