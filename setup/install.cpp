#include "setup/install.h"

#include "platform/ui/ui_service.h"
#include "setup/dirsel.h"
#include "setup/file_copy.h"
#include "setup/main_form.h"
#include "setup/progress.h"
#include "setup/setup_list.h"
#include "setup/setup_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

namespace {

// The passes run without the event loop, and a window cannot be painted before the window
// system has exposed it: without this wait the dialog stays blank for the whole copy.
void WaitUntilExposed(QWidget& window)
{
    constexpr int kMaxWaitMs = 1000;
    QElapsedTimer waited;
    waited.start();
    while (window.windowHandle() && !window.windowHandle()->isExposed()
        && waited.elapsed() < kMaxWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

void HideProgress()
{
    if (frmProgress)
        frmProgress->hide();
}

void InstallFailed()
{
    MessageDlg(MsgTable[5], TMsgDlgType::mtInformation, { TMsgDlgBtn::mbCancel });
    RunOutcome = SetupOutcome::InstallError;
    HideProgress();
}

} // namespace

void StartSetup(TfrmMain& form)
{
    // Program Manager is minimised here once its stage exists.
    if (!ReadSetupList()) {
        MessageDlg(MsgTable[3], TMsgDlgType::mtWarning, { TMsgDlgBtn::mbCancel });
        RunOutcome = SetupOutcome::InitError;
    } else if (frmDirSelect && Ui().ShowModal(*frmDirSelect) == mrOk) {
        RunInstall();
    } else if (RunOutcome == SetupOutcome::None) {
        RunOutcome = SetupOutcome::Cancelled;
    }
    form.close();
}

void RunInstall()
{
    if (MessageDlg(
            MsgTable[4], TMsgDlgType::mtInformation, { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel })
        != mrOk) {
        RunOutcome = SetupOutcome::Cancelled;
        return;
    }
    if (frmProgress) {
        frmProgress->show();
        frmProgress->raise();
        WaitUntilExposed(*frmProgress);
        // One list entry gives 0 to 0, none gives 0 to -1: the gauge then ignores every
        // position.
        frmProgress->TotalGauge->SetMaxValue(static_cast<int>(FileNames.size()) - 1);
    }
    ShowProgress(MsgTable[18], 0);

    if (!CopyFileList() || !CopyWinFiles()) {
        InstallFailed();
        return;
    }

    // The later stages take their places here, in this order, and never end the run:
    // the Program Manager group, the INI file updates, the database aliases.

    // The external tasks decide between the last two boxes; until that stage exists there
    // is nothing to run, which counts as success.
    const bool tasksDone = true;
    if (tasksDone) {
        MessageDlg(MsgTable[7], TMsgDlgType::mtInformation, { TMsgDlgBtn::mbOK });
        RunOutcome = SetupOutcome::Success;
    } else {
        MessageDlg(MsgTable[6], TMsgDlgType::mtInformation, { TMsgDlgBtn::mbCancel });
        RunOutcome = SetupOutcome::TaskError;
    }
    HideProgress();
}
