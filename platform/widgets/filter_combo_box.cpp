#include "platform/widgets/filter_combo_box.h"

#include "platform/ui/application.h"
#include "platform/widgets/file_list_box.h"

TFilterComboBox::TFilterComboBox(QWidget* parent)
    : QComboBox(parent)
{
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
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
    Change();
}

void TFilterComboBox::Change()
{
    if (FileList)
        FileList->SetMask(Mask());
    if (OnChange)
        OnChange();
}
