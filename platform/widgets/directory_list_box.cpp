/*
 * Shows the folders on the path to the current directory, then its direct subfolders, and turns
 * opening a row into a directory change. The widget's rows are built from entries_ in the same
 * order, so a row number indexes entries_ directly. Activating a row and SetDrive both lead to
 * SetDirectory, which changes the namespace's current directory first, then rebuilds the rows,
 * updates the linked boxes and runs OnChange last.
 */
#include "platform/widgets/directory_list_box.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/text/text.h"
#include "platform/ui/application.h"
#include "platform/widgets/drive_combo_box.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/folder_item_delegate.h"

#include <QApplication>
#include <QStyle>
#include <cctype>

namespace {

constexpr int kIndent = 10;

// "C:\A\B" -> {"A", "B"}
std::vector<std::string> dirlist_Components(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    // Index 3 skips the "C:\" prefix, so a root path gives no parts. Doubled or trailing
    // backslashes add no empty ones.
    for (std::size_t i = 3; i < path.size(); ++i) {
        if (path[i] == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

std::string dirlist_Join(const std::string& dir, const std::string& name)
{
    // Only a root path already ends in a backslash: "C:\" with "A" gives "C:\A", and adding "B"
    // gives "C:\A\B".
    return !dir.empty() && dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

}

TDirectoryListBox::TDirectoryListBox(QWidget* parent)
    : QListWidget(parent)
{
    // The delegate keeps a pointer to itemHeight_, so SetItemHeight only has to store the value
    // and lay the items out again.
    setItemDelegate(new TFolderItemDelegate(&itemHeight_, kIndent, this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemActivated, this,
        [this](QListWidgetItem* item) { Application::Guard([&] { OpenEntry(row(item)); }); });
    const DosNamespace& ns = DosNamespace::Instance();
    directory_ = ns.CurrentDir();
    ReadEntries();
}

void TDirectoryListBox::SetItemHeight(int height)
{
    if (height == itemHeight_)
        return;
    itemHeight_ = height;
    doItemsLayout();
}

void TDirectoryListBox::SetDrive(char letter)
{
    letter = char(std::toupper(static_cast<unsigned char>(letter)));
    if (letter == Drive())
        return;
    DosNamespace& ns = DosNamespace::Instance();
    if (!ns.DriveRoot(letter))
        throw EInOutError(std::string("Drive ") + letter + ": is not ready", ERROR_NOT_READY);
    SetDirectory(ns.CurrentDir(letter));
}

void TDirectoryListBox::SetDirectory(const std::string& dosPath)
{
    DosNamespace& ns = DosNamespace::Instance();
    const std::string full = ns.FullPath(dosPath);
    // The same folder by what it resolves to: "C:\pics" is not the "C:\Pics" beside it.
    if (!full.empty() && full == directory_)
        return;
    if (!full.empty() && EqualsIgnoreAsciiCase(full, directory_)) {
        // Both spellings must resolve to the same host path; `shown` is tested so that two
        // unresolved paths do not count as equal.
        const auto shown = ns.ToHost(directory_);
        if (shown && shown == ns.ToHost(full))
            return;
    }
    // The checks run left to right and throw before directory_ is touched, so a refused folder
    // leaves the list as it was.
    if (full.empty() || !ns.DirectoryExists(full) || !ns.SetCurrentDir(full))
        throw EInOutError("Cannot open directory " + dosPath, ERROR_PATH_NOT_FOUND);
    directory_ = ns.CurrentDir(full[0]);
    ReadEntries();
    // ShowDrive only marks the letter; SetDrive would call back into this list and run the combo's
    // own OnChange.
    if (DriveCombo)
        DriveCombo->ShowDrive(Drive());
    if (FileList)
        FileList->SetDirectory(directory_);
    if (OnChange)
        OnChange();
}

void TDirectoryListBox::ReadEntries()
{
    entries_.clear();
    if (directory_.size() < 3)
        return;
    const std::string root = directory_.substr(0, 3);
    entries_.push_back(
        { std::string { char(std::tolower(static_cast<unsigned char>(root[0]))), ':', '\\' }, root,
            0, true });
    std::string path = root;
    int depth = 1;
    // For "C:\A\B" the root has depth 0, A 1 and B 2; depth then stands at 3, which the subfolders
    // of B share.
    for (const std::string& part : dirlist_Components(directory_)) {
        path = dirlist_Join(path, part);
        entries_.push_back({ part, path, depth++, true });
    }
    // One listing per change, whatever the number of subfolders.
    for (const DosDirEntry& e : DosNamespace::Instance().ListDirectory(directory_, "*.*")) {
        if (!e.isDirectory || e.name == "." || e.name == "..")
            continue;
        entries_.push_back({ e.name, dirlist_Join(directory_, e.name), depth, false });
    }

    const QSignalBlocker quiet(this);
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Open entries come first, so the last one found is the shown directory itself: row 2 for
    // "C:\A\B".
    int current = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        auto* item = new QListWidgetItem(e.open ? open : closed, QString::fromStdString(e.text));
        item->setData(TFolderItemDelegate::DepthRole, e.depth);
        addItem(item);
        if (e.open)
            current = int(i);
    }
    setCurrentRow(current);
    if (!hasFocus())
        PutCurrentRowAway();
}

void TDirectoryListBox::PutCurrentRowAway()
{
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void TDirectoryListBox::focusInEvent(QFocusEvent* event)
{
    // Restore the row before the base handler runs, since Qt picks a current row itself when none
    // is set.
    if (currentRow() < 0 && !selectedItems().isEmpty())
        selectionModel()->setCurrentIndex(
            indexFromItem(selectedItems().front()), QItemSelectionModel::NoUpdate);
    QListWidget::focusInEvent(event);
}

void TDirectoryListBox::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    PutCurrentRowAway();
}

void TDirectoryListBox::OpenEntry(int row)
{
    if (row < 0 || row >= int(entries_.size()))
        return;
    // The argument refers into entries_, which ReadEntries clears, so SetDirectory must not read
    // dosPath after that call.
    SetDirectory(entries_[std::size_t(row)].path);
}
