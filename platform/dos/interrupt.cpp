/*
 * Keeps one temporary file's path where a signal handler can reach it. Normal code copies the path
 * into a static buffer and publishes the buffer's index in a lock-free atomic; the handler uses
 * just those two, then unlink and _exit, which are async-signal-safe, and never returns.
 */
#include "platform/dos/interrupt.h"

#include "platform/dos/dos_namespace.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {
// Two buffers, so the handler never reads one that is being written: the name goes into the
// one not in use, then `active` switches to it. -1: no file.
std::array<std::array<char, PATH_MAX + 1>, 2> paths {};
std::atomic<int> active { -1 };
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void interrupt_OnSignal(int signal)
{
    const int slot = active.load();
    if (slot >= 0)
        (void)::unlink(paths[static_cast<std::size_t>(slot)].data());
    ::_exit(128 + signal);
}
}

void InstallInterruptCleanup()
{
    static const bool installed = [] {
        struct sigaction action { };
        action.sa_handler = interrupt_OnSignal;
        sigemptyset(&action.sa_mask);
        // Blocks all three while the handler runs, so a second stop cannot interrupt the unlink.
        for (const int signal : { SIGTERM, SIGINT, SIGHUP })
            sigaddset(&action.sa_mask, signal);
        for (const int signal : { SIGTERM, SIGINT, SIGHUP })
            (void)sigaction(signal, &action, nullptr);
        return true;
    }();
    (void)installed;
}

void SetInterruptCleanupFile(const std::string& dosName)
{
    const auto host = dosName.empty() ? std::nullopt : DosNamespace::Instance().ToHost(dosName);
    SetInterruptCleanupHostFile(host ? *host : std::filesystem::path());
}

void SetInterruptCleanupHostFile(const std::filesystem::path& host)
{
    // PATH_MAX characters still fit, as the buffer has one more for the terminator; a longer path
    // clears the cleanup as an empty one does.
    if (host.empty() || host.native().size() > PATH_MAX) {
        active.store(-1);
        return;
    }
    const int slot = active.load() == 0 ? 1 : 0;
    auto& buffer = paths[static_cast<std::size_t>(slot)];
    std::memcpy(buffer.data(), host.c_str(), host.native().size() + 1);
    active.store(slot);
}
