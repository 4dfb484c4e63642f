#pragma once
// Starting programs by command line and the task list of the programs started, with the old
// platform's names. A program is started from an argument vector, never through a shell.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Results of WinExec below 32: the old platform's error codes.
inline constexpr unsigned kExecOutOfMemory = 8;
inline constexpr unsigned kExecFileNotFound = 2;
inline constexpr unsigned kExecPathNotFound = 3;
inline constexpr unsigned kExecNotAProgram = 11;

inline constexpr int SW_SHOWNORMAL = 1;

enum class ProgramKind {
    Native, // an ELF file or a script with the execute permission
    Windows, // MZ header: DOS, NE and PE programs, run through wine
    Other, // not a program this system can start
};

// The host file a program word names, found as the old platform looked it up: a name with a
// drive or folder as given; a bare name in the current directory, the Windows directory, the
// system directory, then the folders of the search path (PATH). A name without an extension
// also finds NAME.EXE.
struct FoundProgram {
    unsigned error = 0; // 0, or kExecFileNotFound / kExecPathNotFound
    std::filesystem::path host;
    ProgramKind kind = ProgramKind::Other;
};
FoundProgram FindProgram(const std::string& programWord);
ProgramKind ProgramKindOf(const std::filesystem::path& host);

// A host program of that name in the folders of the search path (PATH).
std::optional<std::filesystem::path> FindOnSearchPath(const std::string& name);

// The host program that runs Windows programs (wine on the search path), if any. Tests set
// VELMORA_WINE to stand in another program, or to an empty text for "not installed".
std::optional<std::filesystem::path> WineProgram();

// What would be started for a command line: argv[0] is the host program. An argument that is
// a full DOS path on a mapped drive becomes its host path (Wine's Z:\ form for a Windows
// program). `error` is 0 or a WinExec error code; argv is empty then.
struct ExecPlan {
    unsigned error = 0;
    std::vector<std::string> argv;
    ProgramKind kind = ProgramKind::Other;
    std::optional<std::string> input; // fed to the task's standard input
};
// A task that opens a file with the old text viewer (NOTEPAD) where it cannot run here shows
// it in the text viewer of text_viewer.h; `input` is then what the viewer reads on its
// standard input.
ExecPlan PlanExec(const std::string& commandLine);

// What started tasks get in place of this process's environment entry `name`: `value`, or
// no entry at all for nullopt. (An unattended setup runs its own windows offscreen; the
// programs it starts must still show theirs.)
void SetTaskEnvironment(const std::string& name, std::optional<std::string> value);
// Started tasks get this process's environment as it is again.
void ResetTaskEnvironment();

// Starts the program of `commandLine`, in the host folder of the current DOS directory; the
// instance handle (32 or more) of the new task, or an error code below 32.
unsigned WinExec(const std::string& commandLine, int show);

// The task list, as TOOLHELP gave it: dwSize must be 40 before the walk. The walk holds
// exactly the tasks started by WinExec that have not ended yet.
struct TASKENTRY {
    std::uint32_t dwSize = 0;
    std::uint16_t hTask = 0;
    std::uint16_t hTaskParent = 0;
    std::uint16_t hInst = 0;
    std::uint16_t hModule = 0;
    std::uint16_t wSS = 0, wSP = 0, wStackTop = 0, wStackMinimum = 0, wStackBottom = 0;
    std::uint16_t wcEvents = 0;
    std::uint16_t hQueue = 0;
    char szModule[10] = {};
    std::uint16_t wPSPOffset = 0;
    std::uint16_t hNext = 0;
};
inline constexpr std::uint32_t kTaskEntrySize = 40;
bool TaskFirst(TASKENTRY* entry);
bool TaskNext(TASKENTRY* entry);

// Runs the event loop (windows keep painting, input is handled) until the task of `instance`
// has ended, sleeping in the loop meanwhile; returns at once when there is no such task.
// False when CancelTaskWait ended the wait first (the task runs on).
bool WaitForTaskEnd(std::uint16_t instance);
// Ends a WaitForTaskEnd running in the event loop (called from an event handler).
void CancelTaskWait();

// The host process id of a task (tests); none when it has ended.
std::optional<int> TaskProcessId(std::uint16_t instance);
