#pragma once
// Stopping a program in the middle of a write: on SIGTERM, SIGINT or SIGHUP the temporary file
// of the write in progress is removed and the process ends with 128 + the signal number (the
// shell's convention: 143, 130, 129). Without this a stopped install leaves its partly written
// temporary files in the destination.

#include <filesystem>
#include <string>

// Installs the handlers for the three signals (once per process; later calls do nothing).
void InstallInterruptCleanup();

// The file to remove if the process is stopped now, by DOS name; empty: none.
void SetInterruptCleanupFile(const std::string& dosName);

// The same by host path, for writers that work below the DOS names (writes through links).
void SetInterruptCleanupHostFile(const std::filesystem::path& host);

// Names the file for as long as the object lives.
class InterruptCleanupScope {
public:
    explicit InterruptCleanupScope(const std::string& dosName) { SetInterruptCleanupFile(dosName); }
    ~InterruptCleanupScope() { SetInterruptCleanupFile(std::string()); }
    InterruptCleanupScope(const InterruptCleanupScope&) = delete;
    InterruptCleanupScope& operator=(const InterruptCleanupScope&) = delete;
};
