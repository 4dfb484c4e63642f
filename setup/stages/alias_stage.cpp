#include "setup/stages/alias_stage.h"

#include "platform/dos/dos_path.h"
#include "platform/idapi/idapi.h"
#include "platform/text/text.h"
#include "platform/ui/ui_service.h"
#include "setup/journal/journal.h"
#include "setup/run/install_paths.h"
#include "setup/run/messages.h"
#include "setup/run/setup_run.h"
#include "setup/run/stage_log.h"
#include "setup/view/setup_view.h"

#include <algorithm>

namespace {

constexpr const char* kStage = "aliases";

// The text before the first comma (empty without one); that text and one more character go.
std::string TakeField(std::string& rest)
{
    const std::size_t comma = rest.find(',');
    std::string field = comma == std::string::npos ? std::string() : rest.substr(0, comma);
    // "Sales,C:\DB,x" yields "Sales" and leaves "C:\DB,x". Without a comma, "Sales" yields an
    // empty field and leaves "ales". The min keeps the count within an already empty rest.
    rest.erase(0, std::min(rest.size(), field.size() + 1));
    return field;
}

void Inform(SetupView& view, const std::string& text)
{
    ShowBox(view, text, TMsgDlgType::mtInformation, { TMsgDlgBtn::mbOK });
}

} // namespace

AliasEntry SplitAliasEntry(const std::string& entry)
{
    std::string rest = entry;
    AliasEntry a;
    a.name = TakeField(rest);
    a.rawPath = TakeField(rest);
    // The type takes everything after the second comma, further commas included. Upper-casing lets
    // RegisterAlias compare it with one spelling.
    a.type = UpperAscii(rest);
    return a;
}

void RegisterAlias(SetupRun& run, SetupView& view, const std::string& name, const std::string& path,
    const std::string& type)
{
    const bool interbase = type == "INTERBASE";
    const char* driver = interbase ? "INTRBASE" : nullptr;
    const std::string params = (interbase ? "SERVER NAME:" : "PATH:") + path;
    DBIEnv env;
    env.szWorkDir = ExtractFilePath(path);
    env.bForceLocalInit = true;
    env.szClientName = kAliasClientName;

    const std::string what = EscapeControls(name) + " (" + (driver ? driver : kStandardDriver)
        + ", " + EscapeControls(params) + ")";
    if (const GateAnswer allowed = JournalAliasStore(run); !allowed) {
        StageLog(kStage, what + ": " + allowed.log);
        ShowBox(view, allowed.box, TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
        return;
    }
    if (DbiInit(&env) != DBIERR_NONE) {
        StageLog(kStage, what + ": database engine not started");
        Inform(view, FillMessage(run.MsgTable[Msg::BdeInitFailed], name, ""));
        return;
    }
    const DBIResult added = DbiAddAlias(nullptr, name.c_str(), driver, params.c_str(), true);
    if (added == DBIERR_NONE) {
        // The engine keeps the name trimmed: that is the alias uninstall removes.
        if (const GateAnswer recorded = JournalAliasAdded(run, StoredAliasName(name)); !recorded)
            StageLog(kStage, what + ": " + recorded.log);
        StageLog(kStage, what + ": set in " + EngineConfigFile());
    } else if (added == DBIERR_NAMENOTUNIQUE) {
        StageLog(kStage, what + ": already exists");
        Inform(view, FillMessage(run.MsgTable[Msg::AliasExists], name, ""));
    } else {
        StageLog(kStage, what + ": not set, engine error " + std::to_string(added));
        Inform(view, FillMessage(run.MsgTable[Msg::AliasNotSet], name, ""));
    }
    if (DbiExit() != DBIERR_NONE) {
        StageLog(kStage, "database engine not closed cleanly");
        Inform(view, run.MsgTable[Msg::BdeCloseFailed]);
    }
}

bool RegisterAliases(SetupRun& run, SetupView& view)
{
    if (!run.InsertAlias)
        return true;
    // The position is the index of the last [FileList] file, so 40 files give 39. The cast comes
    // before the subtraction, so an empty list gives -1 instead of wrapping around.
    view.ShowProgress(
        run, run.MsgTable[Msg::UpdatingAliases], static_cast<int>(run.FileNames.size()) - 1);
    for (const std::string& entry : run.AliasList) {
        const AliasEntry a = SplitAliasEntry(entry);
        RegisterAlias(run, view, a.name, ExpandPath(run, a.rawPath), a.type);
    }
    return true;
}
