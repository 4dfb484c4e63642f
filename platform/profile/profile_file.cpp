#include "platform/profile/profile_file.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/interrupt.h"
#include "platform/profile/profile_log.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// As many links as the host follows in one name before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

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
    fs::path p = host;
    std::error_code ec;
    for (int hop = 0; hop < kMaxLinks && fs::is_symlink(p, ec); ++hop) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    const fs::path real = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : real;
}

void ReplaceHostFileThroughLinks(const fs::path& host, std::string_view bytes)
{
    const fs::path real = RealFileOf(host);
    std::random_device rd;
    std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ ::getpid());
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = real;
        temp += ".~tmp" + std::to_string(gen() % 100000000u);
        // A stop by signal waits until the new file is named for the cleanup, so no moment
        // leaves it behind.
        sigset_t stops, previous;
        sigemptyset(&stops);
        for (const int signal : { SIGTERM, SIGINT, SIGHUP })
            sigaddset(&stops, signal);
        pthread_sigmask(SIG_BLOCK, &stops, &previous);
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int openError = errno;
        if (fd >= 0)
            SetInterruptCleanupHostFile(temp);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (fd < 0 && openError != EEXIST)
            pf_Fail(real, openError);
    }
    // Whatever way this ends, the temporary file is no longer ours to remove after it.
    struct CleanupOff {
        ~CleanupOff() { SetInterruptCleanupHostFile({}); }
    } cleanupOff;
    if (fd < 0)
        pf_Fail(real, EEXIST);
    const auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        pf_Fail(real, err);
    };
    // The file keeps its permissions.
    struct stat st { };
    if (::stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(fd, st.st_mode & 07777);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        fail(errno);
    ::close(fd);
    if (::rename(temp.c_str(), real.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        pf_Fail(real, err);
    }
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
    ns.NoteFolderChanged(RealFileOf(*host).parent_path());
}
