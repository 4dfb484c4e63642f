/*
 * Shifts each entry right by its depth times the indent and widens its size hint to match, so deep
 * entries are not cut. Depth 2 with indent 10 moves an entry 20 pixels.
 */
#include "platform/widgets/folder_item_delegate.h"

void TFolderItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem shifted = option;
    shifted.rect.setLeft(option.rect.left() + index.data(DepthRole).toInt() * indent_);
    QStyledItemDelegate::paint(painter, shifted, index);
}

QSize TFolderItemDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(size.width() + index.data(DepthRole).toInt() * indent_);
    // Read through the pointer at each call, so the pointed-to height must outlive the delegate.
    size.setHeight(*itemHeight_);
    return size;
}
