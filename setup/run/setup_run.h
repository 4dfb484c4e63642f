#pragma once
// One setup run: everything the stages share, passed to each of them (the state that the
// old Main unit kept in globals, under the same names). Data only: no window is reachable
// from here; the stages reach the person through the view they are given.

#include "setup/run/ini_data.h"

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

using TStringList = std::vector<std::string>;

inline constexpr int kMessageCount = 31;

// The message table's entries, by what each says. The value is the entry number, so entry n
// of a language block is the resource base + n.
enum class Msg : int {
    SetupSuffix = 1, // " Setup" (the backdrop title uses a fixed English text)
    ProgressCaptionUnused = 2,
    NoSetupList = 3,
    ReadyToInstall = 4,
    InstallFailed = 5,
    TaskFailed = 6,
    InstallSucceeded = 7,
    EngineNotStarted = 8,
    CopyFailed = 9,
    InsertDisk = 10, // %1 the missing file, %2 the disk number
    TaskSpawnFailed = 11, // a blank and the error number follow
    ProgManGroupFailed = 12,
    BdeInitFailed = 13, // %1 the alias
    AliasSet = 14, // %1 the alias
    AliasExists = 15, // %1 the alias
    AliasNotSet = 16, // %1 the alias
    BdeCloseFailed = 17,
    Waiting = 18,
    Copying = 19, // a blank and the file's key follow
    UpdatingProgMan = 20,
    UpdatingAliases = 21,
    UpdatingIniFiles = 22,
    ProgressCaption = 23, // a blank and the disk number follow
    ActionLabel = 24,
    ProgressLabel = 25,
    DirSelectCaption = 26,
    DirSelectPrompt = 27,
    DirectoryExists = 28,
    NoDirectoryGiven = 29,
    DirectoryNotCreated = 30, // %1 the directory; the directory follows once more
    AbandonInstall = 31,
};

// Entries 1 to 31 of the chosen language.
class TMessageTable {
public:
    const std::string& operator[](Msg id) const { return Entry(static_cast<int>(id)); }
    // Entry n, 1 to 31; empty for any other n.
    const std::string& Entry(int n) const;
    void SetEntry(int n, std::string text);
    void Clear();

private:
    std::array<std::string, kMessageCount> entries_;
};

// How the run ended, for the exit status.
enum class SetupOutcome {
    None,
    Success, // closing box 7
    InitError, // box 3: no setup list
    InstallError, // box 5: a copy pass failed
    TaskError, // box 6: the task stage failed
    Cancelled, // the user left before the end
    DestinationError, // the destination or its subdirectories could not be made
};

struct SetupRun {
    // Option flags from the setup list's [Options].
    bool InsertAlias = false;
    bool SpawnTasks = false;
    bool IniFiles = false;
    bool HaveWinFiles = false; // [WinFiles] has at least one entry

    // Contents of the setup list sections, in file order.
    TStringList FileNames; // [FileList] keys
    TStringList FileDirs; // [FileList] values, same index
    TStringList SubdirNames; // [Subdirs] keys
    TStringList PMMappingList; // [PMMappings] as "key=value"
    TStringList TaskList; // [Tasks] values
    TStringList AliasList; // [Aliases] values
    TStringList ExtraFileList; // [ExtraFiles] values
    TStringList WinFileNames; // [WinFiles] keys
    TStringList WinFileDirs; // [WinFiles] values, same index
    // The INI update stage's lists.
    TStringList IniFileNames;
    TStringList IniEntries;
    // ini.dat as read when IniFiles is set: files, their sections, their entries.
    IniData IniFileList;

    // Number of the distribution disk asked for last; 1 once the setup list is read.
    std::int16_t DiskNumber = 0;
    std::string AppName;
    // The Program Manager window minimised for the run; 0 when none was found.
    std::uintptr_t ProgManWnd = 0;
    // Gives Program Manager its window back when the backdrop goes (set by that stage).
    std::function<void(std::uintptr_t)> OnRestoreProgMan;

    TMessageTable MsgTable;

    // The folders the copy passes wrote into (DOS paths ending in "\\"), flushed at the end.
    std::set<std::string> CopiedFolders;

    // The destination directory as chosen (a DOS path, upper case); empty until then.
    std::string Destination;

    SetupOutcome RunOutcome = SetupOutcome::None;
    // The person ended the run: Cancel at a disk prompt, or abandoning it while a task ran.
    bool Cancelled = false;
    // A task of the task stage could not be started (the install itself is complete).
    bool TaskNotStarted = false;

    // The eleven lists emptied, in the order they were created (FormCreate, FormDestroy).
    void CreateLists();
    void DestroyLists();
};

// The program's own full DOS path ("A:\SETUP.EXE"); set once at start, for the process.
const std::string& ProgramPath();
void SetProgramPath(std::string dosPath);
// The drive letter of ProgramPath() ('A' when it is not set).
char ProgramDrive();
