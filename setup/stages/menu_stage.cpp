#include "setup/stages/menu_stage.h"

#include "platform/progman/dde_client.h"
#include "platform/progman/progman_window.h"
#include "platform/text/text.h"
#include "platform/ui/ui_service.h"
#include "setup/journal/journal.h"
#include "setup/journal/uninstall.h"
#include "setup/run/install_paths.h"
#include "setup/run/setup_run.h"
#include "setup/run/stage_log.h"
#include "setup/stages/copy_stage.h"
#include "setup/view/setup_view.h"

namespace {

constexpr const char* kStage = "Program Manager";

// An entry split at its first "=": the key (a file below the destination) and the caption.
struct Mapping {
    std::string key;
    std::string caption;
};

Mapping SplitMapping(const std::string& entry)
{
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos)
        return { entry, {} };
    return { entry.substr(0, eq), entry.substr(eq + 1) };
}

} // namespace

std::string CreateGroupCommand(const std::string& appName)
{
    // The template "[CreateGroup(%s)]" with the name put in as it stands.
    return Cut255("[CreateGroup(" + appName + ")]\r\n");
}

std::string ReplaceItemCommand(const std::string& caption)
{
    return Cut255("[ReplaceItem(" + caption + ")]\r\n");
}

std::string AddItemCommand(const std::string& commandLine, const std::string& caption)
{
    return Cut255("[AddItem(" + commandLine + "," + caption + ")]\r\n");
}

void MinimizeProgMan(SetupRun& run)
{
    run.ProgManWnd = FindWindow("Progman", nullptr);
    if (run.ProgManWnd != 0)
        ShowWindow(run.ProgManWnd, SW_MINIMIZE);
    run.OnRestoreProgMan = [](std::uintptr_t window) { ShowWindow(window, SW_RESTORE); };
}

bool AddProgManItem(
    TDdeClientConv& conv, const std::string& caption, const std::string& commandLine)
{
    conv.ExecuteMacro(ReplaceItemCommand(caption), false);
    return conv.ExecuteMacro(AddItemCommand(commandLine, caption), false);
}

bool CreateProgManGroup(SetupRun& run, SetupView& view)
{
    view.ShowProgress(
        run, run.MsgTable[Msg::UpdatingProgMan], static_cast<int>(run.FileNames.size()) - 1);
    std::vector<Mapping> items;
    for (const std::string& entry : run.PMMappingList) {
        Mapping m = SplitMapping(entry);
        if (!m.caption.empty())
            items.push_back(std::move(m));
    }
    if (items.empty()) {
        StageLog(kStage, "no items: no group");
        return true;
    }

    TDdeClientConv conv("PROGMAN", "PROGMAN");
    conv.OpenLink();
    JournalMenuGroup(run, run.AppName);
    if (!conv.ExecuteMacro(CreateGroupCommand(run.AppName), false)) {
        StageLog(kStage, "group " + run.AppName + ": failed");
        ShowBox(view, run.MsgTable[Msg::ProgManGroupFailed], TMsgDlgType::mtInformation,
            { TMsgDlgBtn::mbOK });
        return false;
    }
    StageLog(kStage, "group " + run.AppName + ": created");
    const std::string destination = run.Destination;
    for (const Mapping& item : items) {
        // The key names a file of the installed tree; one that climbs out of it is not
        // turned into a menu entry.
        if (!IsRelativeSubdir(item.key) || item.key.empty()) {
            StageLog(kStage,
                "item " + item.caption + " (" + item.key + "): refused, not below " + destination);
            continue;
        }
        const std::string commandLine = destination + "\\" + item.key;
        const bool added = AddProgManItem(conv, item.caption, commandLine);
        StageLog(kStage,
            "item " + item.caption + " (" + commandLine + "): " + (added ? "added" : "not added"));
    }
    AddUninstallItem(run);
    JournalMenuWritten(run, run.AppName);
    conv.ExecuteMacro(kShowGroupCommand, false);
    conv.CloseLink();
    return true;
}
