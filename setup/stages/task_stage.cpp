#include "setup/stages/task_stage.h"

#include "platform/tasks/command_line.h"
#include "platform/tasks/text_viewer.h"
#include "platform/tasks/win_exec.h"
#include "platform/ui/ui_service.h"
#include "setup/run/install_paths.h"
#include "setup/run/setup_run.h"
#include "setup/run/stage_log.h"
#include "setup/stages/copy_stage.h"
#include "setup/view/setup_view.h"

#include <string>
#include <vector>

namespace {
constexpr const char* kStage = "tasks";

// The old text viewer: the task only shows a file.
bool ShowsTextOnly(const std::string& commandLine)
{
    const std::vector<std::string> words = SplitCommandLine(commandLine);
    return !words.empty() && IsOldTextViewer(words.front());
}
}

bool TaskRunning(std::uint16_t Instance)
{
    TASKENTRY entry;
    // The task walk needs the structure's size filled in before the first call.
    entry.dwSize = kTaskEntrySize;
    if (!TaskFirst(&entry))
        return false;
    do {
        if (entry.hInst == Instance)
            return true;
    } while (TaskNext(&entry));
    return false;
}

bool RunTasks(SetupRun& run, SetupView& view)
{
    if (!run.SpawnTasks)
        return true;
    for (const std::string& task : run.TaskList) {
        // A list without [ExtraFiles] has nothing to check before a task.
        if (!run.ExtraFileList.empty()) {
            const std::string& extra = run.ExtraFileList.front();
            if (FindSourceFile(run, view, extra) != TFindResult::Found) {
                StageLog(kStage, extra + " not found: no further task runs");
                return false;
            }
        }
        const std::string commandLine = ExpandPath(run, task);
        const unsigned result = WinExec(commandLine, SW_SHOWNORMAL);
        // A task that cannot start is reported and passed over: the install stands.
        if (result < 32) {
            StageLog(kStage, commandLine + ": not started, error " + std::to_string(result));
            ShowBox(view, run.MsgTable[Msg::TaskSpawnFailed] + " " + std::to_string(result),
                TMsgDlgType::mtInformation, { TMsgDlgBtn::mbOK });
            run.TaskNotStarted = true;
            continue;
        }
        StageLog(kStage, commandLine + ": started");
        // A text shown to nobody would hold an unattended run until someone closes its window.
        if (!view.Attended() && ShowsTextOnly(commandLine)) {
            StageLog(kStage, commandLine + ": a text viewer, not waited for in an unattended run");
            continue;
        }
        const auto instance = static_cast<std::uint16_t>(result);
        // The wait sleeps in the event loop until the task ends, so the windows keep painting.
        while (TaskRunning(instance)) {
            if (!view.WaitForTask(run, instance)) {
                StageLog(kStage, commandLine + ": install abandoned while it ran");
                run.Cancelled = true;
                run.RunOutcome = SetupOutcome::Cancelled;
                return false;
            }
        }
        StageLog(kStage, commandLine + ": ended");
    }
    return true;
}
