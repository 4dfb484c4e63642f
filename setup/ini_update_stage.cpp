/*
 * Reads ini.dat from the program's drive into the run and later writes its entries into the INI
 * files they name. Reading and writing are separate steps: a missing or malformed ini.dat shows up
 * before anything is installed, while the writing follows the copy passes. Each entry is split,
 * expanded, checked, journaled and written in that order. The first entry that cannot be written
 * stops the stage, and the entries before it stay written.
 */
#include "setup/ini_update_stage.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/profile/ini_file.h"
#include "platform/text/text.h"
#include "platform/ui/ui_service.h"
#include "setup/destination_dialog.h"
#include "setup/file_copy.h"
#include "setup/ini_data.h"
#include "setup/journal.h"
#include "setup/progress_dialog.h"
#include "setup/setup_run.h"
#include "setup/stage_log.h"

namespace {

constexpr const char* kStage = "INI files";
// The INI-file component passed section and key names cut to this length.
constexpr std::size_t kIniNameChars = 127;

// An INI file named by ini.dat stays where a name can lead in the DOS namespace: no ".."
// climbing out of the folder it names.
bool UsableIniFileName(const std::string& name)
{
    if (name.empty())
        return false;
    const std::size_t colon = name.find(':');
    // The drive and leading separators are set aside because IsRelativeSubdir refuses both.
    // "C:\WIN\APP.INI" is tested as "WIN\APP.INI" and passes; "C:\WIN\..\APP.INI" fails on its
    // "..".
    std::string rest = colon == std::string::npos ? name : name.substr(colon + 1);
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/'))
        rest.erase(rest.begin());
    // The second test is needed because IsRelativeSubdir accepts an empty text, which is what
    // "C:\" leaves.
    return IsRelativeSubdir(rest) && !rest.empty();
}

void Refused(const std::string& text, const std::string& logLine)
{
    StageLog(kStage, logLine);
    MessageDlg(text, TMsgDlgType::mtError, { TMsgDlgBtn::mbOK });
}

} // namespace

bool ReadIniData(SetupRun& run)
{
    // Cleared first, so a failed read leaves an empty list and not an earlier one.
    run.IniFileList.clear();
    const std::string name = std::string(1, ProgramDrive()) + ":ini.dat";
    std::string reason;
    try {
        const std::string full = DosNamespace::Instance().FullPath(name);
        run.IniFileList = ParseIniData(ReadWholeFile(name), full.empty() ? name : full);
        return true;
    } catch (const EInOutError& e) {
        reason = e.what();
    } catch (const EIniDataError& e) {
        reason = e.what();
    }
    // The cause goes only to the log; the box shows a fixed text whatever went wrong.
    StageLog(kStage, reason);
    MessageDlg(kIniDataMissing, TMsgDlgType::mtInformation, { TMsgDlgBtn::mbCancel });
    return false;
}

bool WriteIniEntry(SetupRun& run, const std::string& fileName, const std::string& section,
    const std::string& entry)
{
    const std::string sectionName
        = section.size() >= 2 ? section.substr(1, section.size() - 2) : "";
    // Only the first "=" splits: "Path=%I\BIN" gives key Path and value %I\BIN, and "A=B=C" gives
    // key A and value B=C. Without any "=" the key is empty and the whole entry is the value.
    const std::size_t eq = entry.find('=');
    const std::string rawKey = eq == std::string::npos ? std::string() : entry.substr(0, eq);
    const std::string rawValue = eq == std::string::npos ? entry : entry.substr(eq + 1);
    const std::string file = ExpandPath(run, fileName);
    const std::string key = ExpandPath(run, rawKey);
    const std::string value = ExpandPath(run, rawValue);
    const std::string what = file + " [" + sectionName + "] " + key + "=" + value;
    // Checked after the expansion, since a placeholder can supply the drive and folder of the
    // name.
    if (!UsableIniFileName(file)) {
        Refused("Unable to write to " + file, what + ": refused, not a usable file name");
        return false;
    }
    try {
        // Must come before the write: the uninstall puts back the key's previous value, which the
        // write replaces.
        JournalIniKey(run, file, sectionName, key, value);
        TIniFile ini(file);
        ini.WriteString(CutChars(sectionName, kIniNameChars), CutChars(key, kIniNameChars), value);
    } catch (const EInOutError& e) {
        Refused(e.what(), what + ": " + e.what());
        return false;
    }
    StageLog(kStage, what + ": written");
    return true;
}

bool UpdateIniFiles(SetupRun& run)
{
    // An install without INI updates counts as a success, as RunInstall takes false for a failed
    // install.
    if (!run.IniFiles)
        return true;
    ShowProgress(
        run, run.MsgTable[Msg::UpdatingIniFiles], static_cast<int>(run.FileNames.size()) - 1);
    for (const IniDataFile& file : run.IniFileList) {
        for (const IniDataSection& section : file.sections) {
            for (const std::string& entry : section.entries) {
                if (!WriteIniEntry(run, file.name, section.name, entry))
                    return false;
            }
        }
    }
    return true;
}
