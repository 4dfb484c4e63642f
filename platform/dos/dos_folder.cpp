/*
 * Keeps one DOS folder open as a directory descriptor and finds, opens and replaces files in it by
 * name alone. After a successful Open, look-ups in a host folder try the name as typed and read
 * the listing into keys_ only on a miss. A folder of an image drive has no descriptor: its listing
 * is copied at Open and answers from memory. FolderFileWriter borrows the folder's descriptor, so
 * the folder must outlive it; it writes to an unnamed or temporary file, and Place gives that its
 * final name, updates the listing and tells DosNamespace that the folder changed.
 */
#include "platform/dos/dos_folder.h"

#include "platform/dos/dos_log.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/interrupt.h"
#include "platform/dos/temp_file.h"
#include "platform/text/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool folder_PlainName(const std::string& name)
{
    // The explicit length of 3 puts the NUL among the characters searched for: a name holding one
    // would be cut short at c_str() and reach a different file.
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

// The process's umask without changing it (umask() would, for a moment, for every thread).
std::optional<unsigned> folder_Umask()
{
    // Read once and kept, so a umask changed after the first call is not seen here. Empty when the
    // status file cannot be opened or has no such line.
    static const std::optional<unsigned> mask = []() -> std::optional<unsigned> {
        FILE* f = std::fopen("/proc/self/status", "re");
        if (!f)
            return std::nullopt;
        char line[256];
        std::optional<unsigned> found;
        while (std::fgets(line, sizeof line, f)) {
            unsigned value = 0;
            // The kernel prints the mask in octal, so 0022 is read as 18 decimal; the blank in the
            // format also matches the tab after the colon.
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                found = value;
                break;
            }
        }
        std::fclose(f);
        return found;
    }();
    return mask;
}

// An unnamed file is linked in through its /proc name; without /proc it could not be.
bool folder_CanLinkUnnamed()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

std::uint64_t folder_Seed()
{
    static const std::uint64_t seed = [] {
        std::random_device rd;
        return (static_cast<std::uint64_t>(rd()) << 32) ^ rd()
            ^ static_cast<std::uint64_t>(getpid());
    }();
    return seed;
}

} // namespace

DosFolder::~DosFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// The new folder is opened before the old descriptor is closed, so a failed call leaves a folder
// opened earlier as it was. An image drive has no host directory to open and takes the other path.
bool DosFolder::Open(const std::string& dosDir)
{
    auto& ns = DosNamespace::Instance();
    const std::string full = ns.FullPath(dosDir);
    const auto host = full.empty() ? std::nullopt : ns.ToHost(full);
    if (!host)
        return false;
    if (ns.IsImageDrive(full[0]))
        return OpenImageFolder(full, *host);
    const int fd = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        qCDebug(lcDos) << "folder" << full.c_str() << "cannot be opened:" << std::strerror(errno);
        return false;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    inImage_ = false;
    imageEntries_.clear();
    drive_ = full[0];
    name_ = full;
    host_ = *host;
    listed_ = false;
    keys_.clear();
    if (const auto mask = folder_Umask())
        createMode_ = 0666 & ~*mask;
    return true;
}

// Takes the whole listing at once, since there is no descriptor to ask later. The existence check
// comes before any field changes, so a missing folder leaves the former one in place.
bool DosFolder::OpenImageFolder(const std::string& full, const std::filesystem::path& host)
{
    auto& ns = DosNamespace::Instance();
    if (!ns.DirectoryExists(full))
        return false;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    inImage_ = true;
    drive_ = full[0];
    name_ = full;
    host_ = host;
    listed_ = true;
    keys_.clear();
    imageEntries_.clear();
    for (const DosDirEntry& e : ns.ListDirectory(full)) {
        Entry entry;
        entry.hostName = e.name;
        entry.isDirectory = e.isDirectory;
        entry.isFile = !e.isDirectory;
        entry.size = e.size;
        entry.mtimeSec = e.mtime;
        entry.mode = 0444;
        auto [it, added] = keys_.try_emplace(DosCaseKey(e.name), e.name);
        if (!added && e.name < it->second)
            it->second = e.name;
        imageEntries_.emplace(e.name, std::move(entry));
    }
    return true;
}

std::uint32_t DosFolder::Entry::DosDateTime() const
{
    return ToDosDateTime(mtimeSec);
}

void DosFolder::Describe(const std::string& hostName, const void* status, Entry& e) const
{
    const auto& st = *static_cast<const struct stat*>(status);
    e.hostName = hostName;
    e.isDirectory = S_ISDIR(st.st_mode);
    e.isFile = S_ISREG(st.st_mode);
    e.size = static_cast<std::uint64_t>(st.st_size);
    e.mtimeSec = st.st_mtim.tv_sec;
    e.mtimeNsec = st.st_mtim.tv_nsec;
    e.mode = st.st_mode & 07777;
    e.uid = st.st_uid;
}

// The flag 0 follows links, so the entry describes the target under the link's own name. A link to
// nowhere counts as absent here; FolderFileWriter still notices it by looking at the link itself.
std::optional<DosFolder::Entry> DosFolder::StatName(const std::string& hostName) const
{
    struct stat st { };
    if (::fstatat(fd_, hostName.c_str(), &st, 0) != 0)
        return std::nullopt;
    Entry e;
    Describe(hostName, &st, e);
    return e;
}

void DosFolder::ReadListing()
{
    // Set before anything can fail, so a folder that may be entered but not read costs one attempt
    // and then offers exact names only.
    listed_ = true;
    // A fresh open has its own read position, which a dup of fd_ would share. On success fdopendir
    // takes the descriptor over and closedir closes it; on failure it is still ours to close.
    const int dup = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = dup >= 0 ? ::fdopendir(dup) : nullptr;
    if (!dir) {
        if (dup >= 0)
            ::close(dup);
        return;
    }
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        // Of two names differing only in case, the smaller wins, whatever order the
        // folder gives.
        auto [it, added] = keys_.try_emplace(DosCaseKey(name), name);
        if (!added && name < it->second)
            it->second = name;
    }
    ::closedir(dir);
}

void DosFolder::Remember(const std::string& hostName)
{
    // Without a listing there is nothing to update, as a later ReadListing will see the file
    // itself.
    if (listed_)
        keys_.try_emplace(DosCaseKey(hostName), hostName);
}

std::optional<DosFolder::Entry> DosFolder::Find(const std::string& name)
{
    if (inImage_ && folder_PlainName(name)) {
        auto it = imageEntries_.find(name);
        if (it == imageEntries_.end()) {
            const auto key = keys_.find(DosCaseKey(name));
            if (key != keys_.end())
                it = imageEntries_.find(key->second);
        }
        return it == imageEntries_.end() ? std::nullopt : std::optional(it->second);
    }
    if (fd_ < 0 || !folder_PlainName(name))
        return std::nullopt;
    if (auto exact = StatName(name))
        return exact;
    if (!listed_)
        ReadListing();
    const auto it = keys_.find(DosCaseKey(name));
    // If the listing has the very spelling that was typed, StatName has just failed on it and a
    // second try would tell nothing new.
    if (it == keys_.end() || it->second == name)
        return std::nullopt;
    return StatName(it->second);
}

bool DosFolder::OpenRead(const std::string& name, DosFile& file, Entry* info)
{
    file.Close();
    if (inImage_) {
        const auto entry = Find(name);
        if (!entry || !entry->isFile
            || !file.Open(Cut255(name_.size() == 3 ? name_ + entry->hostName
                                                   : name_ + "\\" + entry->hostName),
                DosFile::Mode::Read))
            return false;
        if (info)
            *info = *entry;
        return true;
    }
    if (fd_ < 0 || !folder_PlainName(name))
        return false;
    std::string hostName = name;
    int fd = ::openat(fd_, hostName.c_str(), O_RDONLY | O_CLOEXEC);
    // Only a missing name is looked up case-blind. Another error, such as EACCES, concerns the
    // file that was named, and a neighbour with other letter case must not be opened in its stead.
    if (fd < 0 && errno == ENOENT) {
        if (!listed_)
            ReadListing();
        const auto it = keys_.find(DosCaseKey(name));
        if (it != keys_.end() && it->second != name) {
            hostName = it->second;
            fd = ::openat(fd_, hostName.c_str(), O_RDONLY | O_CLOEXEC);
        }
    }
    if (fd < 0)
        return false;
    struct stat st { };
    // Checked on the open descriptor, so `info` describes the very file that will be read even if
    // the name is replaced meanwhile. This also turns away folders, which open() accepts for
    // reading.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (info)
        Describe(hostName, &st, *info);
    file.fd_ = fd;
    file.drive_ = drive_;
    file.name_ = Cut255(name_.size() == 3 ? name_ + name : name_ + "\\" + name);
    file.host_ = host_ / hostName;
    return true;
}

bool DosFolder::CanWrite(const Entry& entry) const
{
    if (!entry.isFile || inImage_)
        return false;
    // The owner's bit decides for the owner; a read-only file system or an immutable file
    // still fails when the replacement is put in place.
    static const uid_t us = ::geteuid();
    // Our own file of mode 0644 needs no system call. One of mode 0444, or another owner's file,
    // goes to faccessat, where AT_EACCESS asks for the effective user and not the real one.
    if (entry.uid == us && (entry.mode & S_IWUSR))
        return true;
    return ::faccessat(fd_, entry.hostName.c_str(), W_OK, AT_EACCESS) == 0;
}

// --- FolderFileWriter -----------------------------------------------------------------------

FolderFileWriter::FolderFileWriter(
    DosFolder& folder, const std::string& name, const std::optional<DosFolder::Entry>& existing)
    : folder_(folder)
    , hostName_(existing ? existing->hostName : name)
    , replacing_(existing.has_value())
{
    const std::string dosName
        = Cut255(folder.name_.size() == 3 ? folder.name_ + name : folder.name_ + "\\" + name);
    if (folder.inImage_)
        throw EInOutError("Cannot create " + dosName + ": " + std::strerror(EROFS), 5);
    if (folder.fd_ < 0 || !folder_PlainName(hostName_))
        throw EInOutError("Cannot create " + dosName + ": invalid file name", 3);
    const auto codeOf = [](int e) {
        return e == ENOSPC ? 101 : (e == EACCES || e == EPERM || e == EROFS ? 5 : 101);
    };
    // A name that is a link is written where the link leads and the link stays: the temporary
    // file sits beside that file and is renamed over it. A link to nowhere names the file to
    // create; a missing folder there, or a chain that never ends, fails the write.
    struct stat link { };
    if (::fstatat(folder.fd_, hostName_.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(link.st_mode)) {
        realHost_ = HostFileBehindLinks(folder.host_ / hostName_);
        int linkErr = std::filesystem::is_symlink(realHost_) ? ELOOP : 0;
        HostTempFile temp;
        if (linkErr == 0)
            temp = CreateTempFileBeside(realHost_, 0666, linkErr);
        if (temp.fd < 0) {
            done_ = true;
            throw EInOutError(
                "Cannot create " + dosName + ": " + std::strerror(linkErr), codeOf(linkErr));
        }
        if (replacing_)
            (void)::fchmod(temp.fd, existing->mode);
        // Puts the temporary name's ending on the link's name, for messages: with a link A.TXT to
        // real.txt, whatever follows real.txt is added to A.TXT. This relies on the temporary name
        // starting with the target's name. The file itself is reached through file_.host_.
        tempName_ = hostName_
            + temp.path.filename().string().substr(realHost_.filename().string().size());
        file_.fd_ = temp.fd;
        file_.drive_ = folder.drive_;
        file_.name_ = dosName + tempName_.substr(hostName_.size());
        file_.host_ = temp.path;
        DosNamespace::Instance().NoteFolderChanged(temp.path.parent_path());
        return;
    }
    int fd = -1;
    int err = 0;
    // linkat never replaces a name, so the unnamed way serves new names only. Where O_TMPFILE
    // fails, fd stays negative and the loop below makes a named file instead.
    if (!replacing_ && folder_CanLinkUnnamed()) {
        fd = ::openat(folder.fd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        err = errno;
    }
    // A replaced file keeps its permissions.
    const unsigned mode = replacing_ ? existing->mode : 0666;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        char suffix[32];
        // The shift leaves 32 bits, which print as exactly 8 digits, so the suffix is 13
        // characters long. The serial number lives in the folder, so each attempt there starts
        // from a new value.
        std::snprintf(suffix, sizeof suffix, ".~tmp%08llx",
            static_cast<unsigned long long>(
                (folder_Seed() + 0x9E3779B97F4A7C15ull * ++folder.tempSerial_) >> 32));
        tempName_ = hostName_ + suffix;
        fd = ::openat(folder.fd_, tempName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        err = errno;
        if (fd < 0 && err != EEXIST)
            break;
    }
    if (fd < 0) {
        tempName_.clear();
        done_ = true;
        throw EInOutError("Cannot create " + dosName + ": " + std::strerror(err),
            err == ENOSPC ? 101 : (err == EACCES || err == EPERM || err == EROFS ? 5 : 101));
    }
    // The umask may have taken bits the replaced file has.
    const auto mask = folder_Umask();
    // Under a umask of 022 a file of mode 0664 was created as 0644, since 0664 & 022 is 020, and
    // needs the call; mode 0644 shares no bit with the mask and skips it.
    if (replacing_ && (!mask || (mode & *mask) != 0))
        (void)::fchmod(fd, mode);
    file_.fd_ = fd;
    file_.drive_ = folder.drive_;
    file_.name_ = tempName_.empty() ? dosName : dosName + tempName_.substr(hostName_.size());
    file_.host_ = folder.host_ / (tempName_.empty() ? hostName_ : tempName_);
    if (!tempName_.empty())
        DosNamespace::Instance().NoteFolderChanged(folder.host_);
}

FolderFileWriter::~FolderFileWriter()
{
    if (!done_)
        Discard();
}

void FolderFileWriter::Commit(std::optional<std::uint32_t> dosDateTime)
{
    if (done_)
        throw EInOutError("Cannot write " + file_.Name() + ": already finished", 103);
    try {
        // The date is set while the file is open, because Place closes it.
        if (dosDateTime)
            file_.SetDateTime(*dosDateTime);
    } catch (...) {
        Discard();
        throw;
    }
    Place(nullptr);
}

void FolderFileWriter::Commit(const DosFolder::Entry& timeOf)
{
    if (done_)
        throw EInOutError("Cannot write " + file_.Name() + ": already finished", 103);
    const timespec mtime { static_cast<time_t>(timeOf.mtimeSec), timeOf.mtimeNsec };
    Place(&mtime);
}

// Gives the finished file its name in the way that fits what the constructor made: linkat for an
// unnamed file, a rename over a link's target, or a rename within the folder. The old file is
// untouched until that one call, and a failure up to then discards the new contents.
void FolderFileWriter::Place(const timespec* mtime)
{
    if (mtime) {
        const timespec times[2] { { 0, UTIME_OMIT }, *mtime };
        if (::futimens(file_.fd_, times) != 0) {
            // Saved first, as the close and unlink in Discard may change errno.
            const int err = errno;
            Discard();
            throw EInOutError(
                "Cannot set the date of " + file_.Name() + ": " + std::strerror(err), 101);
        }
    }
    int rc;
    if (tempName_.empty()) {
        char procName[64];
        std::snprintf(procName, sizeof procName, "/proc/self/fd/%d", file_.fd_);
        // AT_SYMLINK_FOLLOW leads through the /proc entry to the open file. If the name has been
        // created meanwhile, this fails with EEXIST and that file is kept.
        rc = ::linkat(AT_FDCWD, procName, folder_.fd_, hostName_.c_str(), AT_SYMLINK_FOLLOW);
    } else if (!realHost_.empty()) {
        rc = ::rename(file_.host_.c_str(), realHost_.c_str());
    } else {
        rc = ::renameat(folder_.fd_, tempName_.c_str(), folder_.fd_, hostName_.c_str());
    }
    if (rc != 0) {
        const int err = errno;
        Discard();
        const std::string target = folder_.name_.size() == 3 ? folder_.name_ + hostName_
                                                             : folder_.name_ + "\\" + hostName_;
        throw EInOutError("Cannot write " + Cut255(target) + ": " + std::strerror(err),
            err == ENOSPC ? 101 : (err == EACCES || err == EPERM || err == EROFS ? 5 : 101));
    }
    // Closing has to wait until now: an unnamed file that is closed before it is linked is gone.
    file_.Close();
    done_ = true;
    folder_.Remember(hostName_);
    DosNamespace::Instance().NoteFolderChanged(folder_.host_);
    if (!realHost_.empty()) {
        SetInterruptCleanupHostFile({});
        DosNamespace::Instance().NoteFolderChanged(realHost_.parent_path());
    }
}

void FolderFileWriter::Discard()
{
    if (done_)
        return;
    // Set first, so a later call or the destructor does nothing more. Closing is enough for an
    // unnamed file; a named one is also removed from the folder it was made in.
    done_ = true;
    file_.Close();
    if (!realHost_.empty()) {
        ::unlink(file_.host_.c_str());
        SetInterruptCleanupHostFile({});
        DosNamespace::Instance().NoteFolderChanged(file_.host_.parent_path());
    } else if (!tempName_.empty()) {
        ::unlinkat(folder_.fd_, tempName_.c_str(), 0);
        DosNamespace::Instance().NoteFolderChanged(folder_.host_);
    }
}
