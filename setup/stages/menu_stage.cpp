/*
 * Turns the run's menu mappings into one Program Manager group by sending text commands over a DDE
 * link. CreateProgManGroup drops entries without a caption, opens the link, puts a MenuGuard in
 * place and then sends the group command, the item commands and the closing ShowGroup in that
 * order. The channel calls back into the guard, which journals a group or refuses an item, so a
 * command can fail because of code in this same unit. ProgramBelowDestination is the one test for
 * item programs, used by both the stage and the guard. MinimizeProgMan stands apart and runs at
 * the start of the setup run.
 */
#include "setup/stages/menu_stage.h"

#include "platform/dos/dos_namespace.h"
#include "platform/progman/dde_client.h"
#include "platform/progman/progman_commands.h"
#include "platform/progman/progman_window.h"
#include "platform/progman/program_manager.h"
#include "platform/text/text.h"
#include "platform/ui/ui_service.h"
#include "setup/journal/journal.h"
#include "setup/journal/uninstall.h"
#include "setup/run/install_paths.h"
#include "setup/run/messages.h"
#include "setup/run/setup_run.h"
#include "setup/run/stage_log.h"
#include "setup/stages/copy_stage.h"
#include "setup/view/setup_view.h"

#include <set>

namespace {

constexpr const char* kStage = "Program Manager";

// An entry split at its first "=": the key (a file below the destination) and the caption.
struct Mapping {
    std::string key;
    std::string caption;
};

// Only the first "=" splits: "APP.EXE=A=B" gives key "APP.EXE" and caption "A=B". An entry without
// "=" becomes a key with an empty caption, which CreateProgManGroup leaves out.
Mapping SplitMapping(const std::string& entry)
{
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos)
        return { entry, {} };
    return { entry.substr(0, eq), entry.substr(eq + 1) };
}

// The channel asks this before every group and item it makes, whoever wrote the command, and
// each is journalled before its files are written.
class MenuGuard : public ProgManGuard {
public:
    explicit MenuGuard(SetupRun& run)
        : run_(run)
        , previous_(ProgramManager::Instance().SetGuard(this))
    {
    }
    // Puts back the guard that was set before, so guards must end in the reverse order of their
    // making. A copy would put it back too early, hence no copying.
    ~MenuGuard() override { ProgramManager::Instance().SetGuard(previous_); }
    MenuGuard(const MenuGuard&) = delete;
    MenuGuard& operator=(const MenuGuard&) = delete;

    bool AllowGroup(const std::string& group) override
    {
        // The set holds upper-cased names, so "Tools" and "TOOLS" count as one group and the
        // journal is asked once for both.
        if (!groups_.insert(UpperAscii(group)).second)
            return true;
        if (const GateAnswer allowed = JournalMenuGroup(run_, group); !allowed) {
            StageLog(kStage, "group " + EscapeControls(group) + ": " + allowed.log);
            // Forgotten again, or the next request for this group would pass as already allowed.
            groups_.erase(UpperAscii(group));
            return false;
        }
        return true;
    }
    bool AllowItem(const std::string& group, const ItemCommand& item) override
    {
        if (ProgramBelowDestination(run_, item))
            return true;
        StageLog(kStage,
            "item of group " + EscapeControls(group) + " (" + EscapeControls(item.program)
                + "): refused, not below " + run_.Destination);
        return false;
    }
    void Written(const std::string& group) override
    {
        // The group is already written by now and nothing can be returned, so a journal refusal is
        // only logged.
        if (const GateAnswer recorded = JournalMenuWritten(run_, group); !recorded)
            StageLog(kStage, "group " + EscapeControls(group) + ": " + recorded.log);
    }

private:
    SetupRun& run_;
    ProgManGuard* previous_;
    std::set<std::string> groups_;
};

std::string JoinCaptions(const std::vector<std::string>& captions)
{
    std::string out;
    for (const std::string& caption : captions)
        out += (out.empty() ? "" : ", ") + caption;
    return out;
}

} // namespace

bool ProgramBelowDestination(const SetupRun& run, const ItemCommand& item)
{
    DosNamespace& dos = DosNamespace::Instance();
    const std::string root = dos.FullPath(run.Destination);
    const std::string program = dos.FullPath(item.program);
    if (root.empty() || program.empty())
        return false;
    // The closing backslash keeps sibling folders out: with root C:\APP the prefix is "C:\APP\",
    // and the first seven characters of C:\APP2\X.EXE are "C:\APP2", which differ. The size test
    // below also refuses the destination folder itself.
    const std::string prefix = root.ends_with('\\') ? root : root + "\\";
    return program.size() > prefix.size()
        && DosCaseKey(program.substr(0, prefix.size())) == DosCaseKey(prefix)
        && IsRelativeSubdir(program.substr(prefix.size()));
}

// Names, captions and command lines go in as they stand where they read back as themselves;
// one that would end its command early (a "," or ")]", a quote) goes in quotes.
std::string CreateGroupCommand(const std::string& appName)
{
    return Cut255("[CreateGroup(" + ProgManArgument(appName) + ")]\r\n");
}

std::string ReplaceItemCommand(const std::string& caption)
{
    return Cut255("[ReplaceItem(" + ProgManArgument(caption) + ")]\r\n");
}

std::string AddItemCommand(const std::string& commandLine, const std::string& caption)
{
    return Cut255(
        "[AddItem(" + ProgManArgument(commandLine) + "," + ProgManArgument(caption) + ")]\r\n");
}

void MinimizeProgMan(SetupRun& run)
{
    run.ProgManWnd = FindWindow("Progman", nullptr);
    if (run.ProgManWnd != 0)
        ShowWindow(run.ProgManWnd, SW_MINIMIZE);
    // The handler captures nothing and is handed the window, so it can be called long after this
    // function has returned.
    run.OnRestoreProgMan = [](std::uintptr_t window) { ShowWindow(window, SW_RESTORE); };
}

bool AddProgManItem(
    TDdeClientConv& conv, const std::string& caption, const std::string& commandLine)
{
    // ReplaceItem deletes an item of the same caption and keeps its place for the next AddItem, so
    // the two must follow each other directly. Its result is ignored because a new group has no
    // such item yet.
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
    // Checked before the link is opened, so a list without captions leaves Program Manager
    // untouched and still counts as success.
    if (items.empty()) {
        StageLog(kStage, "no items: no group");
        return true;
    }

    TDdeClientConv conv("PROGMAN", "PROGMAN");
    conv.OpenLink();
    // Must stand before the first command, as the group is journalled from the guard's callback.
    // It lasts until the function returns, on either path.
    const MenuGuard guard(run);
    const std::string group = EscapeControls(run.AppName);
    if (!conv.ExecuteMacro(CreateGroupCommand(run.AppName), false)) {
        StageLog(kStage, "group " + group + ": failed");
        ShowBox(view, run.MsgTable[Msg::ProgManGroupFailed], TMsgDlgType::mtInformation,
            { TMsgDlgBtn::mbOK });
        return false;
    }
    StageLog(kStage, "group " + group + ": created");
    const std::string destination = run.Destination;
    std::vector<std::string> refused;
    for (const Mapping& item : items) {
        // Only the program part must be a file of the installed tree: its arguments may name
        // anything.
        const std::string commandLine = destination + "\\" + item.key;
        const std::string what
            = "item " + EscapeControls(item.caption) + " (" + EscapeControls(commandLine) + "): ";
        // A blank key would leave just the destination folder as the command. A refused item is
        // kept for the box at the end and the remaining items still go in.
        if (TrimBlanks(item.key).empty()
            || !ProgramBelowDestination(run, SplitItemCommand(commandLine))) {
            StageLog(kStage, what + "refused, its program is not below " + destination);
            refused.push_back(item.caption);
            continue;
        }
        // An AddItem that fails is only logged; it neither joins the refused list nor fails the
        // stage.
        const bool added = AddProgManItem(conv, item.caption, commandLine);
        StageLog(kStage, what + (added ? "added" : "not added"));
    }
    // Added after the mapped items, and before the group is recorded as written.
    AddUninstallItem(run);
    JournalMenuWritten(run, run.AppName);
    conv.ExecuteMacro(kShowGroupCommand, false);
    conv.CloseLink();
    // Shown once the link is closed, so the channel is not held open while the box waits for an
    // answer.
    if (!refused.empty()) {
        ShowBox(view,
            FillMessage(UndoText(UndoMsg::MenuItemsRefused, ChooseLanguageBase()),
                JoinCaptions(refused), ""),
            TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
    }
    return true;
}
