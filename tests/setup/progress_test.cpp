#include "setup/messages.h"
#include "setup/progress.h"
#include "setup_fixture.h"

#include <QImage>
#include <QLabel>

namespace {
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

TEST(TGauge, EmptyAndInvertedRangesDrawWithoutFault)
{
    for (int max : { 0, -1 }) {
        TGauge gauge;
        gauge.resize(247, 23);
        gauge.SetMaxValue(max);
        gauge.SetProgress(0);
        gauge.SetProgress(5);
        EXPECT_EQ(gauge.PercentDone(), 0) << max;
        QImage image(gauge.size(), QImage::Format_RGB32);
        gauge.render(&image);
        // No bar: the left edge shows the button face, not blue.
        EXPECT_NE(image.pixelColor(1, 11), QColor(0, 0, 255)) << max;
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
    QImage image(gauge.size(), QImage::Format_RGB32);
    gauge.render(&image);
    EXPECT_EQ(image.pixelColor(2, 2), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(97, 2), QColor(192, 192, 192));
}

TEST_F(SetupFixture, ShowProgressSetsCaptionActionAndGauge)
{
    LoadMessages();
    TfrmProgress progress;
    frmProgress = &progress;
    progress.TotalGauge->SetMaxValue(2);
    DiskNumber = 1;
    ShowProgress("Copying: B.EX_", 1);
    EXPECT_EQ(progress.Caption(), "Install Progress - Disk 1");
    EXPECT_EQ(progress.labAction->text().toStdString(), "Copying: B.EX_");
    EXPECT_EQ(progress.TotalGauge->Progress(), 1);
    // A later pass with more entries than the range leaves the bar where it was.
    DiskNumber = 3;
    ShowProgress("Copying: W4.DL_", 4);
    EXPECT_EQ(progress.TotalGauge->Progress(), 1);
    EXPECT_EQ(progress.Caption(), "Install Progress - Disk 3");
    frmProgress = nullptr;
    ShowProgress("no dialog", 0); // nothing to update, no fault
}
}
