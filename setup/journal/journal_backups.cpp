// The files a run replaces, kept aside until the run ends, and put back by its undo.
#include "platform/dos/content_hash.h"
#include "platform/dos/interrupt.h"
#include "platform/dos/sync.h"
#include "platform/dos/temp_file.h"
#include "setup/journal/journal_format.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace journal_detail {

fs::path newBackupName(const fs::path& installFolder, unsigned& counter)
{
    const fs::path folder = installFolder / kBackupFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (;;) {
        const fs::path name
            = folder / (std::to_string(::getpid()) + "-" + std::to_string(++counter));
        if (!fs::exists(fs::symlink_status(name, ec)))
            return name;
    }
}

// Keeps the previous file aside: a hard link shares the old bytes, which the writers never
// change in place (they rename a new file over the old name).
bool keepAside(const fs::path& file, const fs::path& backup)
{
    std::error_code ec;
    fs::create_hard_link(file, backup, ec);
    if (ec && isLink(file)) {
        // The link itself is kept, not a copy of what it leads to.
        ec.clear();
        fs::copy_symlink(file, backup, ec);
    } else if (ec) {
        ec.clear();
        fs::copy_file(file, backup, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::last_write_time(backup, fs::last_write_time(file, ec), ec);
    }
    return !ec;
}

namespace {

// Copies `from` into a new temporary file beside `target`; its path, or empty with `why`.
fs::path copyBeside(const fs::path& from, const fs::path& target, std::string& why)
{
    struct stat st { };
    if (::stat(from.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return {};
    }
    int err = 0;
    const HostTempFile temp = CreateTempFileBeside(target, st.st_mode & 07777, err);
    if (temp.fd < 0) {
        why = std::strerror(err);
        return {};
    }
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = in >= 0;
    std::array<char, 1 << 16> buffer {};
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(temp.fd, buffer.data() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    const int copyError = errno;
    if (in >= 0)
        ::close(in);
    const timespec times[2] = { st.st_atim, st.st_mtim };
    ok = ok && ::futimens(temp.fd, times) == 0 && ::fsync(temp.fd) == 0;
    ok = ::close(temp.fd) == 0 && ok;
    if (!ok) {
        why = std::strerror(copyError ? copyError : EIO);
        ::unlink(temp.path.c_str());
        SetInterruptCleanupHostFile({});
        return {};
    }
    return temp.path;
}

} // namespace

std::string restoreBackup(const fs::path& backup, const fs::path& target)
{
    std::error_code ec;
    fs::rename(backup, target, ec);
    if (!ec) {
        // Both names were links of one file, which rename leaves as they are.
        if (present(backup))
            fs::remove(backup, ec);
        SyncHostFolder(target.parent_path());
        return {};
    }
    if (ec != std::errc::cross_device_link)
        return ec.message();
    // On another file system than the journal: copied back beside the file, checked, then
    // renamed over it; the backup goes only once the file holds its bytes again.
    std::string why;
    fs::path temp;
    if (isLink(backup)) {
        temp = target;
        temp += ".~tmp00000000";
        fs::remove(temp, ec);
        fs::copy_symlink(backup, temp, ec);
        if (ec)
            return ec.message();
    } else {
        temp = copyBeside(backup, target, why);
        if (temp.empty())
            return why;
        if (ContentHash::OfFile(temp) != ContentHash::OfFile(backup)) {
            fs::remove(temp, ec);
            SetInterruptCleanupHostFile({});
            return "the copy back did not match the kept file";
        }
    }
    fs::rename(temp, target, ec);
    SetInterruptCleanupHostFile({});
    if (ec) {
        const std::string message = ec.message();
        fs::remove(temp, ec);
        return message;
    }
    SyncHostFolder(target.parent_path());
    fs::remove(backup, ec);
    return {};
}

void dropBackups(const std::vector<JournalEntry>& entries, std::size_t from)
{
    std::error_code ec;
    for (std::size_t i = from; i < entries.size(); ++i)
        if (entries[i].kind == LineKind::Old || entries[i].kind == LineKind::TouchOld)
            fs::remove(entries[i].Field(1), ec);
}

} // namespace journal_detail
