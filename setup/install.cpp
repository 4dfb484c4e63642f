#include "setup/install.h"

#include "platform/dos/sync.h"
#include "platform/ui/ui_service.h"
#include "setup/backdrop.h"
#include "setup/destination_dialog.h"
#include "setup/file_copy.h"
#include "setup/progress_dialog.h"
#include "setup/setup_list.h"
#include "setup/setup_run.h"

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

// The boxes that end an install that got past the confirmation, with what each means.
struct ClosingBox {
    Msg text;
    TMsgDlgBtn button;
    SetupOutcome outcome;
};
constexpr ClosingBox kInstallFailed { Msg::InstallFailed, TMsgDlgBtn::mbCancel,
    SetupOutcome::InstallError };
constexpr ClosingBox kInstalled { Msg::InstallSucceeded, TMsgDlgBtn::mbOK, SetupOutcome::Success };

void CloseInstall(SetupRun& run, const ClosingBox& box)
{
    MessageDlg(run.MsgTable[box.text], TMsgDlgType::mtInformation, { box.button });
    run.RunOutcome = box.outcome;
    if (run.frmProgress)
        run.frmProgress->hide();
}

bool Confirmed(const SetupRun& run)
{
    return MessageDlg(run.MsgTable[Msg::ReadyToInstall], TMsgDlgType::mtInformation,
               { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel })
        == mrOk;
}

void ShowProgressDialog(SetupRun& run)
{
    if (TfrmProgress* dialog = run.frmProgress) {
        dialog->show();
        dialog->raise();
        WaitUntilExposed(*dialog);
        // One list entry gives 0 to 0, none gives 0 to -1: the gauge then ignores every
        // position.
        dialog->TotalGauge->SetMaxValue(static_cast<int>(run.FileNames.size()) - 1);
    }
    ShowProgress(run, run.MsgTable[Msg::Waiting], 0);
}

} // namespace

void StartSetup(SetupRun& run)
{
    // Stage slot: Program Manager is minimised here (it sets run.ProgManWnd).
    if (!ReadSetupList(run)) {
        MessageDlg(
            run.MsgTable[Msg::NoSetupList], TMsgDlgType::mtWarning, { TMsgDlgBtn::mbCancel });
        run.RunOutcome = SetupOutcome::InitError;
    } else if (run.frmDirSelect && Ui().ShowModal(*run.frmDirSelect) == mrOk) {
        RunInstall(run);
    } else if (run.RunOutcome == SetupOutcome::None) {
        run.RunOutcome = SetupOutcome::Cancelled;
    }
    if (run.frmMain)
        run.frmMain->close();
}

void RunInstall(SetupRun& run)
{
    if (!Confirmed(run)) {
        run.RunOutcome = SetupOutcome::Cancelled;
        return;
    }
    ShowProgressDialog(run);
    const bool copied = CopyFileList(run) && CopyWinFiles(run);
    // The copies skip the per-file flush; what they installed is made durable here, once per
    // file system, before any closing box says how it went.
    SyncFileSystems({ run.CopiedFolders.begin(), run.CopiedFolders.end() });
    if (!copied) {
        CloseInstall(run, kInstallFailed);
        return;
    }

    // The later stages, in this fixed order. The first three report their own errors and
    // never end the run.
    // Stage slot 1: the Program Manager group and its items.
    // Stage slot 2: the INI file updates (only when run.IniFiles).
    // Stage slot 3: the database aliases (only when run.InsertAlias).
    // Stage slot 4: the external tasks; their result alone chooses the closing box, a
    // failure closing with { Msg::TaskFailed, mbCancel, SetupOutcome::TaskError }.
    CloseInstall(run, kInstalled);
}
