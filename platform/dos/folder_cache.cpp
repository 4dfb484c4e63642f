#include "platform/dos/folder_cache.h"

#include "platform/text/text.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <mutex>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// Folder listings kept at most; past this the cache starts again (a program browses a few).
constexpr std::size_t kMaxCachedFolders = 512;

bool cache_SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

struct FolderListing {
    timespec mtime {};
    dev_t dev = 0;
    ino_t ino = 0;
    bool scanned = false;
    bool settled = false; // scanned well after the folder last changed
    // Watched folders are kept exact by their change notifications, whoever makes the change;
    // the others follow the folder's mtime.
    int watch = -1;
    bool stale = false; // read again before the next use
    bool caseTwins = false; // some names differ only in letter case
    std::unordered_map<std::string, std::string> byKey; // DosCaseKey -> real name

    void Add(const std::string& real)
    {
        auto [it, inserted] = byKey.try_emplace(DosCaseKey(real), real);
        // Names differing only in case: take the smallest, so the answer does not depend on
        // the order readdir gives.
        if (!inserted && it->second != real) {
            caseTwins = true;
            if (real < it->second)
                it->second = real;
        }
    }
    void Remove(const std::string& real)
    {
        const auto it = byKey.find(DosCaseKey(real));
        if (it == byKey.end() || it->second != real)
            return;
        if (caseTwins)
            stale = true; // another spelling may remain; only a read can tell
        else
            byKey.erase(it);
    }
};

// File systems whose every change passes through this kernel, so a watch sees changes made
// by anyone; on network and FUSE file systems it would miss other machines' changes.
bool cache_WatchableFileSystem(const fs::path& folder)
{
    struct statfs sfs { };
    if (statfs(folder.c_str(), &sfs) != 0)
        return false;
    constexpr unsigned long kLocal[] = {
        0xEF53, // ext2, ext3, ext4
        0x58465342, // xfs
        0x9123683E, // btrfs
        0x01021994, // tmpfs
        0xF2F52010, // f2fs
        0x4d44, // vfat
        0x2011BAB0, // exfat
        0x5346544e, // ntfs
        0x7366746e, // ntfs3
        0x2fc12fc1, // zfs
        0x794c7630, // overlayfs
        0x3153464a, // jfs
        0x52654973, // reiserfs
    };
    const auto type = static_cast<unsigned long>(sfs.f_type) & 0xFFFFFFFFul;
    return std::find(std::begin(kLocal), std::end(kLocal), type) != std::end(kLocal);
}

} // namespace

struct FolderCache::Impl {
    mutable std::mutex mutex;
    std::unordered_map<std::string, FolderListing> folders;
    int notifyFd = -1; // -2 when the host gives none
    std::unordered_map<int, std::string> watched; // watch -> folder
    std::uint64_t scans = 0;

    // All of these hold the mutex.
    void Scan(const fs::path& folder, const struct stat& st, FolderListing& listing);
    void Watch(const fs::path& folder, FolderListing& listing);
    void Unwatch(FolderListing& listing);
    void TakeNotifications();
    void ClearAll();
};

void FolderCache::Impl::Scan(const fs::path& folder, const struct stat& st, FolderListing& listing)
{
    if (listing.watch >= 0 && (listing.ino != st.st_ino || listing.dev != st.st_dev))
        Unwatch(listing); // another folder now has this name
    // Watch first, so that a change during the read arrives afterwards and is applied.
    if (listing.watch < 0)
        Watch(folder, listing);
    ++scans;
    listing.byKey.clear();
    listing.scanned = true;
    listing.stale = false;
    listing.caseTwins = false;
    listing.mtime = st.st_mtim;
    listing.dev = st.st_dev;
    listing.ino = st.st_ino;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // A change in the same clock tick as the scan would not move the mtime; until the folder
    // has been quiet a while, a miss scans again.
    listing.settled = now.tv_sec - st.st_mtim.tv_sec >= 2;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        const std::string real = e->d_name;
        if (real == "." || real == "..")
            continue;
        listing.Add(real);
    }
    closedir(dir);
}

void FolderCache::Impl::Watch(const fs::path& folder, FolderListing& listing)
{
    if (notifyFd == -1) {
        notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notifyFd < 0)
            notifyFd = -2;
    }
    if (notifyFd < 0 || !cache_WatchableFileSystem(folder))
        return;
    const int wd = inotify_add_watch(notifyFd, folder.c_str(),
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
            | IN_ONLYDIR);
    if (wd < 0)
        return; // out of watches: this folder follows its mtime
    const auto [it, inserted] = watched.try_emplace(wd, folder.native());
    // The same folder under a second path shares the watch; that path follows its mtime.
    if (!inserted && it->second != folder.native())
        return;
    listing.watch = wd;
}

void FolderCache::Impl::Unwatch(FolderListing& listing)
{
    if (listing.watch < 0)
        return;
    inotify_rm_watch(notifyFd, listing.watch);
    watched.erase(listing.watch);
    listing.watch = -1;
}

void FolderCache::Impl::ClearAll()
{
    folders.clear();
    watched.clear();
    if (notifyFd >= 0)
        ::close(notifyFd);
    notifyFd = -1;
}

void FolderCache::Impl::TakeNotifications()
{
    if (notifyFd < 0 || watched.empty())
        return;
    alignas(inotify_event) char buffer[32 * 1024];
    for (;;) {
        const ssize_t n = ::read(notifyFd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return; // EAGAIN: nothing more
        }
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                for (auto& entry : folders)
                    entry.second.stale = true;
                continue;
            }
            const auto w = watched.find(ev->wd);
            if (w == watched.end())
                continue;
            const auto f = folders.find(w->second);
            if (f == folders.end() || f->second.watch != ev->wd)
                continue;
            FolderListing& listing = f->second;
            if (ev->mask & IN_IGNORED) {
                listing.watch = -1;
                listing.stale = true;
                watched.erase(w);
                continue;
            }
            if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                listing.stale = true;
                continue;
            }
            if (ev->len == 0)
                continue;
            const std::string name(ev->name);
            if (ev->mask & (IN_CREATE | IN_MOVED_TO))
                listing.Add(name);
            else if (ev->mask & (IN_DELETE | IN_MOVED_FROM))
                listing.Remove(name);
        }
    }
}

FolderCache::FolderCache()
    : d(std::make_unique<Impl>())
{
}

FolderCache::~FolderCache()
{
    if (d->notifyFd >= 0)
        ::close(d->notifyFd);
}

std::optional<std::string> FolderCache::LookUp(const fs::path& folder, const std::string& name)
{
    struct stat st { };
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    std::lock_guard lock(d->mutex);
    d->TakeNotifications();
    if (d->folders.size() >= kMaxCachedFolders && !d->folders.count(folder.native()))
        d->ClearAll();
    FolderListing& listing = d->folders[folder.native()];
    bool fresh = false;
    const bool watchedHere = listing.watch >= 0;
    if (!listing.scanned || listing.stale || listing.ino != st.st_ino || listing.dev != st.st_dev
        || (!watchedHere && !cache_SameTime(listing.mtime, st.st_mtim))) {
        d->Scan(folder, st, listing);
        fresh = true;
    }
    const std::string key = DosCaseKey(name);
    auto it = listing.byKey.find(key);
    // An unwatched folder changed within one mtime tick of the read may hide a name.
    if (it == listing.byKey.end() && !fresh && listing.watch < 0 && !listing.settled) {
        d->Scan(folder, st, listing);
        it = listing.byKey.find(key);
    }
    if (it == listing.byKey.end())
        return std::nullopt;
    return it->second;
}

FolderCache::Watched FolderCache::FromWatch(const fs::path& folder, const std::string& name)
{
    std::lock_guard lock(d->mutex);
    d->TakeNotifications();
    const auto f = d->folders.find(folder.native());
    if (f == d->folders.end())
        return {};
    const FolderListing& listing = f->second;
    if (listing.watch < 0 || !listing.scanned || listing.stale || listing.caseTwins)
        return {};
    const auto it = listing.byKey.find(DosCaseKey(name));
    return { true, it == listing.byKey.end() ? std::nullopt : std::optional(it->second) };
}

void FolderCache::Forget(const fs::path& folder)
{
    std::lock_guard lock(d->mutex);
    const auto it = d->folders.find(folder.native());
    if (it == d->folders.end())
        return;
    d->Unwatch(it->second);
    d->folders.erase(it);
}

void FolderCache::NoteChanged(const fs::path& folder)
{
    std::lock_guard lock(d->mutex);
    const auto it = d->folders.find(folder.native());
    if (it != d->folders.end() && it->second.watch < 0)
        d->folders.erase(it);
}

void FolderCache::Clear()
{
    std::lock_guard lock(d->mutex);
    d->ClearAll();
}

std::uint64_t FolderCache::Scans() const
{
    std::lock_guard lock(d->mutex);
    return d->scans;
}
