/*
 * Gives assistive tools a value to read and set on knobs and a text to read on LED labels. Once
 * InstallControlAccessibility has registered the factory, Qt calls it for an object that needs an
 * interface, and that interface asks the live widget on each request instead of keeping a copy.
 */
#include "controls/control_accessibility.h"

#include "controls/led_label.h"
#include "controls/rotary_knob.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <mutex>

namespace {

// A dial with the slider's value and range, which a tool may also set (Qt's own factory knows
// QDial by name, not other sliders).
class access_Knob : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit access_Knob(QAbstractSlider* knob)
        : QAccessibleWidget(knob, QAccessible::Dial)
    {
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The result is a void pointer, so the cast to the exact base is needed: with two bases,
        // the value interface does not start where the object does.
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(Knob()->value());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return Knob()->value(); }
    // QAbstractSlider clamps the value to its range; a variant that holds no number arrives as 0.
    void setCurrentValue(const QVariant& value) override { Knob()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return Knob()->maximum(); }
    QVariant minimumValue() const override { return Knob()->minimum(); }
    QVariant minimumStepSize() const override { return Knob()->singleStep(); }

private:
    QAbstractSlider* Knob() const { return static_cast<QAbstractSlider*>(widget()); }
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
    // Null leaves the object to the other factories, so other widgets keep Qt's own interfaces.
    return nullptr;
}

}

void InstallControlAccessibility()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(access_Factory); });
}
