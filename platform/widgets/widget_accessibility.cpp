#include "platform/widgets/widget_accessibility.h"

#include "platform/widgets/drive_combo_box.h"
#include "platform/widgets/filter_combo_box.h"
#include "platform/widgets/image.h"
#include "platform/widgets/panel.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <mutex>

namespace {

class access_Panel : public QAccessibleWidget {
public:
    explicit access_Panel(TPanel* panel)
        : QAccessibleWidget(panel)
    {
    }
    QAccessible::Role role() const override
    {
        return Caption().isEmpty() ? QAccessible::Pane : QAccessible::StaticText;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !Caption().isEmpty())
            return Caption();
        return QAccessibleWidget::text(t);
    }

private:
    QString Caption() const
    {
        return QString::fromStdString(static_cast<TPanel*>(widget())->Caption());
    }
};

// A combo box named by its label, the item shown as its value; its list is its child.
class access_NamedCombo : public QAccessibleWidget {
public:
    explicit access_NamedCombo(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !Combo()->accessibleName().isEmpty())
            return Combo()->accessibleName();
        if (t == QAccessible::Value || t == QAccessible::Name)
            return Combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == Combo()->view() ? 0 : -1;
    }
    QStringList actionNames() const override
    {
        return QStringList { showMenuAction(), pressAction() } + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction())
            Combo()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* access_WidgetFactory(const QString&, QObject* object)
{
    if (auto* panel = dynamic_cast<TPanel*>(object))
        return new access_Panel(panel);
    if (auto* image = dynamic_cast<TImage*>(object))
        return new QAccessibleWidget(image, QAccessible::Graphic);
    if (auto* drive = dynamic_cast<TDriveComboBox*>(object))
        return new access_NamedCombo(drive);
    if (auto* filter = dynamic_cast<TFilterComboBox*>(object))
        return new access_NamedCombo(filter);
    return nullptr;
}

}

void InstallWidgetAccessibility()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(access_WidgetFactory); });
}
