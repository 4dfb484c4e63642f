#include "setup/stages/ini_stage.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/profile/ini_file.h"
#include "platform/profile/profile.h"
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

// The line ends a file finishes with (kept by the journal for a section it may remove).
std::string LineEndTail(const std::string& bytes)
{
    const std::size_t keep = bytes.find_last_not_of("\r\n");
    return keep == std::string::npos ? bytes : bytes.substr(keep + 1);
}

} // namespace

bool WriteIniFile(SetupRun& run, SetupView& view, const IniDataFile& data)
{
    const std::string file = ExpandPath(run, data.name);
    // The box names the file as the INI-file component's error did.
    const std::string unwritable = UnwritableIniText(ProfilePath(file));
    if (!UsableIniFileName(file)) {
        Refused(view, UnwritableIniText(file),
            EscapeControls(file) + ": refused, not a usable file name");
        return false;
    }
    // The file is read once, every entry applied in order, then written once.
    ProfileEditor editor = TIniFile(file).Editor();
    std::vector<JournalIniWrite> writes;
    std::vector<std::string> written;
    for (const IniDataSection& section : data.sections) {
        // The first and the last character go, whatever they are.
        const std::string sectionName
            = section.name.size() >= 2 ? section.name.substr(1, section.name.size() - 2) : "";
        for (const std::string& entry : section.entries) {
            const std::size_t eq = entry.find('=');
            const std::string key
                = eq == std::string::npos ? "" : ExpandPath(run, entry.substr(0, eq));
            const std::string value
                = ExpandPath(run, eq == std::string::npos ? entry : entry.substr(eq + 1));
            const std::string what
                = EscapeControls(file + " [" + sectionName + "] " + key + "=" + value);
            // Without "=" the key is empty, which names no key: the entry is passed over; the
            // file is not to blame.
            if (eq == std::string::npos) {
                StageLog(kStage, what + ": skipped, the entry has no \"=\" and so no key");
                continue;
            }
            const bool newSection = !editor.HasSection(sectionName);
            const std::string tail
                = newSection && editor.HadFile() ? LineEndTail(editor.Bytes()) : "";
            const ProfileWriteResult r = editor.Write(sectionName, key, value);
            if (!r.ok) {
                Refused(view, unwritable, what + ": refused, " + r.reason);
                return false;
            }
            writes.push_back(
                { r.section, r.key, r.value, r.hadSection, r.hadKey, r.previous, tail });
            written.push_back(
                EscapeControls(file + " [" + r.section + "] " + r.key + "=" + r.value));
        }
    }
    if (writes.empty())
        return true;
    // WIN.INI on a drive that does not hold the Windows folder yet.
    if (const GateAnswer made = MakeWindowsFolder(run, ProfilePath(file)); !made) {
        Refused(view, made.box, made.log);
        return false;
    }
    if (const GateAnswer allowed = JournalIniWrites(run, file, writes, editor.HadFile());
        !allowed) {
        Refused(view, allowed.box, allowed.log);
        return false;
    }
    if (!editor.Commit()) {
        Refused(view, unwritable, EscapeControls(file) + ": cannot be written");
        return false;
    }
    // What was written, escaped: a value from the disk cannot add lines to the log.
    for (const std::string& line : written)
        StageLog(kStage, line + ": written");
    return true;
}

bool WriteIniEntry(SetupRun& run, SetupView& view, const std::string& fileName,
    const std::string& section, const std::string& entry)
{
    return WriteIniFile(run, view, { fileName, { { section, { entry } } } });
}

bool UpdateIniFiles(SetupRun& run, SetupView& view)
{
    if (!run.IniFiles)
        return true;
    view.ShowProgress(
        run, run.MsgTable[Msg::UpdatingIniFiles], static_cast<int>(run.FileNames.size()) - 1);
    for (const IniDataFile& file : run.IniFileList) {
        if (!WriteIniFile(run, view, file))
            return false;
    }
    return true;
}
