#pragma once
// Draws list entries with a fixed height, indented by the depth stored in Qt::UserRole.

#include <QStyledItemDelegate>

class TFolderItemDelegate : public QStyledItemDelegate {
public:
    TFolderItemDelegate(int* itemHeight, int indent, QObject* parent)
        : QStyledItemDelegate(parent)
        , itemHeight_(itemHeight)
        , indent_(indent)
    {
    }
    static constexpr int DepthRole = Qt::UserRole + 1;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int* itemHeight_;
    int indent_;
};
