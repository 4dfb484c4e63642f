/*
 * Checks what the knob, the LED label and the LED radio button report to accessibility tools and
 * to Qt's property system. The controls are not shown; each test changes a control through its own
 * methods, or through a property or accessible interface, and reads the result back. Emitted
 * signals are collected in local lists, so their number is checked along with their values.
 */
#include "controls/led_label.h"
#include "controls/led_radio_button.h"
#include "controls/rotary_knob.h"

#include <QAccessible>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

TEST(ControlAccess, KnobIsADialWithItsValueAndRange)
{
    TRotaryKnob knob;
    knob.SetMin(8);
    knob.SetMax(24);
    knob.SetPosition(14);
    knob.setAccessibleName("Font size");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&knob);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Dial);
    EXPECT_EQ(a->text(QAccessible::Name), "Font size");
    QAccessibleValueInterface* v = a->valueInterface();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->minimumValue().toInt(), 8);
    EXPECT_EQ(v->maximumValue().toInt(), 24);
    EXPECT_EQ(v->currentValue().toInt(), 14);

    // The value follows the knob; a tool may turn it too, within the range. (The change events
    // reach a real bridge only: the offscreen platform has none.)
    knob.SetPosition(20);
    // Read through the interface obtained before the turn, so it must report the live position and
    // not a stored one.
    EXPECT_EQ(v->currentValue().toInt(), 20);
    EXPECT_EQ(a->text(QAccessible::Value), "20");
    // 30 lies above the maximum of 24, so the knob has to stop at 24.
    v->setCurrentValue(30);
    EXPECT_EQ(knob.GetPosition(), 24);
}

TEST(ControlAccess, LedDisplayIsALabelNamedByWhatItShows)
{
    TLEDLabel led;
    led.SetColumns(2);
    led.SetCaption("14");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&led);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::StaticText);
    EXPECT_EQ(a->text(QAccessible::Name), "14");
    // The leading blank fills the first of the two columns; the accessible name comes without it.
    led.SetCaption(" 9");
    EXPECT_EQ(a->text(QAccessible::Name), "9");
}

TEST(ControlProperties, PublishedWithChangeSignalsAsQtWidgetsDo)
{
    TRotaryKnob knob;
    knob.SetMin(8);
    knob.SetMax(24);
    knob.SetPosition(14);
    std::vector<int> turned;
    // Connected after the set-up calls, so the list holds only later changes.
    QObject::connect(&knob, &TRangeControl::valueChanged, [&](int v) { turned.push_back(v); });
    EXPECT_EQ(knob.property("value").toInt(), 14);
    EXPECT_EQ(knob.property("minimum").toInt(), 8);
    EXPECT_EQ(knob.property("maximum").toInt(), 24);
    EXPECT_TRUE(knob.setProperty("position", 30)); // held within the range
    EXPECT_EQ(knob.GetPosition(), 24);
    // One signal carrying the held value 24, not the requested 30.
    EXPECT_EQ(turned, std::vector<int> { 24 });
    knob.SetPosition(24); // no change, no signal
    EXPECT_EQ(turned.size(), 1u);

    QWidget panel;
    // The panel is the parent and deletes both buttons.
    auto* a = new TLEDRadioButton(&panel);
    auto* b = new TLEDRadioButton(&panel);
    std::vector<bool> aToggled;
    QObject::connect(a, &TRadioButtonBase::toggled, [&](bool on) { aToggled.push_back(on); });
    EXPECT_TRUE(b->setProperty("checked", true));
    EXPECT_TRUE(b->GetChecked());
    a->SetChecked(true);
    EXPECT_FALSE(b->property("checked").toBool());
    // Just one entry: checking b earlier left a off, so it had nothing to report.
    EXPECT_EQ(aToggled, std::vector<bool> { true });

    TLEDLabel led;
    QStringList texts;
    QObject::connect(&led, &TLEDGadget::textChanged, [&](const QString& t) { texts << t; });
    led.SetCaption("12");
    EXPECT_EQ(texts, QStringList { "12" });
}
