/*
 * Creates the database aliases of the setup list once the files are in place. Each list entry is
 * split at its commas into name, path and type, the path has its placeholders expanded from the
 * destination dialog, and the alias is then added in an engine session of its own. Failures are
 * logged and shown in a box but not returned, so one alias that cannot be added does not stop the
 * next.
 */
#include "setup/alias_stage.h"

#include "platform/idapi/idapi.h"
#include "platform/text/text.h"
#include "platform/ui/ui_service.h"
#include "setup/destination_dialog.h"
#include "setup/journal.h"
#include "setup/messages.h"
#include "setup/progress_dialog.h"
#include "setup/setup_run.h"
#include "setup/stage_log.h"

#include <algorithm>

namespace {

constexpr const char* kStage = "aliases";

// The text before the first comma (empty without one); that text and one more character go.
std::string TakeField(std::string& rest)
{
    const std::size_t comma = rest.find(',');
    std::string field = comma == std::string::npos ? std::string() : rest.substr(0, comma);
    rest.erase(0, std::min(rest.size(), field.size() + 1));
    return field;
}

void Inform(const std::string& text)
{
    MessageDlg(text, TMsgDlgType::mtInformation, { TMsgDlgBtn::mbOK });
}

} // namespace

AliasEntry SplitAliasEntry(const std::string& entry)
{
    // "DATA,%I\DB,interbase" gives name DATA, rawPath %I\DB and type INTERBASE. Whatever follows
    // the second comma is the type, upper-cased because RegisterAlias compares it exactly.
    std::string rest = entry;
    AliasEntry a;
    a.name = TakeField(rest);
    a.rawPath = TakeField(rest);
    a.type = UpperAscii(rest);
    return a;
}

void RegisterAlias(
    SetupRun& run, const std::string& name, const std::string& path, const std::string& type)
{
    const bool interbase = type == "INTERBASE";
    const char* driver = interbase ? "INTRBASE" : nullptr;
    const std::string params = (interbase ? "SERVER NAME:" : "PATH:") + path;
    DBIEnv env;
    const std::size_t cut = path.find_last_of("\\:");
    // The separator stays in the folder: C:\DATA\DB.GDB gives C:\DATA\, and a path without "\" or
    // ":" gives an empty one.
    env.szWorkDir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    env.bForceLocalInit = true;
    env.szClientName = kAliasClientName;

    const std::string what
        = name + " (" + (driver ? driver : kStandardDriver) + ", " + params + ")";
    JournalAliasStore(run);
    // A failed start returns before DbiExit, which pairs only with a DbiInit that worked.
    if (DbiInit(&env) != DBIERR_NONE) {
        StageLog(kStage, what + ": database engine not started");
        Inform(FillMessage(run.MsgTable[Msg::BdeInitFailed], name, ""));
        return;
    }
    const DBIResult added = DbiAddAlias(nullptr, name.c_str(), driver, params.c_str(), true);
    if (added == DBIERR_NONE) {
        JournalAliasAdded(run, name);
        StageLog(kStage, what + ": set in " + EngineConfigFile());
    } else if (added == DBIERR_NAMENOTUNIQUE) {
        StageLog(kStage, what + ": already exists");
        Inform(FillMessage(run.MsgTable[Msg::AliasExists], name, ""));
    } else {
        StageLog(kStage, what + ": not set, engine error " + std::to_string(added));
        Inform(FillMessage(run.MsgTable[Msg::AliasNotSet], name, ""));
    }
    if (DbiExit() != DBIERR_NONE) {
        StageLog(kStage, "database engine not closed cleanly");
        Inform(run.MsgTable[Msg::BdeCloseFailed]);
    }
}

void RegisterAliases(SetupRun& run)
{
    if (!run.InsertAlias)
        return;
    // Puts the gauge on its last position, since RunInstall sets its maximum to the same number:
    // 12 files give 11.
    ShowProgress(
        run, run.MsgTable[Msg::UpdatingAliases], static_cast<int>(run.FileNames.size()) - 1);
    for (const std::string& entry : run.AliasList) {
        const AliasEntry a = SplitAliasEntry(entry);
        RegisterAlias(run, a.name, ExpandPath(run, a.rawPath), a.type);
    }
}
