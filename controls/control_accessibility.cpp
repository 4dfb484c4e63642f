/*
 * Gives Qt's accessibility layer an interface for the knob and one for the LED display.
 * InstallControlAccessibility registers access_Factory; Qt then calls it with an object and gets
 * the matching adapter, or null for other types. The adapters hold no values of their own: each
 * answer is read from the live control.
 */
#include "controls/control_accessibility.h"

#include "controls/led_label.h"
#include "controls/rotary_knob.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <mutex>

namespace {

// A dial with a value between Min and Max, which a tool may also set.
class access_Knob : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit access_Knob(TRangeControl* knob)
        : QAccessibleWidget(knob, QAccessible::Dial)
    {
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast matters: with two base classes the value interface has its own address inside
        // the object, and the caller takes the void pointer as exactly that type.
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(Knob()->GetPosition());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return int(Knob()->GetPosition()); }
    void setCurrentValue(const QVariant& value) override
    {
        Knob()->SetPosition(std::int16_t(value.toInt()));
    }
    QVariant maximumValue() const override { return int(Knob()->GetMax()); }
    QVariant minimumValue() const override { return int(Knob()->GetMin()); }
    QVariant minimumStepSize() const override { return 1; }

private:
    // The constructor accepts nothing but a TRangeControl, so the widget is known to be one.
    TRangeControl* Knob() const { return static_cast<TRangeControl*>(widget()); }
};

// A label whose name is the text the segments show.
class access_Led : public QAccessibleWidget {
public:
    explicit access_Led(TLEDGadget* led)
        : QAccessibleWidget(led, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // Blanks around the text are dropped, so padding does not become part of the name.
        if (t == QAccessible::Name || t == QAccessible::Value)
            return widget()->property("text").toString().trimmed();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* access_Factory(const QString&, QObject* object)
{
    if (auto* knob = qobject_cast<TRangeControl*>(object))
        return new access_Knob(knob);
    if (auto* led = qobject_cast<TLEDGadget*>(object))
        return new access_Led(led);
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

}

void InstallControlAccessibility()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(access_Factory); });
}
