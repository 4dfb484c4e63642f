#include "setup/messages.h"
#include "setup/progress.h"
#include "setup_fixture.h"

#include <QLabel>

namespace {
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
    // Without a dialog there is nothing to update: the one shown before is left alone.
    frmProgress = nullptr;
    ShowProgress("no dialog", 0);
    EXPECT_EQ(progress.labAction->text().toStdString(), "Copying: W4.DL_");
    EXPECT_EQ(progress.TotalGauge->Progress(), 1);
}
}
