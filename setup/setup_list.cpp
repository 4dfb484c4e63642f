#include "setup/setup_list.h"

#include "platform/dos/dos_namespace.h"
#include "platform/profile/ini_file.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"
#include "setup/setup_state.h"

#include <optional>

namespace {
// Key names of a section in file order, through the 12801-byte listing.
TStringList sectionKeys(const std::string& section)
{
    const std::string list = GetPrivateProfileString(
        section, std::nullopt, std::string(), kKeyListBuffer, SetupListName());
    TStringList keys;
    for (const std::string& key : SplitNulList(list))
        keys.push_back(Cut255(key));
    return keys;
}

void appendKeys(const std::string& section, TStringList& list)
{
    TStringList keys = sectionKeys(section);
    list.insert(list.end(), keys.begin(), keys.end());
}

// Keys of a section replaced by their values (sections where only the order counts).
void appendValues(const std::string& section, TStringList& list)
{
    for (const std::string& key : sectionKeys(section))
        list.push_back(ReadSetupValue(section, key, std::string()));
}

// Values of key-value sections through the INI-file component (255 characters).
void appendComponentValues(const std::string& section, const TStringList& keys, TStringList& values)
{
    const TIniFile ini(SetupListName());
    for (const std::string& key : keys)
        values.push_back(ini.ReadString(section, key, std::string()));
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

void ReadFileList()
{
    const std::size_t first = FileNames.size();
    appendKeys("Filelist", FileNames);
    const TStringList added(
        FileNames.begin() + static_cast<std::ptrdiff_t>(first), FileNames.end());
    appendComponentValues("FileList", added, FileDirs);
}

void ReadSubdirs()
{
    appendKeys("Subdirs", SubdirNames);
}

void ReadPMMappings()
{
    for (const std::string& key : sectionKeys("PMMappings"))
        PMMappingList.push_back(key + "=" + ReadSetupValue("PMMappings", key, std::string()));
}

void ReadTasks()
{
    appendValues("Tasks", TaskList);
}

void ReadExtraFiles()
{
    appendValues("ExtraFiles", ExtraFileList);
}

void ReadAliases()
{
    appendValues("Aliases", AliasList);
}

void ReadWinFiles()
{
    HaveWinFiles = false;
    const TStringList keys = sectionKeys("WinFiles");
    if (keys.empty())
        return;
    HaveWinFiles = true;
    WinFileNames.insert(WinFileNames.end(), keys.begin(), keys.end());
    appendComponentValues("WinFiles", keys, WinFileDirs);
}

bool ReadSetupList()
{
    // The plain search of the current directory of the current drive, not of the program's
    // drive: started from elsewhere, the list is not found.
    if (!DosNamespace::Instance().FileExists("setup.lst"))
        return false;
    InsertAlias = IsTrue(ReadSetupValue("Options", "InsertAlias", "False"));
    SpawnTasks = IsTrue(ReadSetupValue("Options", "SpawnTasks", "False"));
    IniFiles = IsTrue(ReadSetupValue("Options", "IniFiles", "False"));
    ReadFileList();
    ReadSubdirs();
    ReadPMMappings();
    if (SpawnTasks) {
        ReadTasks();
        ReadExtraFiles();
    }
    if (InsertAlias)
        ReadAliases();
    // The INI update file behind IniFiles is read by its own stage.
    ReadWinFiles();
    DiskNumber = 1;
    return true;
}
