#pragma once
// The temporary files the platform's writers make beside the file they replace: named
// "<file>.~tmp" and eight hex digits, so a later run recognises and removes any a crash left.

#include <csignal>
#include <filesystem>

// The file a write of `host` lands in: `host` itself, or the file its chain of symbolic links
// names (a dangling link names the file it would create), with every folder link resolved. A
// chain that never ends comes back as a link.
std::filesystem::path HostFileBehindLinks(const std::filesystem::path& host);

struct HostTempFile {
    int fd = -1; // open for reading and writing; the caller closes it
    std::filesystem::path path;
};

// Creates a new temporary file beside `file` (in its folder) with `mode`, and names it for the
// stop-signal cleanup (SetInterruptCleanupHostFile) before a stop can land; the caller clears
// that once the file is renamed or removed. Returns fd -1 and sets `error` (an errno) when no
// file could be created.
HostTempFile CreateTempFileBeside(const std::filesystem::path& file, unsigned mode, int& error);

// Holds back the stop signals (SIGTERM, SIGINT, SIGHUP) while it lives: a file made meanwhile
// is named for the stop-signal cleanup before a stop can land.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t previous_;
};
