/*
 * Defines the global state of one setup run and the functions that empty it. A single table of
 * list pointers drives the create, destroy and reset paths, so the three cover the same lists. The
 * program path sits apart behind accessor functions and survives a reset.
 */
#include "setup/setup_state.h"

#include <cctype>

bool InsertAlias = false;
bool SpawnTasks = false;
bool IniFiles = false;
bool HaveWinFiles = false;

TStringList FileNames;
TStringList FileDirs;
TStringList SubdirNames;
TStringList PMMappingList;
TStringList TaskList;
TStringList AliasList;
TStringList ExtraFileList;
TStringList WinFileNames;
TStringList WinFileDirs;
TStringList IniFileNames;
TStringList IniEntries;

std::int16_t DiskNumber = 0;
std::string AppName;
std::uintptr_t ProgManWnd = 0;
std::array<std::string, kMessageCount + 1> MsgTable;
SetupOutcome RunOutcome = SetupOutcome::None;

namespace {
std::string& programPath()
{
    // Built on the first call, so the path can be used even while other globals are still being
    // constructed.
    static std::string path;
    return path;
}

// The lists in the order they are created and destroyed.
std::array<TStringList*, 11> allLists()
{
    // A list left out here would keep its entries across a reset.
    return { &FileNames, &FileDirs, &SubdirNames, &PMMappingList, &TaskList, &AliasList,
        &ExtraFileList, &WinFileNames, &WinFileDirs, &IniFileNames, &IniEntries };
}
}

const std::string& ProgramPath()
{
    return programPath();
}

void SetProgramPath(std::string dosPath)
{
    programPath() = std::move(dosPath);
}

char ProgramDrive()
{
    const std::string& path = programPath();
    // The cast matters because isalpha is undefined for negative char values. "c:\SETUP.EXE" gives
    // 'C', while a path starting with a backslash gives 'A'.
    if (path.empty() || !std::isalpha(static_cast<unsigned char>(path[0])))
        return 'A';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
}

void CreateSetupLists()
{
    for (TStringList* list : allLists())
        list->clear();
}

void DestroySetupLists()
{
    for (TStringList* list : allLists()) {
        list->clear();
        // clear() keeps the capacity; this asks for the memory back as well.
        list->shrink_to_fit();
    }
}

void ResetSetupState()
{
    InsertAlias = SpawnTasks = IniFiles = HaveWinFiles = false;
    CreateSetupLists();
    DiskNumber = 0;
    AppName.clear();
    ProgManWnd = 0;
    for (std::string& entry : MsgTable)
        entry.clear();
    RunOutcome = SetupOutcome::None;
}
