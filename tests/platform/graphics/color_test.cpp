/*
 * Checks rounding to whole numbers, the translation of colour values to plain RGB, and a few
 * system metrics. The first two tests run a table through one function and identify the failing
 * row in the message, while the metrics are compared directly. No state passes from one test to
 * another.
 */
#include "platform/graphics/color.h"
#include "platform/graphics/types.h"

#include <gtest/gtest.h>

TEST(Round, TiesGoToEven)
{
    // Halves have an exact binary form, so these rows are true ties: 10.5 goes down to the even
    // 10, while 3.5 goes up to 4. Rounding halves away from zero would fail on 10.5 and -2.5.
    const struct {
        long double value;
        long long expected;
    } cases[] = {
        { 3.5L, 4 },
        { 10.5L, 10 },
        { 16.5L, 16 },
        { -2.5L, -2 },
        { 2.4L, 2 },
        { 2.6L, 3 },
        { -3.5L, -4 },
        { 0.5L, 0 },
        { -0.4L, 0 },
        { 1e6L + 0.5L, 1000000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Round(c.value), c.expected) << "Round(" << double(c.value) << ")";
}

TEST(ColorToRGB, SystemColoursUseTheClassicScheme)
{
    // Besides the system colours, the last rows cover an index outside the scheme, which gives
    // black, a plain colour, which comes back unchanged, and a value with a high byte, of which
    // the low 24 bits remain.
    const struct {
        TColor color;
        TColor expected;
        const char* name;
    } cases[] = {
        { clScrollBar, RGB(192, 192, 192), "clScrollBar" },
        { clBackground, RGB(192, 192, 192), "clBackground" },
        { clActiveCaption, RGB(0, 0, 128), "clActiveCaption" },
        { clInactiveCaption, RGB(255, 255, 255), "clInactiveCaption" },
        { clMenu, RGB(255, 255, 255), "clMenu" },
        { clWindow, RGB(255, 255, 255), "clWindow" },
        { clWindowFrame, RGB(0, 0, 0), "clWindowFrame" },
        { clMenuText, RGB(0, 0, 0), "clMenuText" },
        { clWindowText, RGB(0, 0, 0), "clWindowText" },
        { clCaptionText, RGB(255, 255, 255), "clCaptionText" },
        { clActiveBorder, RGB(192, 192, 192), "clActiveBorder" },
        { clInactiveBorder, RGB(192, 192, 192), "clInactiveBorder" },
        { clAppWorkSpace, RGB(255, 255, 255), "clAppWorkSpace" },
        { clHighlight, RGB(0, 0, 128), "clHighlight" },
        { clHighlightText, RGB(255, 255, 255), "clHighlightText" },
        { clBtnFace, RGB(192, 192, 192), "clBtnFace" },
        { clBtnShadow, RGB(128, 128, 128), "clBtnShadow" },
        { clGrayText, RGB(128, 128, 128), "clGrayText" },
        { clBtnText, RGB(0, 0, 0), "clBtnText" },
        { clInactiveCaptionText, RGB(0, 0, 0), "clInactiveCaptionText" },
        { clBtnHighlight, RGB(255, 255, 255), "clBtnHighlight" },
        { SystemColor(99), clBlack, "unknown index" },
        { clTeal, clTeal, "plain colour" },
        { TColor(0x02123456), 0x00123456, "palette-relative bits dropped" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorToRGB(c.color), c.expected)
            << c.name << std::hex << " got 0x" << ColorToRGB(c.color);
}

TEST(GetSystemMetrics, IconAndScrollBarSizes)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 17);
    // Screen size depends on the machine, so it need only be positive.
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
}
