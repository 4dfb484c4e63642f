#include "setup/stages/destination_stage.h"

#include "platform/dos/dos_namespace.h"
#include "platform/text/text.h"
#include "setup/journal/journal.h"
#include "setup/run/install_paths.h"
#include "setup/run/messages.h"
#include "setup/run/setup_list.h"
#include "setup/run/setup_run.h"
#include "setup/run/stage_log.h"

DestinationCheck CheckDestination(SetupRun& run, SetupView& view, const std::string& dir)
{
    if (dir.empty()) {
        ShowBox(view, run.MsgTable[Msg::NoDirectoryGiven], TMsgDlgType::mtInformation,
            { TMsgDlgBtn::mbOK });
        return DestinationCheck::Again;
    }
    DosNamespace& dos = DosNamespace::Instance();
    // The old make-directory call answered a file of that name as it did a folder ("exists");
    // a file is no destination, so it is refused as a directory that cannot be made, before
    // anything is journalled for it.
    if (!dos.FileExists(dir)) {
        // A destination is on a drive the install may change, and journalled before it is made.
        if (const GateAnswer allowed = JournalFolder(run, dir); !allowed) {
            StageLog("destination", allowed.log);
            ShowBox(view, allowed.box, TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
            return allowed.journalTrouble ? DestinationCheck::Failed : DestinationCheck::Again;
        }
        const int code = dos.CreateDirectory(dir);
        if (code == ERROR_SUCCESS)
            return DestinationCheck::Accepted;
        if (code == ERROR_ACCESS_DENIED) {
            const int answer = ShowBox(view, run.MsgTable[Msg::DirectoryExists],
                TMsgDlgType::mtConfirmation, { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo });
            return answer == mrYes ? DestinationCheck::Accepted : DestinationCheck::Again;
        }
    }
    // The directory stands in the parentheses and once more after the colon.
    ShowBox(view,
        Cut255(FillMessage(run.MsgTable[Msg::DirectoryNotCreated], dir, std::string()) + dir),
        TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
    return DestinationCheck::Again;
}

bool CreateSubdirs(SetupRun& run, SetupView& view, const std::string& dir)
{
    std::string base = dir;
    if (base.empty() || base.back() != '\\')
        base += '\\';
    const auto failed = [&view] {
        ShowBox(view, FixedText(FixedMsg::SubdirsNotCreated), TMsgDlgType::mtInformation,
            { TMsgDlgBtn::mbCancel });
        return false;
    };
    for (const std::string& subdir : run.SubdirNames) {
        // Only folders below the destination, as for the [FileList] folders.
        if (subdir.empty() || !IsRelativeSubdir(subdir))
            return failed();
        // One level each: a nested entry needs its parent listed before it.
        if (const GateAnswer allowed = JournalFolder(run, base + subdir); !allowed) {
            StageLog("destination", allowed.log);
            return failed();
        }
        const int code = DosNamespace::Instance().CreateDirectory(base + subdir);
        if (code != ERROR_SUCCESS && code != ERROR_ACCESS_DENIED)
            return failed();
    }
    return true;
}

DestinationCheck TryDestination(SetupRun& run, SetupView& view, const std::string& dir)
{
    // The journal of the run names the destination being tried.
    run.Destination = dir;
    // The check comes first because the subfolders are created one level at a time and need the
    // destination to exist.
    const DestinationCheck checked = CheckDestination(run, view, dir);
    if (checked != DestinationCheck::Accepted)
        return checked;
    return CreateSubdirs(run, view, dir) ? DestinationCheck::Accepted : DestinationCheck::Failed;
}

bool ChooseDestination(SetupRun& run, SetupView& view)
{
    // Captures run and view by reference, so it is only valid during this call.
    const auto check
        = [&run, &view](const std::string& dir) { return TryDestination(run, view, dir); };
    switch (view.AskDestination(
        run, DestinationText(ReadSetupValue("Options", "DefaultDir", std::string())), check)) {
    case DestinationAnswer::Chosen:
        return true;
    case DestinationAnswer::Failed:
        // Not the person's Cancel: scripts must tell the failure from it.
        run.RunOutcome = SetupOutcome::DestinationError;
        return false;
    case DestinationAnswer::Cancelled:
        break;
    }
    // run.Destination may still hold the last directory tried, so callers must go by the return
    // value.
    run.RunOutcome = SetupOutcome::Cancelled;
    return false;
}
