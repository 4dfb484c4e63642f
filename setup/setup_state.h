#pragma once
// State of one setup run, shared by the backdrop window, the dialogs and the install stages.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using TStringList = std::vector<std::string>;

// Option flags from the setup list's [Options].
extern bool InsertAlias;
extern bool SpawnTasks;
extern bool IniFiles;
extern bool HaveWinFiles; // [WinFiles] has at least one entry

// Contents of the setup list sections, in file order.
extern TStringList FileNames; // [FileList] keys
extern TStringList FileDirs; // [FileList] values, same index
extern TStringList SubdirNames; // [Subdirs] keys
extern TStringList PMMappingList; // [PMMappings] as "key=value"
extern TStringList TaskList; // [Tasks] values
extern TStringList AliasList; // [Aliases] values
extern TStringList ExtraFileList; // [ExtraFiles] values
extern TStringList WinFileNames; // [WinFiles] keys
extern TStringList WinFileDirs; // [WinFiles] values, same index
// The INI update stage's lists.
extern TStringList IniFileNames;
extern TStringList IniEntries;

// Number of the distribution disk asked for last; 1 once the setup list is read.
extern std::int16_t DiskNumber;
extern std::string AppName;
// The Program Manager window minimised for the run; 0 when none was found.
extern std::uintptr_t ProgManWnd;

inline constexpr int kMessageCount = 31;
// Entries 1 to 31 of the chosen language; entry 0 is unused.
extern std::array<std::string, kMessageCount + 1> MsgTable;

// The program's own full DOS path ("A:\SETUP.EXE"); set once at start.
const std::string& ProgramPath();
void SetProgramPath(std::string dosPath);
// The drive letter of ProgramPath() ('A' when it is not set).
char ProgramDrive();

// How the run ended, for the exit status.
enum class SetupOutcome {
    None,
    Success, // closing box 7
    InitError, // box 3: no setup list
    InstallError, // box 5: a copy pass failed
    TaskError, // box 6: the task stage failed
    Cancelled, // the user left before the end
};
extern SetupOutcome RunOutcome;

// Empties the eleven lists (FormCreate and FormDestroy).
void CreateSetupLists();
void DestroySetupLists();
// Everything back to program start (tests run several setups in one process).
void ResetSetupState();
