/*
 * Holds one process-wide hooks pointer, swapped atomically so installer and readers may be on
 * different threads.
 */
#include "platform/dos/drive_hooks.h"

#include <atomic>

namespace {
std::atomic<DriveHooks*> g_hooks { nullptr };
} // namespace

DriveHooks* InstallDriveHooks(DriveHooks* hooks)
{
    return g_hooks.exchange(hooks);
}

DriveHooks* InstalledDriveHooks()
{
    return g_hooks.load(std::memory_order_acquire);
}
