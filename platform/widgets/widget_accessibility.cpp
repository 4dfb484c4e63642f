#include "platform/widgets/widget_accessibility.h"

#include "platform/widgets/drive_combo_box.h"
#include "platform/widgets/filter_combo_box.h"
#include "platform/widgets/image.h"
#include "platform/widgets/panel.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTabBar>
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

// A page tab: named by its text, selected while it is the current one, focused only while the
// tab bar itself has the focus (Qt's own tab reports the current tab focused wherever the
// focus is, so a screen reader saw two things focused at once).
class access_Tab : public TAccessibleLeaf, public QAccessibleActionInterface {
public:
    access_Tab(QTabBar* bar, int index)
        : bar_(bar)
        , index_(index)
    {
    }
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(bar_.data());
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return bar_->tabText(index_).remove(QChar('&'));
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = bar_->tabRect(index_);
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = bar_->currentIndex() == index_;
        s.focused = s.selected && bar_->hasFocus();
        s.invisible = !bar_->isVisible();
        s.disabled = !bar_->isTabEnabled(index_);
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString& action) override
    {
        if (isValid() && action == pressAction())
            bar_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QTabBar> bar_;
    int index_;
};

// The tab bar: its tabs as children, each made once and kept until the bar goes.
class access_TabBar : public QAccessibleWidget {
public:
    explicit access_TabBar(QTabBar* bar)
        : QAccessibleWidget(bar, QAccessible::PageTabList)
    {
    }
    int childCount() const override { return Bar()->count(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= Bar()->count())
            return nullptr;
        return tabs_.Get(index, [&] { return new access_Tab(Bar(), index); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return tabs_.IndexOf(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const int index = Bar()->tabAt(Bar()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }

private:
    QTabBar* Bar() const { return static_cast<QTabBar*>(widget()); }
    mutable TAccessibleChildren tabs_;
};

QAccessibleInterface* access_WidgetFactory(const QString&, QObject* object)
{
    if (auto* bar = qobject_cast<QTabBar*>(object))
        return new access_TabBar(bar);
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

TAccessibleChildren::~TAccessibleChildren()
{
    for (const auto& [index, id] : ids_)
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* TAccessibleChildren::Get(
    int index, const std::function<QAccessibleInterface*()>& make)
{
    const auto found = ids_.find(index);
    if (found != ids_.end())
        return QAccessible::accessibleInterface(found->second);
    QAccessibleInterface* child = make();
    ids_.emplace(index, QAccessible::registerAccessibleInterface(child));
    return child;
}

int TAccessibleChildren::IndexOf(const QAccessibleInterface* child) const
{
    for (const auto& [index, id] : ids_)
        if (QAccessible::accessibleInterface(id) == child)
            return index;
    return -1;
}

void InstallWidgetAccessibility()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(access_WidgetFactory); });
}
