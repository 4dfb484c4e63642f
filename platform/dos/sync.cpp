/*
 * Pushes written data to disk, either whole file systems found through DOS folder names or one
 * host folder's own entries. Both open the folder only to get a descriptor to flush.
 */
#include "platform/dos/sync.h"

#include "platform/dos/dos_namespace.h"

#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

std::size_t SyncFileSystems(const std::vector<std::string>& dosFolders)
{
    std::set<dev_t> flushed;
    for (const std::string& folder : dosFolders) {
        const auto host = DosNamespace::Instance().ToHost(folder);
        if (!host)
            continue;
        const int fd = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st { };
        // A device is noted only after syncfs succeeds, so a failed flush is tried again through
        // the next folder on it. Three folders on two devices give 2.
        if (::fstat(fd, &st) == 0 && !flushed.contains(st.st_dev) && ::syncfs(fd) == 0)
            flushed.insert(st.st_dev);
        ::close(fd);
    }
    return flushed.size();
}

bool SyncHostFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
