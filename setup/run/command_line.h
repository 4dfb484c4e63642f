#pragma once
// How setup is started on this system: the distribution disks and the unattended mode.

#include "setup/run/setup_run.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct SetupOptions {
    std::filesystem::path firstDisk; // DIR, default the current directory
    std::vector<std::filesystem::path> extraDisks; // --disk, in order
    bool silent = false;
    std::optional<std::string> destination; // --dir (silent mode)
    std::optional<std::filesystem::path> logFile; // --log (silent mode)
    bool keepPartial = false; // --keep-partial (silent mode): a failed run keeps its changes
    std::optional<std::string> uninstall; // --uninstall NAME
    bool listInstalled = false;
    bool help = false;
    std::string error; // non-empty: the command line is wrong
};

// Parses the arguments after the program name.
SetupOptions ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

// Puts the disk set into the DOS namespace as a removable drive, inserts the first disk and
// makes its root current; sets the program's own path to that drive's \SETUP.EXE. Returns
// the drive letter, or 0 with `error` set.
char PlaceDistribution(const SetupOptions& options, std::string& error);

// The exit status of a run that ended with `outcome`.
int ExitStatus(SetupOutcome outcome);
// Installed, but a task of the task stage could not be started.
inline constexpr int kExitTaskNotStarted = 7;
// The exit status of `run`: as its outcome says, or kExitTaskNotStarted for a complete
// install one of whose tasks did not start.
int ExitStatus(const SetupRun& run);
