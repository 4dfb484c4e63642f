/*
 * Shows the icons of one file as a grid of cells that it paints itself. SetFileName leads to
 * LoadIcons, which asks the shared extractor for the count and adds one list item and one FObjects
 * slot per icon, so a row number is also a slot index. To paint a cell, the delegate sets up an
 * off-screen canvas and calls DrawItem, which fetches the icon through GetIcon. With caching on,
 * slots start empty and are filled on first use; with it off, loading extracts every icon at once.
 */
#include "controls/icon_list_box.h"

#include "platform/dos/dos_namespace.h"
#include "platform/icons/extract_icon.h"
#include "platform/pictures/icon.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <limits>

namespace {

// The old scroll bar height, whatever the style would choose.
class IconListBox_ScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    QSize sizeHint() const override
    {
        return { QScrollBar::sizeHint().width(), GetSystemMetrics(SM_CYHSCROLL) };
    }
};

// The platform's half of owner drawing: the brush chosen from the state, the cell painted
// off screen by DrawItem, the focus rectangle on top, then one copy to the screen.
class IconListBox_Delegate : public QStyledItemDelegate {
public:
    explicit IconListBox_Delegate(TIconListBox* box)
        : QStyledItemDelegate(box)
        , box_(box)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        const QRect cell = option.rect;
        // An empty cell would make a null image, which cannot be painted on.
        if (cell.isEmpty())
            return;
        QImage image(cell.size(), QImage::Format_RGB32);
        {
            TCanvas canvas(&image);
            TOwnerDrawState state = 0;
            if (option.state & QStyle::State_Selected)
                state |= odSelected;
            if (option.state & QStyle::State_HasFocus)
                state |= odFocused;
            if (!(option.state & QStyle::State_Enabled))
                state |= odDisabled;
            // DrawItem fills the cell with this brush, so the colour set here is what shows a cell
            // as selected.
            canvas.Brush.Color = (state & odSelected) ? clHighlight : box_->Color();
            canvas.Brush.Style = TBrushStyle::bsSolid;
            const TRect local = Rect(0, 0, cell.width(), cell.height());
            box_->DrawItem(canvas, index.row(), local, state);
            if (state & odFocused)
                canvas.DrawFocusRect(local);
        }
        painter->drawImage(cell.topLeft(), image);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return { box_->CellWidth(), box_->ItemHeight() };
    }

private:
    TIconListBox* box_;
};

// Shows the hourglass for as long as it lives, also when an error ends the work.
struct IconListBox_WaitCursor {
    IconListBox_WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~IconListBox_WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor twice and take an entry off Qt's cursor stack that it never
    // put there.
    IconListBox_WaitCursor(const IconListBox_WaitCursor&) = delete;
    IconListBox_WaitCursor& operator=(const IconListBox_WaitCursor&) = delete;
};

TIconExtractor IconListBox_PlatformExtractor()
{
    return { [](const std::string& name) { return ExtractIconCount(name); },
        [](const std::string& name, int index) { return ExtractIcon(name, index); } };
}

}

TIconExtractor& TIconListBox::Extractor()
{
    // One extractor serves all the list boxes. It is handed out by reference, so assigning to the
    // result replaces it for everyone until ResetExtractor puts the platform's back.
    static TIconExtractor extractor = IconListBox_PlatformExtractor();
    return extractor;
}

void TIconListBox::ResetExtractor()
{
    Extractor() = IconListBox_PlatformExtractor();
}

TIconListBox::TIconListBox(QWidget* owner)
    : QListWidget(owner)
{
    setHorizontalScrollBar(new IconListBox_ScrollBar(Qt::Horizontal, this));
    setItemDelegate(new IconListBox_Delegate(this));
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    // Cells run down a column and wrap into the next one to the right, so extra icons widen the
    // content; that is why only the horizontal scroll bar is allowed.
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A one-pixel border on three sides; the scroll bar is the bottom edge, so the cells
    // fill the rest exactly.
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(1, 1, 1, 0);

    // Leaves 3 pixels on each side of a system-sized icon once DrawItem has centred it: 32 gives
    // 38.
    FItemHeight = static_cast<std::int16_t>(GetSystemMetrics(SM_CYICON) + 6);
    FCellWidth = static_cast<std::int16_t>(GetSystemMetrics(SM_CXICON) + 6);
    setGridSize(QSize(FCellWidth, FItemHeight));
    FAutoDisable = true;
    FEnableCaching = true;
    // No count taken yet, as distinct from 0 for a file without icons.
    FNumberOfIcons = -1;
    FYIcons = 1;
    // Comes last because it works out the widget's size from the cell size and FYIcons set above.
    SetXIcons(4);
}

TIconListBox::~TIconListBox() = default;

void TIconListBox::SetFileName(const std::string& value)
{
    const std::string name = Cut255(value);
    if (name == FFileName)
        return;
    FFileName = name;
    // The list is rebuilt before the handler runs, so the handler sees the new file's icons.
    LoadIcons();
    if (OnFileChange)
        OnFileChange(this);
}

void TIconListBox::SetAutoDisable(bool value)
{
    if (value == FAutoDisable)
        return;
    FAutoDisable = value;
    UpdateEnabled();
}

void TIconListBox::SetEnableCaching(bool value)
{
    if (value == FEnableCaching)
        return;
    FEnableCaching = value;
    // Without caching GetIcon no longer fills empty slots, so all of them must be loaded now.
    // Switching caching on needs no reload: the icons already held stay valid.
    if (!value)
        LoadIcons();
}

void TIconListBox::SetXIcons(int value)
{
    if (value == FXIcons || value <= 0 || value > std::numeric_limits<std::int16_t>::max())
        return;
    FXIcons = static_cast<std::int16_t>(value);
    UpdateSize();
}

void TIconListBox::SetYIcons(int value)
{
    if (value == FYIcons || value <= 0 || value > std::numeric_limits<std::int16_t>::max())
        return;
    FYIcons = static_cast<std::int16_t>(value);
    UpdateSize();
}

void TIconListBox::SetColor(TColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    viewport()->update();
}

// Looks without extracting: with caching on, an icon that nobody has asked for yet gives null
// here, where GetIcon would fetch it.
TIcon* TIconListBox::Objects(int index) const
{
    if (index < 0 || index >= static_cast<int>(FObjects.size()))
        return nullptr;
    return FObjects[static_cast<std::size_t>(index)].get();
}

// The list keeps ownership, and the pointer is good only until the next LoadIcons. An index out of
// range gives null.
TIcon* TIconListBox::GetIcon(int index)
{
    if (index < 0 || index >= static_cast<int>(FObjects.size()))
        return nullptr;
    auto& slot = FObjects[static_cast<std::size_t>(index)];
    if (FEnableCaching && !slot)
        slot = ExtractIconAt(index);
    return slot.get();
}

void TIconListBox::DrawItem(TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState)
{
    try {
        canvas.FillRect(rect);
        TIcon* icon = GetIcon(index);
        if (icon == nullptr)
            return;
        // An icon larger than the cell gets a negative offset and loses both edges: 48 in 38
        // starts at -5.
        const int x = rect.Left + (rect.Width() - icon->Width()) / 2;
        const int y = rect.Top + (rect.Height() - icon->Height()) / 2;
        icon->Draw(canvas, Rect(x, y, x + icon->Width(), y + icon->Height()));
    } catch (...) {
        // A cell that cannot be painted stays as far as it got.
    }
}

QSize TIconListBox::sizeHint() const
{
    // The 2 is the left and right border, the 1 the top one. Four columns and one row of 38-pixel
    // cells give a width of 154 and a height of 39 plus the scroll bar.
    return { FCellWidth * FXIcons + 2, GetSystemMetrics(SM_CYHSCROLL) + FItemHeight * FYIcons + 1 };
}

bool TIconListBox::event(QEvent* e)
{
    const bool handled = QListWidget::event(e);
    if (e->type() == QEvent::Paint) {
        // Drawn on the widget itself, in the pixels the viewport margins leave free, after the
        // base class has handled the event.
        QPainter p(this);
        p.setPen(QColor(0, 0, 0));
        const int bottom = height() - 1;
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, bottom);
        p.drawLine(width() - 1, 0, width() - 1, bottom);
    }
    return handled;
}

void TIconListBox::LoadIcons()
{
    FreeIcons();
    clear();
    FObjects.clear();
    // Done before the early return, so that a missing file also updates the enabled state; the
    // count then stays at -1.
    UpdateEnabled();
    if (!DosNamespace::Instance().FileExists(FFileName))
        return;

    std::unique_ptr<IconListBox_WaitCursor> wait;
    if (!FEnableCaching)
        wait = std::make_unique<IconListBox_WaitCursor>();
    // A negative count becomes 0, and one above 32,767 is cut to that, the most the 16-bit
    // FNumberOfIcons can hold.
    const int count = std::clamp(Extractor().Count(FFileName), 0,
        static_cast<int>(std::numeric_limits<std::int16_t>::max()));
    FNumberOfIcons = static_cast<std::int16_t>(count);
    FObjects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        FObjects.push_back(FEnableCaching ? std::unique_ptr<TIcon>() : ExtractIconAt(i));
        addItem(QString::number(i));
        // What a screen reader says for the cell, counted as a person counts.
        item(i)->setData(Qt::AccessibleTextRole, QString("Icon %1").arg(i + 1));
    }
    setCurrentRow(0);
}

void TIconListBox::FreeIcons()
{
    for (auto& icon : FObjects)
        icon.reset();
    FNumberOfIcons = -1;
}

void TIconListBox::UpdateEnabled()
{
    setEnabled(!FAutoDisable || DosNamespace::Instance().FileExists(FFileName));
}

void TIconListBox::UpdateSize()
{
    resize(sizeHint());
    // Tells a surrounding layout that the size hint has changed; resize alone would not make it
    // lay out again.
    updateGeometry();
}

std::unique_ptr<TIcon> TIconListBox::ExtractIconAt(int index)
{
    // An icon the extractor cannot deliver is an empty object, so it is asked only once.
    std::unique_ptr<TIcon> icon = Extractor().Extract(FFileName, index);
    return icon ? std::move(icon) : std::make_unique<TIcon>();
}
