#include "setup/run/setup_list.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"
#include "setup/run/ini_data.h"
#include "setup/run/setup_run.h"
#include "setup/run/stage_log.h"

#include <optional>
#include <stdexcept>

namespace {
// A list that cannot be read without cutting a name.
class SetupListRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every key name of a section in file order. The old 12801-byte listing cut a long section
// in the middle of a name; here no name is cut: one longer than the old 255-character limit
// refuses the list.
TStringList sectionKeys(const ProfileSnapshot& list, const std::string& section)
{
    TStringList keys = list.KeyNames(section);
    for (const std::string& key : keys) {
        if (CharCount(key) > kMaxString)
            throw SetupListRefused("[" + section + "] has a key of more than "
                + std::to_string(kMaxString) + " characters: " + EscapeControls(CutChars(key, 40))
                + "...");
    }
    return keys;
}

void appendKeys(const ProfileSnapshot& list, const std::string& section, TStringList& into)
{
    TStringList keys = sectionKeys(list, section);
    into.insert(into.end(), keys.begin(), keys.end());
}

// Keys of a section replaced by their values (sections where only the order counts).
void appendValues(const ProfileSnapshot& list, const std::string& section, TStringList& into)
{
    for (const std::string& key : sectionKeys(list, section))
        into.push_back(list.String(section, key, std::string(), kSetupValueBuffer));
}

// Values of key-value sections as the INI-file component read them (255 characters).
void appendComponentValues(const ProfileSnapshot& list, const std::string& section,
    const TStringList& keys, TStringList& values)
{
    for (const std::string& key : keys)
        values.push_back(list.String(section, key, std::string(), kMaxString + 1));
}
}

std::string SetupListName()
{
    // Resolved now against the drive's current directory, so the profile layer never takes
    // the name for a bare one of the Windows directory.
    const std::string relative = std::string(1, ProgramDrive()) + ":setup.lst";
    const std::string full = DosNamespace::Instance().FullPath(relative);
    return full.empty() ? relative : full;
}

std::string ReadSetupValue(
    const std::string& Section, const std::string& Key, const std::string& Default)
{
    return GetPrivateProfileString(Section, Key, Default, kSetupValueBuffer, SetupListName());
}

bool IsTrue(const std::string& Value)
{
    return Value == "True";
}

void ReadFileList(SetupRun& run, const ProfileSnapshot& list)
{
    const std::size_t first = run.FileNames.size();
    appendKeys(list, "Filelist", run.FileNames);
    const TStringList added(
        run.FileNames.begin() + static_cast<std::ptrdiff_t>(first), run.FileNames.end());
    appendComponentValues(list, "FileList", added, run.FileDirs);
}

void ReadSubdirs(SetupRun& run, const ProfileSnapshot& list)
{
    appendKeys(list, "Subdirs", run.SubdirNames);
}

void ReadPMMappings(SetupRun& run, const ProfileSnapshot& list)
{
    for (const std::string& key : sectionKeys(list, "PMMappings"))
        run.PMMappingList.push_back(
            key + "=" + list.String("PMMappings", key, std::string(), kSetupValueBuffer));
}

void ReadTasks(SetupRun& run, const ProfileSnapshot& list)
{
    appendValues(list, "Tasks", run.TaskList);
}

void ReadExtraFiles(SetupRun& run, const ProfileSnapshot& list)
{
    // An empty value names no file: it is no entry, as a list without the section has none.
    TStringList values;
    appendValues(list, "ExtraFiles", values);
    for (std::string& value : values)
        if (!value.empty())
            run.ExtraFileList.push_back(std::move(value));
}

void ReadAliases(SetupRun& run, const ProfileSnapshot& list)
{
    appendValues(list, "Aliases", run.AliasList);
}

void ReadWinFiles(SetupRun& run, const ProfileSnapshot& list)
{
    run.HaveWinFiles = false;
    const TStringList keys = sectionKeys(list, "WinFiles");
    if (keys.empty())
        return;
    run.HaveWinFiles = true;
    run.WinFileNames.insert(run.WinFileNames.end(), keys.begin(), keys.end());
    appendComponentValues(list, "WinFiles", keys, run.WinFileDirs);
}

bool InstallsAnything(const SetupRun& run)
{
    return !run.FileNames.empty() || !run.WinFileNames.empty();
}

namespace {
// Every section in the old reader's order; false when ini.dat could not be used.
bool readSections(SetupRun& run, const ProfileSnapshot& list)
{
    const auto option = [&](const char* key) {
        return IsTrue(list.String("Options", key, "False", kSetupValueBuffer));
    };
    run.InsertAlias = option("InsertAlias");
    run.SpawnTasks = option("SpawnTasks");
    run.IniFiles = option("IniFiles");
    ReadFileList(run, list);
    ReadSubdirs(run, list);
    ReadPMMappings(run, list);
    if (run.SpawnTasks) {
        ReadTasks(run, list);
        ReadExtraFiles(run, list);
    }
    if (run.InsertAlias)
        ReadAliases(run, list);
    // ini.dat is read now, before the destination is asked for; without it the program ends
    // after its own box, and a run that could not start is not a success.
    if (run.IniFiles && !ReadIniData(run)) {
        run.RunOutcome = SetupOutcome::InitError;
        return false;
    }
    ReadWinFiles(run, list);
    return true;
}
} // namespace

bool ReadSetupList(SetupRun& run)
{
    // The plain search of the current directory of the current drive, not of the program's
    // drive: started from elsewhere, the list is not found.
    if (!DosNamespace::Instance().FileExists("setup.lst"))
        return false;
    // Read once: every section comes from the same copy of the list.
    const ProfileSnapshot list(SetupListName());
    // A list that is there but cannot be read (too large, refused, damaged medium) must not
    // pass for an empty one, which would install nothing and report success.
    try {
        list.CheckReadable();
    } catch (const EInOutError&) {
        return false;
    }
    try {
        if (!readSections(run, list))
            return false;
    } catch (const SetupListRefused& e) {
        StageLog("Setup list", e.what());
        return false;
    }
    run.DiskNumber = 1;
    return true;
}
