#include "setup/install.h"

#include "platform/dos/sync.h"
#include "platform/ui/ui_service.h"
#include "setup/alias_stage.h"
#include "setup/backdrop.h"
#include "setup/destination_dialog.h"
#include "setup/file_copy.h"
#include "setup/ini_update_stage.h"
#include "setup/journal.h"
#include "setup/program_manager_stage.h"
#include "setup/progress_dialog.h"
#include "setup/rollback.h"
#include "setup/setup_list.h"
#include "setup/setup_run.h"
#include "setup/task_stage.h"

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
constexpr ClosingBox kTaskFailed { Msg::TaskFailed, TMsgDlgBtn::mbCancel, SetupOutcome::TaskError };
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
    MinimizeProgMan(run);
    const bool listRead = ReadSetupList(run);
    if (listRead)
        RecoverInterruptedRuns(run);
    if (!listRead) {
        // The list reader may have ended the run with a box of its own (ini.dat missing).
        if (run.RunOutcome == SetupOutcome::None) {
            MessageDlg(
                run.MsgTable[Msg::NoSetupList], TMsgDlgType::mtWarning, { TMsgDlgBtn::mbCancel });
            run.RunOutcome = SetupOutcome::InitError;
        }
    } else if (run.frmDirSelect && Ui().ShowModal(*run.frmDirSelect) == mrOk) {
        RunInstall(run);
    } else if (run.RunOutcome == SetupOutcome::None) {
        run.RunOutcome = SetupOutcome::Cancelled;
    }
    FinishRunJournal(run);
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
    JournalCopyBegins(run);
    const bool copied = CopyFileList(run) && CopyWinFiles(run);
    // The copies skip the per-file flush; what they installed is made durable here, once per
    // file system, before any closing box says how it went.
    SyncFileSystems({ run.CopiedFolders.begin(), run.CopiedFolders.end() });
    if (!copied) {
        CloseInstall(run, kInstallFailed);
        return;
    }

    // The later stages, in this fixed order. They report their own errors; only a refused
    // INI write and the tasks decide the closing box.
    CreateProgManGroup(run);
    // No success box after an INI entry that was not written.
    if (!UpdateIniFiles(run)) {
        CloseInstall(run, kInstallFailed);
        return;
    }
    RegisterAliases(run);
    CloseInstall(run, RunTasks(run) ? kInstalled : kTaskFailed);
}
