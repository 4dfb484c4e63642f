/*
 * Moves the process into a mount namespace of its own and mounts a tmpfs of limited size there for
 * each ScratchMount, which can then be measured, filled or made read-only. The namespace has to be
 * entered before the first mount; that happens once per process, and its outcome is kept for later
 * objects. A failed step is recorded in reason_ instead of being thrown, and mounted_ stays false,
 * which the destructor and MakeReadOnly check before they touch the mount.
 */
#include "tests/filesystem/scratch_mount.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

bool WriteProcFile(const char* path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    // The kernel refuses a bad value at the write itself, so the buffer is flushed before the
    // state is read; otherwise the error would only come up in the destructor.
    out.flush();
    return bool(out);
}

// A user namespace of our own, where this process may mount; empty on success, else why not.
std::string EnterUserNamespace()
{
    // Both ids are read before unshare, because in a new user namespace without maps they read as
    // the overflow id.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("no user and mount namespace: ") + std::strerror(errno)
            + (errno == EINVAL ? " (the test process already runs threads)" : "");
    // The order matters: an unprivileged process may write gid_map only after setgroups is denied.
    // A map line such as "1000 1000 1" maps the single id 1000 to itself.
    if (!WriteProcFile("/proc/self/setgroups", "deny")
        || !WriteProcFile(
            "/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1")
        || !WriteProcFile(
            "/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        return "the user namespace's id maps could not be written";
    return {};
}

// Enters a private mount namespace once per process; empty on success, else why not.
std::string EnterMountNamespace()
{
    // A static initialised by a lambda, so a second ScratchMount gets the first answer, success or
    // failure, without another unshare.
    static const std::string reason = []() -> std::string {
        // Root in a container may lack the right to mount yet be allowed a user namespace.
        if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) {
            const std::string asRoot = geteuid() == 0
                ? std::string("as root, unshare(CLONE_NEWNS): ") + std::strerror(errno) + "; "
                : std::string("not root; ");
            if (const std::string why = EnterUserNamespace(); !why.empty())
                return asRoot + why;
        }
        // Mounts made from here on stay in this process's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make the mounts private: ") + std::strerror(errno);
        return {};
    }();
    return reason;
}

} // namespace

ScratchMount::ScratchMount(std::uint64_t bytes)
{
    reason_ = EnterMountNamespace();
    if (!reason_.empty())
        return;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", folder_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str())
        != 0) {
        reason_ = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

ScratchMount::~ScratchMount()
{
    // Detaching works even if a file on the mount is still open. It comes before folder_ is
    // destroyed, so the temporary folder is then an ordinary one again.
    if (mounted_)
        umount2(folder_.Path().c_str(), MNT_DETACH);
}

bool ScratchMount::MakeReadOnly()
{
    // A remount replaces the mount's flags, so nosuid and nodev are given again.
    return mounted_
        && mount(nullptr, folder_.Path().c_str(), nullptr,
               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
        == 0;
}

std::uint64_t ScratchMount::FreeBytes() const
{
    struct statvfs s { };
    // On failure this answers 0, and FillLeaving then writes nothing.
    if (statvfs(folder_.Path().c_str(), &s) != 0)
        return 0;
    return std::uint64_t(s.f_bavail) * s.f_frsize;
}

void ScratchMount::FillLeaving(std::uint64_t keep, const std::string& name) const
{
    const std::uint64_t free = FreeBytes();
    if (free <= keep)
        return;
    std::ofstream out(folder_ / name, std::ios::binary);
    const std::string block(4096, '\xEE');
    // Real bytes are written, since a sparse file would take no room. With 10000 bytes free and
    // 1000 to keep, the blocks are 4096, 4096 and 808.
    for (std::uint64_t left = free - keep; left > 0;) {
        const std::uint64_t n = std::min<std::uint64_t>(left, block.size());
        out.write(block.data(), std::streamsize(n));
        left -= n;
    }
}
