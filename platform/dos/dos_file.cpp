#include "platform/dos/dos_file.h"

#include "platform/dos/content_hash.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/drive_hooks.h"
#include "platform/dos/interrupt.h"
#include "platform/dos/sync.h"
#include "platform/dos/temp_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Old run-time I/O error numbers for the host's errno, so callers may test the usual ones.
int file_OldCode(int err, bool writing)
{
    switch (err) {
    case ENOENT:
        return 2;
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5;
    case ENOSPC:
        return 101;
    default:
        return writing ? 101 : 100;
    }
}

// Where a write of `host` lands, none for a chain of links that never ends; only a link
// costs more than one look at the name.
std::optional<fs::path> file_WriteTarget(const fs::path& host)
{
    std::error_code ec;
    if (!fs::is_symlink(host, ec))
        return host;
    fs::path real = HostFileBehindLinks(host);
    if (fs::is_symlink(real, ec))
        return std::nullopt;
    return real;
}

// What file_Open gives for a name nothing has (as opposed to -1: not a regular file that can
// be opened so).
constexpr int kNotThere = -2;

// Opens a regular file in `mode`: its descriptor, -1 or kNotThere (errno says why).
int file_Open(const fs::path& host, DosFile::Mode mode)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case DosFile::Mode::Read:
        flags |= O_RDONLY;
        break;
    case DosFile::Mode::ReadWrite:
        flags |= O_RDWR;
        break;
    case DosFile::Mode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    case DosFile::Mode::CreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    int fd;
    do {
        fd = ::open(host.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? kNotThere : -1;
    struct stat st { };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string file_Describe(const std::string& action, const std::string& name, int err)
{
    return action + " " + name + ": " + std::strerror(err);
}

} // namespace

DosFile::~DosFile()
{
    Close();
}

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(other.fd_)
    , atStart_(other.atStart_)
    , drive_(other.drive_)
    , name_(std::move(other.name_))
    , host_(std::move(other.host_))
    , hashWrites_(other.hashWrites_)
    , image_(std::move(other.image_))
    , imagePosition_(other.imagePosition_)
    , imageDateTime_(other.imageDateTime_)
{
    other.fd_ = -1;
    other.hashWrites_ = nullptr;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        atStart_ = other.atStart_;
        drive_ = other.drive_;
        name_ = std::move(other.name_);
        host_ = std::move(other.host_);
        hashWrites_ = other.hashWrites_;
        image_ = std::move(other.image_);
        imagePosition_ = other.imagePosition_;
        imageDateTime_ = other.imageDateTime_;
        other.fd_ = -1;
        other.hashWrites_ = nullptr;
    }
    return *this;
}

bool DosFile::Open(const std::string& dosName, Mode mode)
{
    Close();
    hashWrites_ = nullptr;
    auto& ns = DosNamespace::Instance();
    const std::string full = ns.FullPath(dosName);
    if (!full.empty() && ns.IsImageDrive(full[0])) {
        if (mode != Mode::Read) {
            errno = EROFS;
            return false;
        }
        DosDirEntry info;
        auto file = ns.OpenImageFile(full, &info);
        if (!file)
            return false;
        image_ = std::move(file);
        imagePosition_ = 0;
        imageDateTime_ = info.dosDateTime;
        drive_ = full[0];
        name_ = full;
        host_ = ns.ToHost(full).value_or(fs::path());
        return true;
    }
    if (full.empty())
        return false;
    // A name that is there as typed is what the case-blind look-up finds first: a read opens
    // it straight, without the look-up.
    std::optional<fs::path> host = mode == Mode::Read ? ns.TypedHost(full) : std::nullopt;
    int fd = host ? file_Open(*host, mode) : kNotThere;
    if (fd == -1)
        return false;
    if (fd == kNotThere) {
        host = ns.ToHost(full);
        if (!host)
            return false;
        fd = file_Open(*host, mode);
        if (fd < 0)
            return false;
        if (mode == Mode::Create || mode == Mode::CreateNew)
            ns.NoteFolderChanged(host->parent_path());
    }
    fd_ = fd;
    atStart_ = true;
    drive_ = full[0];
    name_ = full;
    host_ = std::move(*host);
    return true;
}

bool DosFile::IsOpen() const
{
    return fd_ >= 0 || image_;
}

void DosFile::Close()
{
    atStart_ = false;
    image_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void DosFile::Fail(const char* what, int err) const
{
    // The wording picks the direction: just "Cannot read" counts as reading, so an unlisted error
    // gives 100 there and 101 for a write, a seek or a date. Changing that text at the call
    // changes the code.
    const bool writing = std::strcmp(what, "Cannot read") != 0;
    throw EInOutError(file_Describe(what, name_.empty() ? std::string("(no file)") : name_, err),
        file_OldCode(err, writing));
}

std::size_t DosFile::Read(std::span<std::byte> buffer)
{
    if (image_) {
        try {
            const std::size_t n = image_->ReadAt(imagePosition_, buffer);
            imagePosition_ += n;
            return n;
        } catch (const ImageError& e) {
            throw EInOutError("Cannot read " + name_ + ": " + e.what(), 100);
        }
    }
    if (fd_ < 0)
        throw EInOutError(
            "File not open: " + (name_.empty() ? std::string("(no file)") : name_), 103);
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::size_t asked = buffer.size() - done;
        const ssize_t n = ::read(fd_, buffer.data() + done, asked);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot read", errno);
        }
        if (n == 0)
            break;
        atStart_ = false;
        done += static_cast<std::size_t>(n);
        // Only files are opened, and a file reads short only at its end: asking again would
        // cost a call to learn what the next read says anyway.
        if (static_cast<std::size_t>(n) < asked)
            break;
    }
    return done;
}

std::size_t DosFile::Write(std::span<const std::byte> data)
{
    if (image_)
        Fail("Cannot write", EROFS);
    if (fd_ < 0)
        throw EInOutError(
            "File not open: " + (name_.empty() ? std::string("(no file)") : name_), 103);
    DriveHooks* hooks = InstalledDriveHooks();
    const auto allowed
        = hooks ? static_cast<std::size_t>(hooks->GrantWrite(drive_, data.size())) : data.size();
    std::size_t done = 0;
    while (done < allowed) {
        const ssize_t n = ::write(fd_, data.data() + done, allowed - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == ENOSPC || errno == EDQUOT)
                break; // a full disk is a short write, as on the old platform
            Fail("Cannot write", errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
        atStart_ = false;
    }
    if (hashWrites_)
        hashWrites_->Update(data.first(done));
    return done;
}

std::uint64_t DosFile::Size() const
{
    if (image_)
        return image_->Size();
    struct stat st { };
    if (fd_ < 0 || fstat(fd_, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t DosFile::Position() const
{
    if (image_)
        return imagePosition_;
    if (fd_ < 0)
        return 0;
    const off_t pos = lseek(fd_, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<std::uint64_t>(pos);
}

void DosFile::Seek(std::uint64_t position)
{
    if (image_) {
        imagePosition_ = position;
        return;
    }
    if (fd_ < 0)
        throw EInOutError(
            "File not open: " + (name_.empty() ? std::string("(no file)") : name_), 103);
    if (hashWrites_ && position != hashWrites_->Length())
        hashWrites_->Invalidate();
    if (position == 0 && atStart_)
        return;
    if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0)
        Fail("Cannot seek in", errno);
    atStart_ = position == 0;
}

void DosFile::Flush()
{
    // EINVAL says the descriptor cannot be synced at all, which is not a lost write.
    if (fd_ >= 0 && fsync(fd_) != 0 && errno != EINVAL)
        Fail("Cannot write", errno);
}

std::uint32_t DosFile::GetDateTime() const
{
    if (image_)
        return imageDateTime_;
    struct stat st { };
    if (fd_ < 0 || fstat(fd_, &st) != 0)
        return 0;
    return ToDosDateTime(st.st_mtim.tv_sec);
}

void DosFile::SetDateTime(std::uint32_t dosDateTime)
{
    if (image_)
        Fail("Cannot set the date of", EROFS);
    if (fd_ < 0)
        throw EInOutError(
            "File not open: " + (name_.empty() ? std::string("(no file)") : name_), 103);
    timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(FromDosDateTime(dosDateTime));
    if (futimens(fd_, times) != 0)
        Fail("Cannot set the date of", errno);
}

// --- AtomicFileWriter -----------------------------------------------------------------------

AtomicFileWriter::AtomicFileWriter(const std::string& targetDosName)
{
    auto& ns = DosNamespace::Instance();
    target_ = ns.FullPath(targetDosName);
    const auto host = ns.ToHost(target_);
    if (target_.empty() || !host || target_.size() <= 3)
        throw EInOutError("Cannot create " + targetDosName + ": invalid file name", 3);
    Begin(*host);
}

AtomicFileWriter::AtomicFileWriter(HostPath, const fs::path& host)
    : hostTarget_(host)
{
    target_ = host.string();
    if (!host.is_absolute() || !host.has_filename())
        throw EInOutError("Cannot create " + target_ + ": invalid file name", 3);
    Begin(host);
}

void AtomicFileWriter::Begin(const fs::path& host)
{
    // A target that is a link is written where the link leads, so the link stays and the
    // final rename stays in the real file's folder. A link that leads nowhere names the file
    // it would create; when that file's folder is missing the write fails.
    const auto resolved = file_WriteTarget(host);
    if (!resolved)
        throw EInOutError(
            file_Describe("Cannot create", target_, ELOOP), file_OldCode(ELOOP, true));
    const fs::path& real = *resolved;
    int err = 0;
    HostTempFile temp = CreateTempFileBeside(real, 0666, err);
    if (temp.fd < 0)
        throw EInOutError(file_Describe("Cannot create", target_, err), file_OldCode(err, true));
    tempName_ = target_ + temp.path.filename().string().substr(real.filename().string().size());
    // Keep the permissions of a file we replace.
    struct stat st { };
    if (stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        (void)fchmod(temp.fd, st.st_mode & 07777);
    file_.fd_ = temp.fd;
    file_.drive_ = hostTarget_ ? char(0) : target_[0];
    file_.name_ = tempName_;
    file_.host_ = temp.path;
    DosNamespace::Instance().NoteFolderChanged(temp.path.parent_path());
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!done_)
        Discard();
    SetInterruptCleanupHostFile({});
}

void AtomicFileWriter::Commit(std::optional<std::uint32_t> dosDateTime, Durability durability)
{
    if (done_)
        throw EInOutError("Cannot write " + target_ + ": already finished", 103);
    try {
        if (dosDateTime)
            file_.SetDateTime(*dosDateTime);
        // Without the fsync the data still reaches the disk before the rename does: ext4
        // (auto_da_alloc), btrfs and xfs flush a file renamed over another first, so a crash
        // leaves the old target or the whole new one.
        if (durability == Durability::Sync)
            file_.Flush();
    } catch (...) {
        Discard();
        throw;
    }
    const fs::path tempHost = file_.host_;
    file_.Close();
    auto& ns = DosNamespace::Instance();
    // Resolve the target now: an existing file of another letter case is the one replaced,
    // and through a link the file it leads to.
    const auto host = hostTarget_ ? hostTarget_ : ns.ToHost(target_);
    const auto resolved = host ? file_WriteTarget(*host) : std::nullopt;
    const fs::path real = resolved.value_or(fs::path());
    int err = ENOENT;
    if (host && !resolved)
        err = ELOOP;
    else if (host && ::rename(tempHost.c_str(), real.c_str()) == 0)
        err = 0;
    else if (host)
        err = errno;
    if (err != 0) {
        Discard();
        throw EInOutError(file_Describe("Cannot write", target_, err), file_OldCode(err, true));
    }
    done_ = true;
    SetInterruptCleanupHostFile({});
    ns.NoteFolderChanged(real.parent_path());
    if (real.parent_path() != host->parent_path())
        ns.NoteFolderChanged(host->parent_path());
    if (durability == Durability::NoSync)
        return;
    // Make the rename itself durable.
    (void)SyncHostFolder(real.parent_path());
}

void AtomicFileWriter::Discard()
{
    if (done_)
        return;
    done_ = true;
    const fs::path tempHost = file_.host_;
    file_.Close();
    if (!tempHost.empty()) {
        ::unlink(tempHost.c_str());
        SetInterruptCleanupHostFile({});
        DosNamespace::Instance().NoteFolderChanged(tempHost.parent_path());
    }
}

// --- NewFileWriter --------------------------------------------------------------------------

bool NewFileWriter::Create(const std::string& dosName, const fs::path& host)
{
    Discard();
    auto& ns = DosNamespace::Instance();
    const std::string full = ns.FullPath(dosName);
    if (full.empty() || host.empty()) {
        errno = ENOENT;
        return false;
    }
    int fd, err;
    {
        // A stop by signal waits until the new file is named for the cleanup, so no moment
        // leaves a part of it behind that the cleanup does not know.
        const StopSignalsHeld held;
        do {
            fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        err = errno;
        if (fd >= 0)
            SetInterruptCleanupHostFile(host);
    }
    if (fd < 0) {
        errno = err;
        return false;
    }
    ns.NoteFolderChanged(host.parent_path());
    file_.fd_ = fd;
    file_.drive_ = full[0];
    file_.name_ = full;
    file_.host_ = host;
    open_ = true;
    return true;
}

void NewFileWriter::Commit()
{
    if (!open_)
        throw EInOutError("Cannot write " + file_.name_ + ": not open", 103);
    const int fd = file_.fd_;
    file_.fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(file_.host_.c_str());
        open_ = false;
        SetInterruptCleanupHostFile({});
        DosNamespace::Instance().NoteFolderChanged(file_.host_.parent_path());
        file_.Fail("Cannot write", err);
    }
    open_ = false;
    SetInterruptCleanupHostFile({});
}

void NewFileWriter::Discard()
{
    if (!open_)
        return;
    open_ = false;
    file_.Close();
    ::unlink(file_.host_.c_str());
    SetInterruptCleanupHostFile({});
    DosNamespace::Instance().NoteFolderChanged(file_.host_.parent_path());
}

NewFileWriter::~NewFileWriter()
{
    Discard();
}

// --- Whole files ----------------------------------------------------------------------------

std::string ReadWholeFile(const std::string& dosName, std::size_t maxBytes)
{
    DosFile file;
    errno = 0;
    if (!file.Open(dosName, DosFile::Mode::Read)) {
        const int err = errno ? errno : ENOENT;
        const std::string full = DosNamespace::Instance().FullPath(dosName);
        throw EInOutError(file_Describe("Cannot open", full.empty() ? dosName : full, err),
            file_OldCode(err, false));
    }
    const std::uint64_t size = file.Size();
    if (size > maxBytes)
        throw EInOutError("Cannot read " + file.Name() + ": the file is too large ("
                + std::to_string(size) + " bytes)",
            100);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // Read may stop short before the end (it does on some network and FUSE mounts), so ask
    // until the file's size is in or the file ends.
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t n
            = file.Read(std::as_writable_bytes(std::span(bytes.data() + got, bytes.size() - got)));
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

namespace {

// Writes all of `bytes` and commits with both flushes; a short write is a full disk.
void file_WriteAll(AtomicFileWriter& writer, std::string_view bytes, const std::string& name)
{
    const std::size_t n = writer.File().Write(std::as_bytes(std::span(bytes.data(), bytes.size())));
    if (n != bytes.size())
        throw EInOutError(file_Describe("Cannot write", name, ENOSPC), 101);
    writer.Commit();
}

} // namespace

void WriteWholeFileAtomic(const std::string& dosName, std::string_view bytes)
{
    AtomicFileWriter writer(dosName);
    file_WriteAll(writer, bytes, DosNamespace::Instance().FullPath(dosName));
}

void ReplaceHostFile(const fs::path& host, std::string_view bytes)
{
    AtomicFileWriter writer(AtomicFileWriter::HostPath {}, host);
    file_WriteAll(writer, bytes, host.string());
}
