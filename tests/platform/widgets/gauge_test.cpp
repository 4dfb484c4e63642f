#include "platform/widgets/gauge.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

const QColor kBlue(0, 0, 255);
const QColor kButtonFace(192, 192, 192);

// The gauge painted into an image that starts in a colour the gauge never uses, so a pixel
// the paint did not reach cannot pass for one it did.
QImage paintGauge(TGauge& gauge)
{
    QImage image(gauge.size(), QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    gauge.render(&image);
    return image;
}

TEST(TGauge, PositionOutsideTheRangeIsIgnored)
{
    TGauge gauge;
    gauge.SetMaxValue(2);
    gauge.SetProgress(1);
    for (int position : { 3, 4, -1 })
        gauge.SetProgress(position);
    EXPECT_EQ(gauge.Progress(), 1);
    EXPECT_EQ(gauge.PercentDone(), 50);
    gauge.SetProgress(2);
    EXPECT_EQ(gauge.PercentDone(), 100);
}

TEST(TGauge, EmptyAndInvertedRangesDrawNoBar)
{
    for (int max : { 0, -1 }) {
        TGauge gauge;
        gauge.resize(247, 23);
        gauge.SetMaxValue(max);
        gauge.SetProgress(0);
        gauge.SetProgress(5);
        EXPECT_EQ(gauge.PercentDone(), 0) << max;
        const QImage image = paintGauge(gauge);
        // No bar: the whole width shows the button face.
        for (int x : { 1, 120, 245 })
            EXPECT_EQ(image.pixelColor(x, 3), kButtonFace) << max << " x " << x;
    }
}

TEST(TGauge, BarWidthFollowsThePercentage)
{
    EXPECT_EQ(GaugeBarWidth(247, 0), 0);
    EXPECT_EQ(GaugeBarWidth(247, 50), 123);
    EXPECT_EQ(GaugeBarWidth(247, 100), 247);
    TGauge gauge;
    gauge.resize(100, 20);
    gauge.SetMaxValue(4);
    gauge.SetProgress(2);
    const QImage image = paintGauge(gauge);
    EXPECT_EQ(image.pixelColor(2, 2), kBlue);
    EXPECT_EQ(image.pixelColor(49, 2), kBlue);
    EXPECT_EQ(image.pixelColor(50, 2), kButtonFace);
    EXPECT_EQ(image.pixelColor(97, 2), kButtonFace);
}

} // namespace
