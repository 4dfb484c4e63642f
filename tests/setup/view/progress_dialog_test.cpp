#include "setup/run/messages.h"
#include "setup/view/progress_dialog.h"
#include "setup/view/qt_view.h"
#include "tests/setup/setup_fixture.h"

#include <QLabel>

namespace {
TEST_F(SetupFixture, ShowProgressSetsCaptionActionAndGauge)
{
    LoadMessages(run);
    TfrmProgress progress;
    QtView view(nullptr, nullptr, &progress);
    progress.TotalGauge->SetMaxValue(2);
    run.DiskNumber = 1;
    view.ShowProgress(run, "Copying: B.EX_", 1);
    EXPECT_EQ(progress.Caption(), "Install Progress - Disk 1");
    EXPECT_EQ(progress.labAction->text().toStdString(), "Copying: B.EX_");
    EXPECT_EQ(progress.TotalGauge->Progress(), 1);
    // A later pass with more entries than the range leaves the bar where it was.
    run.DiskNumber = 3;
    view.ShowProgress(run, "Copying: W4.DL_", 4);
    EXPECT_EQ(progress.TotalGauge->Progress(), 1);
    EXPECT_EQ(progress.Caption(), "Install Progress - Disk 3");
    // Without a dialog there is nothing to update: the one shown before is left alone.
    QtView noDialog(nullptr, nullptr, nullptr);
    noDialog.ShowProgress(run, "no dialog", 0);
    EXPECT_EQ(progress.labAction->text().toStdString(), "Copying: W4.DL_");
    EXPECT_EQ(progress.TotalGauge->Progress(), 1);
}
}
