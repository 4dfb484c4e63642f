#include "setup/stages/ini_stage.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/profile/ini_file.h"
#include "platform/text/text.h"
#include "platform/ui/ui_service.h"
#include "setup/journal/journal.h"
#include "setup/run/ini_data.h"
#include "setup/run/install_paths.h"
#include "setup/run/messages.h"
#include "setup/run/setup_run.h"
#include "setup/run/stage_log.h"
#include "setup/stages/copy_stage.h"
#include "setup/view/setup_view.h"

namespace {

constexpr const char* kStage = "INI files";

// An INI file named by ini.dat stays where a name can lead in the DOS namespace: no ".."
// climbing out of the folder it names.
bool UsableIniFileName(const std::string& name)
{
    if (name.empty())
        return false;
    const std::size_t colon = name.find(':');
    std::string rest = colon == std::string::npos ? name : name.substr(colon + 1);
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/'))
        rest.erase(rest.begin());
    return IsRelativeSubdir(rest) && !rest.empty();
}

void Refused(SetupView& view, const std::string& text, const std::string& logLine)
{
    StageLog(kStage, logLine);
    ShowBox(view, text, TMsgDlgType::mtError, { TMsgDlgBtn::mbOK });
}

} // namespace

bool WriteIniEntry(SetupRun& run, SetupView& view, const std::string& fileName,
    const std::string& section, const std::string& entry)
{
    const std::string sectionName
        = section.size() >= 2 ? section.substr(1, section.size() - 2) : "";
    const std::size_t eq = entry.find('=');
    const std::string rawKey = eq == std::string::npos ? std::string() : entry.substr(0, eq);
    const std::string rawValue = eq == std::string::npos ? entry : entry.substr(eq + 1);
    const std::string file = ExpandPath(run, fileName);
    const std::string key = ExpandPath(run, rawKey);
    const std::string value = ExpandPath(run, rawValue);
    const std::string what = file + " [" + sectionName + "] " + key + "=" + value;
    if (!UsableIniFileName(file)) {
        Refused(view, UnwritableIniText(file), what + ": refused, not a usable file name");
        return false;
    }
    try {
        JournalIniKey(run, file, sectionName, key, value);
        TIniFile ini(file);
        ini.WriteString(CutChars(sectionName, kIniNameChars), CutChars(key, kIniNameChars), value);
    } catch (const EInOutError& e) {
        Refused(view, e.what(), what + ": " + e.what());
        return false;
    }
    StageLog(kStage, what + ": written");
    return true;
}

bool UpdateIniFiles(SetupRun& run, SetupView& view)
{
    if (!run.IniFiles)
        return true;
    view.ShowProgress(
        run, run.MsgTable[Msg::UpdatingIniFiles], static_cast<int>(run.FileNames.size()) - 1);
    for (const IniDataFile& file : run.IniFileList) {
        for (const IniDataSection& section : file.sections) {
            for (const std::string& entry : section.entries) {
                if (!WriteIniEntry(run, view, file.name, section.name, entry))
                    return false;
            }
        }
    }
    return true;
}
