/*
 * Splits a filter text into descriptions, shown as items, and masks, kept in masks_ at the same
 * index. SetFilter changes the entries silently, while a user's choice and SetItemIndex both go
 * through Change, which passes the mask to the file list. The box paints its own text to use the
 * wider area that TextRect computes.
 */
#include "platform/widgets/filter_combo_box.h"

#include "platform/ui/application.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/widget_accessibility.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {
constexpr int kTextMargin = 2;
constexpr int kArrowPadding = 2;
}

TFilterComboBox::TFilterComboBox(QWidget* parent)
    : QComboBox(parent)
{
    InstallWidgetAccessibility();
    setEditable(false);
    connect(this, &QComboBox::activated, this,
        [this](int) { Application::Guard([this] { Change(); }); });
}

void TFilterComboBox::SetFilter(const std::string& filter)
{
    filter_ = filter;
    masks_.clear();
    const QSignalBlocker quiet(this);
    clear();
    const QStringList parts = QString::fromStdString(filter).split('|');
    // "EXE files|*.EXE|All files|*.*" splits into four parts and gives two entries. A last
    // description without a mask is dropped, and an empty filter gives no entries.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        addItem(parts[i]);
        masks_.push_back(parts[i + 1].trimmed().toStdString());
    }
    if (count() > 0)
        setCurrentIndex(0);
}

std::string TFilterComboBox::Mask() const
{
    const int index = currentIndex();
    if (index < 0 || index >= int(masks_.size()))
        return "*.*";
    return masks_[std::size_t(index)];
}

void TFilterComboBox::SetItemIndex(int index)
{
    {
        // The inner scope ends the blocking before Change runs, so OnChange handlers find the
        // box's signals working again.
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
    Change();
}

QRect TFilterComboBox::TextRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // With the arrow button at x = 100 the text area starts at 2 and is 100 wide, reaching two
    // pixels into the button.
    const QRect arrow
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    // The arrow's glyph sits in the middle of its button, so the text may run into the
    // button's padding.
    return QRect(kTextMargin, 0, std::max(0, arrow.left() + kArrowPadding - kTextMargin), height());
}

void TFilterComboBox::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // With text and icon removed, the style has only the frame and arrow to draw; the description
    // follows below.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect area = TextRect();
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
        fontMetrics().elidedText(currentText(), Qt::ElideRight, area.width()));
}

void TFilterComboBox::Change()
{
    // The mask is set first, so OnChange sees the file list already filtered.
    if (FileList)
        FileList->SetMask(Mask());
    if (OnChange)
        OnChange();
}
