/*
 * Lists the files of one directory that match a mask and reports clicks and keyboard moves through
 * OnClick. Changes of mask or directory and explicit updates all go through ReadFileNames, which
 * reads the namespace afresh and replaces every row. The rows are the only store of the names, so
 * Item, Items and FileName read them back from the widget. A reload drops the selection and the
 * current item, and anyone holding a row number must ask again.
 */
#include "platform/widgets/file_list_box.h"

#include "platform/dos/dos_namespace.h"
#include "platform/text/text.h"
#include "platform/ui/application.h"
#include "platform/widgets/folder_item_delegate.h"
#include "platform/widgets/widgets_log.h"

#include <QKeyEvent>

namespace {

std::vector<std::string> filelist_SplitMasks(const std::string& mask)
{
    std::vector<std::string> masks;
    std::string part;
    // The added ";" flushes the last mask without a separate step. Spaces are dropped wherever
    // they stand, so "*.bmp; *.wmf" gives "*.bmp" and "*.wmf".
    for (char c : mask + ";") {
        if (c == ';') {
            if (!part.empty())
                masks.push_back(part);
            part.clear();
        } else if (c != ' ') {
            part += c;
        }
    }
    return masks;
}

}

TFileListBox::TFileListBox(QWidget* parent)
    : QListWidget(parent)
{
    setItemDelegate(new TFolderItemDelegate(&itemHeight_, 0, this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // OnClick is tested at each click because the owner assigns it after construction.
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
        if (OnClick)
            Application::Guard(OnClick);
    });
    directory_ = DosNamespace::Instance().CurrentDir();
    ReadFileNames();
}

void TFileListBox::SetItemHeight(int height)
{
    if (height == itemHeight_)
        return;
    itemHeight_ = height;
    doItemsLayout();
}

void TFileListBox::SetMask(const std::string& mask)
{
    if (mask == mask_)
        return;
    mask_ = mask;
    ReadFileNames();
}

void TFileListBox::SetDirectory(const std::string& dosDir)
{
    const std::string full = DosNamespace::Instance().FullPath(dosDir);
    // If the path cannot be resolved, the text is kept as given.
    directory_ = full.empty() ? dosDir : full;
    ReadFileNames();
}

void TFileListBox::Update()
{
    ReadFileNames();
}

void TFileListBox::ReadFileNames()
{
    DosNamespace& ns = DosNamespace::Instance();
    // The list always reads in its own directory, and leaves it current.
    ns.SetCurrentDir(directory_);
    const std::vector<std::string> masks = filelist_SplitMasks(mask_);
    std::vector<DosDirEntry> entries;
    // A single mask is left to the namespace. Several are matched here against one full listing,
    // so a file that fits two masks still appears once. A mask with no parts, such as ";", lists
    // nothing.
    if (masks.size() == 1)
        entries = ns.ListDirectory(directory_, masks.front());
    else if (!masks.empty())
        entries = ns.ListDirectory(directory_, "*.*");

    QStringList names;
    names.reserve(qsizetype(entries.size()));
    for (const DosDirEntry& e : entries) {
        if (e.isDirectory)
            continue;
        if (masks.size() > 1) {
            bool match = false;
            for (const std::string& m : masks)
                match = match || MatchesDosMask(e.name, m);
            if (!match)
                continue;
        }
        names.push_back(QString::fromStdString(e.name));
    }
    qCDebug(lcWidgets) << "file list" << directory_.c_str() << mask_.c_str() << names.size();
    // Keeps the widget's signals quiet while the rows are replaced, so listeners do not see an
    // emptied list.
    const QSignalBlocker quiet(this);
    clear();
    addItems(names);
}

std::string TFileListBox::Item(int index) const
{
    // The widget returns null for an index outside the list, which becomes an empty string here.
    const QListWidgetItem* it = item(index);
    return it ? it->text().toStdString() : std::string();
}

std::vector<std::string> TFileListBox::Items() const
{
    std::vector<std::string> names;
    names.reserve(std::size_t(count()));
    for (int i = 0; i < count(); ++i)
        names.push_back(Item(i));
    return names;
}

bool TFileListBox::Selected(int index) const
{
    const QListWidgetItem* it = item(index);
    return it && it->isSelected();
}

void TFileListBox::SetSelected(int index, bool selected)
{
    if (QListWidgetItem* it = item(index))
        it->setSelected(selected);
}

int TFileListBox::SelCount() const
{
    return int(selectedItems().size());
}

// An index of -1 gives an invalid model index and so leaves no current item.
void TFileListBox::SetItemIndex(int index)
{
    // Moves the focus mark only; the selection is the caller's business.
    selectionModel()->setCurrentIndex(model()->index(index, 0), QItemSelectionModel::NoUpdate);
}

std::string TFileListBox::FileName() const
{
    const int index = ItemIndex();
    if (index < 0 || index >= count())
        return {};
    const std::string name = Item(index);
    // Only a root such as "C:\" already ends in a backslash; other folders need one added before
    // the name.
    if (!directory_.empty() && directory_.back() == '\\')
        return Cut255(directory_ + name);
    return Cut255(directory_ + "\\" + name);
}

void TFileListBox::keyPressEvent(QKeyEvent* event)
{
    // The base class handles the key first, and comparing rows then shows whether it moved. A key
    // that leaves the current row alone, such as Up on the first item, does not count as a click.
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && OnClick)
        Application::Guard(OnClick);
}
