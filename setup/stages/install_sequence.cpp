#include "setup/stages/install_sequence.h"

#include "platform/dos/dos_namespace.h"
#include "setup/journal/rollback.h"
#include "setup/run/messages.h"
#include "setup/run/setup_list.h"
#include "setup/run/setup_run.h"
#include "setup/run/stage_log.h"
#include "setup/stages/alias_stage.h"
#include "setup/stages/copy_stage.h"
#include "setup/stages/destination_stage.h"
#include "setup/stages/ini_stage.h"
#include "setup/stages/menu_stage.h"
#include "setup/stages/task_stage.h"
#include "setup/view/setup_view.h"

#include <array>
#include <optional>

namespace {

// Adding a stage is its file pair and one row here. Only a refused copy or INI write and the
// tasks decide the closing box; the menu and the aliases report their own errors.
constexpr std::array kStages = {
    InstallStage { "copy", CopyFiles, StageFailure::InstallFailed },
    InstallStage { "Program Manager", CreateProgManGroup, StageFailure::GoOn },
    // No success box after an INI entry that was not written.
    InstallStage { "INI files", UpdateIniFiles, StageFailure::InstallFailed },
    InstallStage { "aliases", RegisterAliases, StageFailure::GoOn },
    InstallStage { "tasks", RunTasks, StageFailure::TaskFailed, true },
};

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

void CloseInstall(SetupRun& run, SetupView& view, const ClosingBox& box)
{
    ShowBox(view, run.MsgTable[box.text], TMsgDlgType::mtInformation, { box.button });
    // A run the person ended (Cancel at a disk prompt) is cancelled, whatever box closed it.
    run.RunOutcome = run.Cancelled ? SetupOutcome::Cancelled : box.outcome;
    view.EndProgress();
}

bool Confirmed(const SetupRun& run, SetupView& view)
{
    return ShowBox(view, run.MsgTable[Msg::ReadyToInstall], TMsgDlgType::mtInformation,
               { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel })
        == mrOk;
}

} // namespace

void StartSetup(SetupRun& run, SetupView& view)
{
    MinimizeProgMan(run);
    bool listRead = ReadSetupList(run);
    // A list that names no file would install nothing and still register the application.
    if (listRead && !InstallsAnything(run)) {
        StageLog("Setup list", "no [FileList] or [WinFiles] entry: nothing to install");
        listRead = false;
    }
    if (listRead)
        RecoverInterruptedRuns(run);
    if (!listRead) {
        // The list reader may have ended the run with a box of its own (ini.dat missing).
        if (run.RunOutcome == SetupOutcome::None) {
            ShowBox(view, run.MsgTable[Msg::NoSetupList], TMsgDlgType::mtWarning,
                { TMsgDlgBtn::mbCancel });
            run.RunOutcome = SetupOutcome::InitError;
        }
    } else if (ChooseDestination(run, view)) {
        RunInstall(run, view);
    }
    FinishRunJournal(run);
    view.Finish();
}

void RunInstall(SetupRun& run, SetupView& view)
{
    if (!Confirmed(run, view)) {
        run.RunOutcome = SetupOutcome::Cancelled;
        return;
    }
    // One list entry gives 0 to 0, none gives 0 to -1: the gauge then ignores every position.
    view.BeginProgress(run, static_cast<int>(run.FileNames.size()) - 1);
    view.ShowProgress(run, run.MsgTable[Msg::Waiting], 0);
    // Each folder is resolved once for the stages that only this process changes folders in.
    std::optional<ResolvedFolders> folders;
    folders.emplace();
    for (const InstallStage& stage : kStages) {
        if (stage.othersChangeFolders)
            folders.reset();
        if (stage.run(run, view))
            continue;
        // Abandoned at the person's word, after their own answer: no closing box.
        if (run.RunOutcome == SetupOutcome::Cancelled) {
            view.EndProgress();
            return;
        }
        switch (stage.onFailure) {
        case StageFailure::GoOn:
            continue;
        case StageFailure::InstallFailed:
            CloseInstall(run, view, kInstallFailed);
            return;
        case StageFailure::TaskFailed:
            CloseInstall(run, view, kTaskFailed);
            return;
        }
    }
    CloseInstall(run, view, kInstalled);
}
