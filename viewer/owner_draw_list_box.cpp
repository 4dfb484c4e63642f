/*
 * Lays out, paints and drives a list of rows with differing heights, scrolled by whole rows, and
 * describes it to assistive tools. Layout, hit-testing, paging and painting walk the rows from
 * topIndex_ and add up ItemHeight, which asks the owner once and keeps the answer. topIndex_ is
 * mirrored in the scroll bar: code that moves it sets the bar with signals blocked, while the
 * user's scrolling comes back through valueChanged. Mouse, keys and the accessible action meet in
 * SelectByUser, which raises OnClick. OnMeasureItem has to be set before SetItems, which measures
 * the last rows at once.
 */
#include "viewer/owner_draw_list_box.h"

#include "platform/widgets/widget_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QWheelEvent>
#include <algorithm>
#include <map>
#include <mutex>

namespace {

constexpr int kScrollBarWidth = 17;

// One row as assistive tools see it: its text, whether it is selected, where it is, and the
// action that chooses it as a click would.
class listbox_ItemAccessible : public TAccessibleLeaf, public QAccessibleActionInterface {
public:
    listbox_ItemAccessible(TOwnerDrawListBox* list, int index)
        : list_(list)
        , index_(index)
    {
    }

    // A tool may hold this row after the list is destroyed, when the QPointer is null, or after it
    // is refilled with fewer rows, when the index is too high. The object stands for a position,
    // not a text: after SetItems it reports whatever now sits at index_.
    bool isValid() const override { return list_ && index_ < list_->Count(); }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(list_.data());
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return QString::fromStdString(list_->Items()[std::size_t(index_)]);
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // A row scrolled out of view has an empty rectangle; one cut off by the bottom edge still
        // reports its full height.
        const QRect r = list_->ItemRect(index_).ToQRect();
        return r.isEmpty() ? QRect() : QRect(list_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast matters: with two base classes the action part lies at another address than the
        // object, and the caller reads the void pointer as that part.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return { toggleAction() }; }
    void doAction(const QString& action) override
    {
        // SelectByUser clamps its index, so without the validity check a stale row would choose
        // the last one.
        if (isValid() && action == toggleAction())
            list_->SelectByUser(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.focusable = true;
        if (!isValid())
            return s;
        s.selected = list_->ItemIndex() == index_;
        // Rows are not widgets and never hold the keyboard focus; the selected one stands in for
        // the list when the list has it.
        s.focused = s.selected && list_->hasFocus();
        s.invisible = !list_->isVisible();
        s.offscreen = list_->ItemRect(index_).IsEmpty();
        return s;
    }

private:
    QPointer<TOwnerDrawListBox> list_;
    int index_;
};

// The list: its rows as children, each made once and kept until the list goes.
class listbox_Accessible : public QAccessibleWidget {
public:
    explicit listbox_Accessible(TOwnerDrawListBox* list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }
    int childCount() const override { return List()->Count(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= List()->Count())
            return nullptr;
        return rows_.Get(index, [&] { return new listbox_ItemAccessible(List(), index); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return rows_.IndexOf(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Rows above the top have no rectangle, so the walk starts there; the first empty one
        // after it means the bottom edge has been passed.
        for (int i = List()->TopIndex(); i < List()->Count(); ++i) {
            const TRect r = List()->ItemRect(i);
            if (r.IsEmpty())
                break;
            if (QRect(List()->mapToGlobal(r.ToQRect().topLeft()), r.ToQRect().size())
                    .contains(x, y))
                return child(i);
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        return List()->hasFocus() && List()->ItemIndex() >= 0 ? child(List()->ItemIndex())
                                                              : nullptr;
    }

private:
    TOwnerDrawListBox* List() const { return static_cast<TOwnerDrawListBox*>(widget()); }
    mutable TAccessibleChildren rows_;
};

// Qt offers this factory objects of other classes too, and null leaves those to other factories.
// The list declares no Q_OBJECT, so its class name cannot tell it apart and the dynamic_cast does.
QAccessibleInterface* listbox_AccessibleFactory(const QString&, QObject* object)
{
    if (auto* list = dynamic_cast<TOwnerDrawListBox*>(object))
        return new listbox_Accessible(list);
    return nullptr;
}

// Sorted as the old list boxes sorted: without regard to case, ties in code order. The keys
// are converted once, not at every comparison.
void listbox_Sort(std::vector<std::string>& items)
{
    // Each key carries the index of its string, so the strings themselves are moved only once,
    // after the sort.
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(QString::fromStdString(items[i]), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        const int folded = a.first.compare(b.first, Qt::CaseInsensitive);
        // Equal but for case falls back to code order: "Apple" comes before "apple", and both
        // before "banana".
        return folded != 0 ? folded < 0 : a.first < b.first;
    });
    std::vector<std::string> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
}
}

// The one-pixel image gives measureCanvas_ a surface, so rows can be measured outside a paint. It
// is declared before the canvas, which keeps its address, and so is built first and destroyed
// last.
TOwnerDrawListBox::TOwnerDrawListBox(QWidget* parent)
    : QWidget(parent)
    , measureImage_(1, 1, QImage::Format_RGB32)
    , measureCanvas_(std::make_unique<TCanvas>(&measureImage_))
{
    // Qt no longer clears the background, so paintEvent has to cover the whole area itself: frame,
    // rows and the blank rest.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(listbox_AccessibleFactory); });
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->hide();
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (value != topIndex_) {
            topIndex_ = value;
            // Rows differ in height, so the number that makes a page changes with the top row.
            scrollBar_->setPageStep(FullItemsFrom(topIndex_));
            update();
        }
    });
    // A click in the trough turns a page of what is on the screen, whatever the rows' heights:
    // the first row not wholly shown comes to the top, or going up, the top row to the bottom.
    connect(scrollBar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Qt emits this signal after moving the slider position but before taking it as the value,
        // so setting the position here replaces Qt's own step. With top 4 and three whole rows
        // shown, a page down goes to 7, or to MaxTopIndex if that is lower.
        if (action == QAbstractSlider::SliderPageStepAdd)
            scrollBar_->setSliderPosition(
                std::min(MaxTopIndex(), topIndex_ + FullItemsFrom(topIndex_)));
        else if (action == QAbstractSlider::SliderPageStepSub)
            scrollBar_->setSliderPosition(TopShowingAbove(topIndex_));
    });
}

int TOwnerDrawListBox::FullItemsFrom(int top)
{
    const int view = ClientArea().Height();
    int count = 0;
    for (int i = top, y = 0; i < Count() && y + ItemHeight(i) <= view; ++i) {
        y += ItemHeight(i);
        ++count;
    }
    // At least one, so that paging still moves on when a single row is taller than the view.
    return std::max(1, count);
}

int TOwnerDrawListBox::TopShowingAbove(int index)
{
    const int view = ClientArea().Height();
    // Starting from the row just above keeps a page up moving even if that row is too tall to fit.
    // With a view of 50, rows of 20 and index 5, rows 4 and 3 fit and the result is 3.
    int top = std::max(0, index - 1);
    for (int i = index - 1, y = 0; i >= 0 && y + ItemHeight(i) <= view; --i) {
        y += ItemHeight(i);
        top = i;
    }
    return top;
}

TOwnerDrawListBox::~TOwnerDrawListBox() = default;

TCanvas& TOwnerDrawListBox::Canvas()
{
    // A row first measured during a paint is measured on the paint canvas, which still carries the
    // font of the last drawing, so a measuring handler should set the font it needs.
    return paintCanvas_ != nullptr ? *paintCanvas_ : *measureCanvas_;
}

void TOwnerDrawListBox::SetItems(std::vector<std::string> items)
{
    listbox_Sort(items);
    items_ = std::move(items);
    // The heights must match the new items before UpdateScrollBar runs, because that already
    // measures rows from the end.
    heights_.assign(items_.size(), 0);
    measured_ = 0;
    itemIndex_ = -1;
    topIndex_ = 0;
    UpdateScrollBar();
    update();
    QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
}

int TOwnerDrawListBox::ItemHeight(int index)
{
    if (index < 0 || index >= Count())
        return 0;
    // The handler runs while this reference points into heights_, so it must not call SetItems.
    int& height = heights_[std::size_t(index)];
    if (height == 0) {
        int measuredHeight = 16;
        if (OnMeasureItem)
            OnMeasureItem(this, index, measuredHeight);
        // Zero means not yet measured, so a measured height is at least 1; that also makes each
        // walk over the rows advance.
        height = std::max(1, measuredHeight);
        ++measured_;
    }
    return height;
}

TRect TOwnerDrawListBox::ClientArea() const
{
    // At 121 x 97 with the bar shown, the area runs from 2,2 to 102,95. Its height does not depend
    // on the bar, so showing the bar cannot change what MaxTopIndex finds.
    const int right = width() - kBorder - (scrollBar_->isVisible() ? kScrollBarWidth : 0);
    return Rect(kBorder, kBorder, std::max(kBorder, right), std::max(kBorder, height() - kBorder));
}

TRect TOwnerDrawListBox::ItemRect(int index)
{
    const TRect area = ClientArea();
    if (index < topIndex_ || index >= Count())
        return {};
    int y = area.Top;
    for (int i = topIndex_; i < index; ++i) {
        y += ItemHeight(i);
        // A row that starts at or below the bottom is not shown, but one that starts above it is
        // returned uncut. In an area from 2 to 95 with rows of 40, the third spans 82 to 122 and
        // the fourth is empty.
        if (y >= area.Bottom)
            return {};
    }
    return Rect(area.Left, y, area.Right, y + ItemHeight(index));
}

int TOwnerDrawListBox::ItemAt(int y)
{
    const TRect area = ClientArea();
    int top = area.Top;
    for (int i = topIndex_; i < Count() && top < area.Bottom; ++i) {
        const int bottom = top + ItemHeight(i);
        if (y >= top && y < bottom)
            return i;
        top = bottom;
    }
    // The point is in the frame or in the blank space under the last row.
    return -1;
}

int TOwnerDrawListBox::MaxTopIndex()
{
    const int view = ClientArea().Height();
    int total = 0;
    for (int i = Count() - 1; i >= 0; --i) {
        total += ItemHeight(i);
        // Row i no longer fits, so the one after it is the top. With a view of 93 and ten rows of
        // 20, the fifth from the end makes 100 at index 5, giving 6. The minimum covers a last row
        // that is itself taller than the view.
        if (total > view)
            return std::min(Count() - 1, i + 1);
    }
    return 0;
}

void TOwnerDrawListBox::UpdateScrollBar()
{
    const int maxTop = MaxTopIndex();
    // Without this, setRange cutting the value to a smaller range would arrive in valueChanged as
    // if the user had scrolled.
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_->setGeometry(width() - kBorder - kScrollBarWidth, kBorder, kScrollBarWidth,
        std::max(0, height() - 2 * kBorder));
    scrollBar_->setRange(0, maxTop);
    scrollBar_->setVisible(maxTop > 0);
    // A taller view lowers maxTop, so the top is pulled back before the page step is counted from
    // it.
    topIndex_ = std::clamp(topIndex_, 0, maxTop);
    scrollBar_->setPageStep(FullItemsFrom(topIndex_));
    scrollBar_->setValue(topIndex_);
}

void TOwnerDrawListBox::SetTopIndex(int index)
{
    const int top = std::clamp(index, 0, MaxTopIndex());
    if (top == topIndex_)
        return;
    topIndex_ = top;
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_->setValue(top);
    scrollBar_->setPageStep(FullItemsFrom(top));
    update();
}

void TOwnerDrawListBox::EnsureVisible(int index)
{
    if (index < 0 || index >= Count())
        return;
    if (index < topIndex_) {
        SetTopIndex(index);
        return;
    }
    const TRect area = ClientArea();
    int top = topIndex_;
    // Move the top down until the item's bottom is inside the view.
    for (;;) {
        int y = area.Top;
        for (int i = top; i <= index; ++i)
            y += ItemHeight(i);
        // Stopping at the row itself ends the loop for a row taller than the view. With an area 50
        // high, rows of 20, top 0 and index 3, the sums are 80, 60 and 40, so the top becomes 2.
        if (y <= area.Bottom || top == index)
            break;
        ++top;
    }
    SetTopIndex(top);
}

void TOwnerDrawListBox::SetItemIndex(int index)
{
    if (index < 0 || index >= Count())
        index = -1;
    itemIndex_ = index;
    EnsureVisible(index);
    // SetTopIndex repaints only when the top moves, and the highlight has to change even when it
    // does not.
    update();
    if (index >= 0) {
        QAccessibleEvent selected(this, QAccessible::Selection);
        selected.setChild(index);
        QAccessible::updateAccessibility(&selected);
        // Focus is announced only when the list has it; otherwise a selection made by the program
        // would draw a screen reader away from where the user is.
        if (hasFocus()) {
            QAccessibleEvent focused(this, QAccessible::Focus);
            focused.setChild(index);
            QAccessible::updateAccessibility(&focused);
        }
    }
}

void TOwnerDrawListBox::SelectByUser(int index)
{
    if (Count() == 0)
        return;
    // The key handling leans on this clamp: Up on row 0 passes -1 and stays on row 0. OnClick is
    // raised even when the row was already selected.
    index = std::clamp(index, 0, Count() - 1);
    SetItemIndex(index);
    if (OnClick)
        OnClick(this);
}

void TOwnerDrawListBox::paintEvent(QPaintEvent*)
{
    TCanvas canvas(this);
    // From here Canvas() returns this canvas, which is how OnDrawItem reaches it.
    paintCanvas_ = &canvas;
    const int w = width(), h = height();
    // A sunken frame: shadow and black outside the top and left, light and face below.
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = clBtnShadow;
    canvas.FillRect(Rect(0, 0, w, 1));
    canvas.FillRect(Rect(0, 0, 1, h));
    canvas.Brush.Color = clBtnHighlight;
    canvas.FillRect(Rect(0, h - 1, w, h));
    canvas.FillRect(Rect(w - 1, 0, w, h));
    // This ring lies one pixel inside the first; together they fill the kBorder of 2 that
    // ClientArea leaves out.
    canvas.Brush.Color = clBlack;
    canvas.FillRect(Rect(1, 1, w - 1, 2));
    canvas.FillRect(Rect(1, 1, 2, h - 1));
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(Rect(1, h - 2, w - 1, h - 1));
    canvas.FillRect(Rect(w - 2, 1, w - 1, h - 1));

    const TRect area = ClientArea();
    // Names larger than their rows spill over the next rows, never over the frame.
    canvas.Painter().setClipRect(area.ToQRect());
    int y = area.Top;
    for (int i = topIndex_; i < Count() && y < area.Bottom; ++i) {
        const TRect r = Rect(area.Left, y, area.Right, y + ItemHeight(i));
        const bool selected = i == itemIndex_;
        // Set anew for each row, since a handler may have changed brush and font while drawing the
        // previous one.
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = selected ? clHighlight : clWindow;
        canvas.Font.Color = selected ? clHighlightText : FontColor;
        unsigned state = selected ? odSelected : 0u;
        if (selected && hasFocus())
            state |= odFocused;
        if (OnDrawItem) {
            // The handler has to fill the whole of r, as nothing has been painted under it.
            OnDrawItem(this, i, r, state);
        } else {
            canvas.FillRect(r);
            canvas.TextOut(r.Left, r.Top, items_[std::size_t(i)]);
        }
        // Drawn after the row so that the row's own painting does not cover it; a handler need not
        // draw it.
        if ((state & odFocused) != 0)
            canvas.DrawFocusRect(r);
        y = r.Bottom;
    }
    if (y < area.Bottom) {
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = clWindow;
        canvas.FillRect(Rect(area.Left, y, area.Right, area.Bottom));
    }
    // The canvas ends with this function, so Canvas() must go back to the measuring one.
    paintCanvas_ = nullptr;
}

void TOwnerDrawListBox::resizeEvent(QResizeEvent*)
{
    UpdateScrollBar();
}

void TOwnerDrawListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Focus comes before the selection, so that SetItemIndex finds hasFocus true and announces the
    // row.
    setFocus(Qt::MouseFocusReason);
    const int index = ItemAt(event->position().toPoint().y());
    if (index >= 0)
        SelectByUser(index);
}

void TOwnerDrawListBox::keyPressEvent(QKeyEvent* event)
{
    if (Count() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int current = itemIndex_;
    // A page is what is on the screen from the current top.
    int page = 0;
    for (int i = topIndex_, y = 0; i < Count() && y + ItemHeight(i) <= ClientArea().Height(); ++i) {
        y += ItemHeight(i);
        ++page;
    }
    // One row less than a full page, so a row of the old page stays in sight: with five whole rows
    // shown, Page Down moves the selection by four.
    page = std::max(1, page - 1);
    switch (event->key()) {
    case Qt::Key_Up:
        SelectByUser(current < 0 ? 0 : current - 1);
        break;
    case Qt::Key_Down:
        SelectByUser(current + 1);
        break;
    case Qt::Key_PageUp:
        SelectByUser(current - page);
        break;
    case Qt::Key_PageDown:
        SelectByUser(std::max(current, 0) + page);
        break;
    case Qt::Key_Home:
        SelectByUser(0);
        break;
    case Qt::Key_End:
        SelectByUser(Count() - 1);
        break;
    default: {
        // A letter or digit selects the next item that starts with it, round from the end.
        const QString typed = event->text();
        if (typed.size() == 1 && typed[0].isPrint() && !typed[0].isSpace()) {
            const QChar key = typed[0].toCaseFolded();
            for (int step = 1; step <= Count(); ++step) {
                // The search starts after the current row and ends on it: with five rows and row 3
                // selected it tries 4, 0, 1, 2, 3. With nothing selected it starts at row 0.
                const int i = (std::max(current, -1) + step) % Count();
                const QString item = QString::fromStdString(items_[std::size_t(i)]);
                if (!item.isEmpty() && item[0].toCaseFolded() == key) {
                    SelectByUser(i);
                    return;
                }
            }
            // A printable key that matches no row stops here, while other unused keys go on to the
            // parent.
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    }
}

void TOwnerDrawListBox::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y() / 120;
    // A notch is 120 units and moves three rows; turning away from the user is positive and lowers
    // the top, from 10 to 7. SetTopIndex clamps the ends.
    if (steps != 0)
        SetTopIndex(topIndex_ - 3 * steps);
}

void TOwnerDrawListBox::focusInEvent(QFocusEvent*)
{
    // The selected row's focus rectangle and odFocused state depend on the focus, so gaining or
    // losing it needs a repaint.
    update();
}

void TOwnerDrawListBox::focusOutEvent(QFocusEvent*)
{
    update();
}
