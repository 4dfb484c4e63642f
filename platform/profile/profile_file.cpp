/*
 * Replaces a file's whole contents by filling a temporary file beside the target and renaming it
 * over the target, so a reader finds either the old bytes or the new. Links are followed first,
 * because renaming onto a link would replace the link itself. A DOS name that is not a link goes
 * to the general atomic writer instead. Host failures in the link path surface as EInOutError.
 */
#include "platform/profile/profile_file.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/interrupt.h"
#include "platform/dos/temp_file.h"
#include "platform/profile/profile_log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Errors not listed fall to 29, so the ELOOP raised for an endless link chain reports 29.
int pf_OldCode(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    case ENOSPC:
    case EDQUOT:
        return 101;
    default:
        return 29;
    }
}

[[noreturn]] void pf_Fail(const fs::path& file, int err)
{
    throw EInOutError("Cannot write " + file.string() + ": " + std::strerror(err), pf_OldCode(err));
}

} // namespace

fs::path RealFileOf(const fs::path& host)
{
    return HostFileBehindLinks(host);
}

void ReplaceHostFileThroughLinks(const fs::path& host, std::string_view bytes)
{
    const fs::path real = RealFileOf(host);
    if (fs::is_symlink(real))
        pf_Fail(host, ELOOP); // a chain of links that never ends: the link is left as it is
    int openError = 0;
    const HostTempFile made = CreateTempFileBeside(real, 0666, openError);
    // Whatever way this ends, the temporary file is no longer ours to remove after it.
    struct CleanupOff {
        ~CleanupOff() { SetInterruptCleanupHostFile({}); }
    } cleanupOff;
    if (made.fd < 0)
        pf_Fail(real, openError);
    const int fd = made.fd;
    const fs::path& temp = made.path;
    // The argument copies errno before close and unlink can overwrite it.
    const auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        pf_Fail(real, err);
    };
    // The file keeps its permissions.
    struct stat st { };
    // A target that does not exist yet fails stat and keeps the mode the temporary file was
    // created with.
    if (::stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(fd, st.st_mode & 07777);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno, so it counts as a full disk (code 101) rather than
        // looping forever.
        if (n <= 0)
            fail(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (::fsync(fd) != 0)
        fail(errno);
    ::close(fd);
    if (::rename(temp.c_str(), real.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        pf_Fail(real, err);
    }
    // Syncing the folder makes the rename itself durable; failure is ignored because the new file
    // is already in place.
    const int dfd = ::open(real.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    if (real != host)
        qCDebug(lcProfile) << "wrote" << host.c_str() << "through its link to" << real.c_str();
}

void ReplaceFileThroughLinks(const std::string& dosName, std::string_view bytes)
{
    DosNamespace& ns = DosNamespace::Instance();
    const auto host = ns.ToHost(ns.FullPath(dosName));
    std::error_code ec;
    if (!host || !fs::is_symlink(*host, ec)) {
        WriteWholeFileAtomic(dosName, bytes);
        return;
    }
    ReplaceHostFileThroughLinks(*host, bytes);
    // The changed folder is the one holding the real file, which may differ from the link's.
    ns.NoteFolderChanged(RealFileOf(*host).parent_path());
}
