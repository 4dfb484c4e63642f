/*
 * Finds the file a write really lands in, and makes a uniquely named temporary file beside a given
 * file. Creating that file and naming it for the stop-signal cleanup happen under one signal hold,
 * so this thread cannot be stopped between the two.
 */
#include "platform/dos/temp_file.h"

#include "platform/dos/interrupt.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <pthread.h>
#include <random>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// As many links as the host follows in one name before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

} // namespace

fs::path HostFileBehindLinks(const fs::path& host)
{
    fs::path p = host;
    std::error_code ec;
    for (int hop = 0; hop < kMaxLinks && fs::is_symlink(p, ec); ++hop) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            break;
        // A relative target counts from the link's own folder: /a/b/link pointing to ../c becomes
        // /a/b/../c, which is resolved below.
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    const fs::path real = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : real;
}

StopSignalsHeld::StopSignalsHeld()
{
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        sigaddset(&stops, signal);
    // The earlier mask is kept for the destructor, so a signal that was already blocked stays
    // blocked and holds can nest.
    pthread_sigmask(SIG_BLOCK, &stops, &previous_);
}

StopSignalsHeld::~StopSignalsHeld()
{
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

HostTempFile CreateTempFileBeside(const fs::path& file, unsigned mode, int& error)
{
    thread_local std::mt19937_64 gen([] {
        std::random_device rd;
        return (static_cast<std::uint64_t>(rd()) << 32) ^ rd()
            ^ static_cast<std::uint64_t>(::getpid());
    }());
    static const char hex[] = "0123456789abcdef";
    error = EEXIST;
    // Only a name clash is worth another try with a new suffix. After 16 clashes the caller gets
    // EEXIST.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string suffix = ".~tmp";
        std::uint64_t v = gen();
        for (int i = 0; i < 8; ++i, v >>= 4)
            suffix += hex[v & 15];
        fs::path temp = file;
        temp += suffix;
        int fd, openError;
        {
            // A stop by signal is held back until the new file is named for the cleanup, so
            // no moment leaves it behind unnamed.
            const StopSignalsHeld held;
            fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            // Saved at once, because later calls may overwrite errno.
            openError = errno;
            if (fd >= 0)
                SetInterruptCleanupHostFile(temp);
        }
        if (fd >= 0)
            return { fd, std::move(temp) };
        error = openError;
        if (error != EEXIST)
            break;
    }
    return {};
}
