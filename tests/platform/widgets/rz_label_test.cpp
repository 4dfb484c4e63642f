/*
 * Checks that a label picks a smaller font when its caption is too wide, and that assistive tools
 * see it as static text.
 */
#include "platform/widgets/rz_label.h"

#include <QAccessible>
#include <QFontMetrics>
#include <gtest/gtest.h>

TEST(RzLabel, CaptionShrinksToFitAWiderFaceAndOnlyThen)
{
    TRzLabel label;
    label.setGeometry(85, 4, 419, 34);
    label.SetCaption("Fonts installed in your system");
    TFont wide = label.Font();
    wide.Name = "DejaVu Sans"; // wider than the face the label was laid out for
    label.SetFont(wide);
    const QString text = QString::fromStdString(label.Caption());
    // Without a caption that overflows, the shrinking below would go untested. The limit of 417 is
    // 2 less than the label's width of 419.
    ASSERT_GT(QFontMetrics(wide.ToQFont()).horizontalAdvance(text), 417) << "no wide face here";

    const TFont fitted = label.FittedFont();
    EXPECT_LE(QFontMetrics(fitted.ToQFont()).horizontalAdvance(text), 417);
    EXPECT_EQ(fitted.Name, wide.Name);
    EXPECT_EQ(fitted.Style, wide.Style);
    // As large as fits: one pixel more would not.
    TFont larger = fitted;
    // Subtracting makes the font larger, as heights are negative here.
    larger.Height -= 1;
    EXPECT_GT(QFontMetrics(larger.ToQFont()).horizontalAdvance(text), 417);

    // A short caption gets the full height back, so an earlier fit does not shrink the label's own
    // font.
    label.SetCaption("Fonts");
    EXPECT_EQ(label.FittedFont().Height, wide.Height);
}

TEST(RzLabel, AHeadingIsStaticTextNamedByItsCaption)
{
    TRzLabel label;
    label.SetCaption("Icon locater and copier");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::StaticText);
    EXPECT_EQ(a->text(QAccessible::Name), "Icon locater and copier");
}
