#include "platform/dos/dos_namespace.h"

#include "platform/text/text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

constexpr char kDefaultWindowsDir[] = "C:\\WINDOWS";
constexpr char kDefaultSystemDir[] = "C:\\WINDOWS\\SYSTEM";
// Folder listings kept at most; past this the cache starts again (a program browses a few).
constexpr std::size_t kMaxCachedFolders = 512;

std::string dos_LowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

char dos_UpperLetter(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool dos_IsLetter(char c)
{
    c = dos_UpperLetter(c);
    return c >= 'A' && c <= 'Z';
}

std::string dos_Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

std::string dos_Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

fs::path dos_XdgFolder(const char* var, const char* fallbackUnderHome)
{
    const std::string v = dos_Env(var);
    if (!v.empty() && v.front() == '/')
        return fs::path(v);
    std::string home = dos_Env("HOME");
    if (home.empty())
        home = "/tmp";
    return fs::path(home) / fallbackUnderHome;
}

bool dos_SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// "C:\A\B" -> {"A","B"}; the caller has already checked the drive part.
std::vector<std::string> dos_SplitComponents(std::string_view rest)
{
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= rest.size()) {
        const auto next = rest.find('\\', i);
        const auto end = next == std::string_view::npos ? rest.size() : next;
        if (end > i)
            parts.emplace_back(rest.substr(i, end - i));
        if (next == std::string_view::npos)
            break;
        i = next + 1;
    }
    return parts;
}

std::string dos_Join(char letter, const std::vector<std::string>& parts)
{
    std::string out;
    out += letter;
    out += ":\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '\\';
        out += parts[i];
    }
    return out;
}

struct Drive {
    bool mapped = false;
    int type = DRIVE_NO_ROOT;
    std::vector<fs::path> disks; // fixed drives: exactly one
    int inserted = -1;
    std::vector<std::string> currentDir; // components below the root, host case
    std::optional<std::uint64_t> freeOverride;
    std::optional<std::uint64_t> sizeOverride;
    std::optional<std::uint64_t> writeBudget;
};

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
    std::unordered_map<std::string, std::string> byLower;

    void Add(const std::string& real)
    {
        auto [it, inserted] = byLower.try_emplace(dos_LowerAscii(real), real);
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
        const auto it = byLower.find(dos_LowerAscii(real));
        if (it == byLower.end() || it->second != real)
            return;
        if (caseTwins)
            stale = true; // another spelling may remain; only a read can tell
        else
            byLower.erase(it);
    }
};

// File systems whose every change passes through this kernel, so a watch sees changes made
// by anyone; on network and FUSE file systems it would miss other machines' changes.
bool dos_WatchableFileSystem(const fs::path& folder)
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

bool dos_MatchMask(std::string_view name, std::string_view mask)
{
    // Iterative wildcard match with backtracking on the last '*'.
    std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size()
            && (mask[m] == '?' || dos_UpperLetter(mask[m]) == dos_UpperLetter(name[n]))) {
            ++m;
            ++n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace

struct DosNamespace::Impl {
    std::array<Drive, 26> drives;
    char current = 'C';
    std::string windowsDir = kDefaultWindowsDir;
    std::string systemDir = kDefaultSystemDir;
    fs::path mapFile;

    mutable std::mutex cacheMutex;
    mutable std::unordered_map<std::string, FolderListing> folders;
    mutable int notifyFd = -1; // -2 when the host gives none
    mutable std::unordered_map<int, std::string> watched; // watch -> folder
    mutable std::uint64_t scans = 0;

    ~Impl()
    {
        if (notifyFd >= 0)
            ::close(notifyFd);
    }

    Drive& At(char letter)
    {
        return drives[static_cast<std::size_t>(dos_UpperLetter(letter) - 'A')];
    }
    const Drive* Find(char letter) const
    {
        if (!dos_IsLetter(letter))
            return nullptr;
        const Drive& d = drives[static_cast<std::size_t>(dos_UpperLetter(letter) - 'A')];
        return d.mapped ? &d : nullptr;
    }
    std::optional<fs::path> Root(char letter) const
    {
        const Drive* d = Find(letter);
        if (!d || d->inserted < 0 || d->inserted >= static_cast<int>(d->disks.size()))
            return std::nullopt;
        return d->disks[static_cast<std::size_t>(d->inserted)];
    }

    // The real name of `name` in host folder `folder`, found case-blind; none when absent.
    std::optional<std::string> LookUp(const fs::path& folder, const std::string& name) const;
    void Scan(const fs::path& folder, const struct stat& st, FolderListing& listing) const;
    // The rest hold cacheMutex.
    void Watch(const fs::path& folder, FolderListing& listing) const;
    void Unwatch(FolderListing& listing) const;
    void TakeNotifications() const;
    void ClearCache() const;

    struct Resolved {
        char letter = 0;
        fs::path host;
        std::vector<std::string> parts; // real case for those that exist
        bool exists = false; // every component found
    };
    // Resolves a full DOS path (FullPath's result).
    std::optional<Resolved> Resolve(const std::string& full) const;

    void LoadMap();
    void ParseMap(const std::string& text, const fs::path& baseDir);
    void MakeDefaultC();
    void StartInHostCwd(const DosNamespace& ns);
};

void DosNamespace::Impl::Scan(
    const fs::path& folder, const struct stat& st, FolderListing& listing) const
{
    if (listing.watch >= 0 && (listing.ino != st.st_ino || listing.dev != st.st_dev))
        Unwatch(listing); // another folder now has this name
    // Watch first, so that a change during the read arrives afterwards and is applied.
    if (listing.watch < 0)
        Watch(folder, listing);
    ++scans;
    listing.byLower.clear();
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

void DosNamespace::Impl::Watch(const fs::path& folder, FolderListing& listing) const
{
    if (notifyFd == -1) {
        notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notifyFd < 0)
            notifyFd = -2;
    }
    if (notifyFd < 0 || !dos_WatchableFileSystem(folder))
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

void DosNamespace::Impl::Unwatch(FolderListing& listing) const
{
    if (listing.watch < 0)
        return;
    inotify_rm_watch(notifyFd, listing.watch);
    watched.erase(listing.watch);
    listing.watch = -1;
}

void DosNamespace::Impl::ClearCache() const
{
    folders.clear();
    watched.clear();
    if (notifyFd >= 0)
        ::close(notifyFd);
    notifyFd = -1;
}

void DosNamespace::Impl::TakeNotifications() const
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

std::optional<std::string> DosNamespace::Impl::LookUp(
    const fs::path& folder, const std::string& name) const
{
    struct stat st { };
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    std::lock_guard lock(cacheMutex);
    TakeNotifications();
    if (folders.size() >= kMaxCachedFolders && !folders.count(folder.native()))
        ClearCache();
    FolderListing& listing = folders[folder.native()];
    bool fresh = false;
    const bool watchedHere = listing.watch >= 0;
    if (!listing.scanned || listing.stale || listing.ino != st.st_ino || listing.dev != st.st_dev
        || (!watchedHere && !dos_SameTime(listing.mtime, st.st_mtim))) {
        Scan(folder, st, listing);
        fresh = true;
    }
    const std::string key = dos_LowerAscii(name);
    auto it = listing.byLower.find(key);
    // An unwatched folder changed within one mtime tick of the read may hide a name.
    if (it == listing.byLower.end() && !fresh && listing.watch < 0 && !listing.settled) {
        Scan(folder, st, listing);
        it = listing.byLower.find(key);
    }
    if (it == listing.byLower.end())
        return std::nullopt;
    return it->second;
}

std::optional<DosNamespace::Impl::Resolved> DosNamespace::Impl::Resolve(
    const std::string& full) const
{
    if (full.size() < 3)
        return std::nullopt;
    Resolved r;
    r.letter = full[0];
    const auto root = Root(r.letter);
    if (!root)
        return std::nullopt;
    r.host = *root;
    const auto parts = dos_SplitComponents(std::string_view(full).substr(3));
    bool found = true;
    for (const auto& part : parts) {
        if (found) {
            const fs::path exact = r.host / part;
            struct stat st { };
            if (lstat(exact.c_str(), &st) == 0) {
                r.host = exact;
                r.parts.push_back(part);
                continue;
            }
            if (auto real = LookUp(r.host, part)) {
                r.host /= *real;
                r.parts.push_back(*real);
                continue;
            }
            found = false;
        }
        r.host /= part;
        r.parts.push_back(part);
    }
    r.exists = found;
    return r;
}

void DosNamespace::Impl::ParseMap(const std::string& text, const fs::path& baseDir)
{
    std::istringstream in(text);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        const std::string t = dos_Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t.front() == '[') {
            const auto close = t.find(']');
            section = dos_LowerAscii(
                dos_Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            continue;
        }
        const auto eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = dos_Trim(t.substr(0, eq));
        const std::string value = dos_Trim(t.substr(eq + 1));
        if (section == "paths") {
            if (EqualsIgnoreAsciiCase(key, "Windows") && !value.empty())
                windowsDir = value;
            else if (EqualsIgnoreAsciiCase(key, "System") && !value.empty())
                systemDir = value;
            continue;
        }
        if (section != "drives")
            continue;
        if (key.size() == 2 && key[1] == ':')
            key.pop_back();
        if (key.size() != 1 || !dos_IsLetter(key[0]) || value.empty())
            continue;
        std::string folders = value;
        int type = DRIVE_FIXED;
        const auto comma = value.rfind(',');
        if (comma != std::string::npos) {
            const std::string kind = dos_LowerAscii(dos_Trim(value.substr(comma + 1)));
            const std::pair<const char*, int> kinds[]
                = { { "fixed", DRIVE_FIXED }, { "removable", DRIVE_REMOVABLE },
                      { "cdrom", DRIVE_CDROM }, { "remote", DRIVE_REMOTE } };
            for (const auto& [name, code] : kinds) {
                if (kind == name) {
                    type = code;
                    folders = dos_Trim(value.substr(0, comma));
                }
            }
        }
        std::vector<fs::path> disks;
        std::size_t i = 0;
        while (i <= folders.size()) {
            const auto semi = type == DRIVE_REMOVABLE ? folders.find(';', i) : std::string::npos;
            const std::string one = dos_Trim(
                folders.substr(i, semi == std::string::npos ? std::string::npos : semi - i));
            if (!one.empty()) {
                fs::path p;
                if (one.rfind("~/", 0) == 0)
                    p = fs::path(dos_Env("HOME")) / one.substr(2);
                else
                    p = fs::path(one);
                if (p.is_relative())
                    p = baseDir / p;
                disks.push_back(p.lexically_normal());
            }
            if (semi == std::string::npos)
                break;
            i = semi + 1;
        }
        if (disks.empty())
            continue;
        Drive& d = At(key[0]);
        if (d.mapped)
            continue; // first entry wins, as in any INI file
        d = Drive {};
        d.mapped = true;
        d.type = type;
        d.disks = std::move(disks);
        d.inserted = 0;
    }
}

void DosNamespace::Impl::MakeDefaultC()
{
    const fs::path root = dos_XdgFolder("XDG_DATA_HOME", ".local/share") / "velmora" / "drive_c";
    std::error_code ec;
    fs::create_directories(root / "WINDOWS" / "SYSTEM", ec);
    const fs::path winIni = root / "WINDOWS" / "WIN.INI";
    if (!fs::exists(winIni, ec))
        std::ofstream(winIni, std::ios::binary).flush();
    Drive& c = At('C');
    c = Drive {};
    c.mapped = true;
    c.type = DRIVE_FIXED;
    c.disks = { root };
    c.inserted = 0;
}

void DosNamespace::Impl::LoadMap()
{
    drives = {};
    windowsDir = kDefaultWindowsDir;
    systemDir = kDefaultSystemDir;
    {
        std::lock_guard lock(cacheMutex);
        ClearCache();
    }
    const std::string env = dos_Env("VELMORA_DRIVE_MAP");
    mapFile = !env.empty() ? fs::path(env)
                           : dos_XdgFolder("XDG_CONFIG_HOME", ".config") / "velmora" / "drives.ini";
    std::ifstream in(mapFile, std::ios::binary);
    const bool haveMap = static_cast<bool>(in);
    if (haveMap) {
        std::ostringstream text;
        text << in.rdbuf();
        ParseMap(DecodeText(text.str()).utf8, fs::absolute(mapFile).parent_path());
    }
    if (!At('C').mapped)
        MakeDefaultC();
    if (!haveMap) {
        Drive& z = At('Z');
        z.mapped = true;
        z.type = DRIVE_FIXED;
        z.disks = { fs::path("/") };
        z.inserted = 0;
    }
    current = 'C';
}

void DosNamespace::Impl::StartInHostCwd(const DosNamespace& ns)
{
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec)
        return;
    const std::string dos = ns.ToDos(cwd);
    if (dos.size() < 3)
        return;
    current = dos[0];
    At(current).currentDir = dos_SplitComponents(std::string_view(dos).substr(3));
}

// --- DosNamespace ---------------------------------------------------------------------------

DosNamespace& DosNamespace::Instance()
{
    static DosNamespace instance;
    return instance;
}

DosNamespace::DosNamespace()
    : d(new Impl)
{
    Reload();
}

DosNamespace::~DosNamespace()
{
    delete d;
}

void DosNamespace::Reload()
{
    d->LoadMap();
    d->StartInHostCwd(*this);
}

fs::path DosNamespace::DriveMapFile() const
{
    return d->mapFile;
}

void DosNamespace::MapDrive(char letter, const fs::path& host, int driveType)
{
    if (!dos_IsLetter(letter))
        return;
    Drive& drive = d->At(letter);
    drive = Drive {};
    drive.mapped = true;
    drive.type = driveType;
    drive.disks = { host };
    drive.inserted = 0;
}

void DosNamespace::UnmapDrive(char letter)
{
    if (!dos_IsLetter(letter))
        return;
    d->At(letter) = Drive {};
    if (dos_UpperLetter(letter) == d->current) {
        for (char c = 'C'; c <= 'Z'; ++c) {
            if (d->Find(c)) {
                d->current = c;
                break;
            }
        }
    }
}

bool DosNamespace::IsMapped(char letter) const
{
    return d->Find(letter) != nullptr;
}

int DosNamespace::GetDriveType(int drive) const
{
    if (drive < 0 || drive >= 26)
        return DRIVE_NO_ROOT;
    const Drive* dr = d->Find(static_cast<char>('A' + drive));
    return dr ? dr->type : DRIVE_NO_ROOT;
}

std::optional<fs::path> DosNamespace::DriveRoot(char letter) const
{
    return d->Root(letter);
}

void DosNamespace::SetDiskSet(char letter, std::vector<fs::path> disks)
{
    if (!dos_IsLetter(letter))
        return;
    Drive& drive = d->At(letter);
    if (!drive.mapped) {
        drive = Drive {};
        drive.mapped = true;
        drive.type = DRIVE_REMOVABLE;
    }
    drive.disks = std::move(disks);
    drive.inserted = drive.disks.empty() ? -1 : 0;
    drive.currentDir.clear();
}

std::vector<fs::path> DosNamespace::DiskSet(char letter) const
{
    const Drive* drive = d->Find(letter);
    return drive ? drive->disks : std::vector<fs::path> {};
}

int DosNamespace::InsertedDisk(char letter) const
{
    const Drive* drive = d->Find(letter);
    return drive ? drive->inserted : -1;
}

bool DosNamespace::InsertDisk(char letter, int index)
{
    if (!d->Find(letter))
        return false;
    Drive& drive = d->At(letter);
    if (index < 0 || index >= static_cast<int>(drive.disks.size()))
        return false;
    drive.inserted = index;
    // Another disk: the old directory need not exist on it.
    drive.currentDir.clear();
    return true;
}

void DosNamespace::EjectDisk(char letter)
{
    if (!d->Find(letter))
        return;
    Drive& drive = d->At(letter);
    drive.inserted = -1;
    drive.currentDir.clear();
}

std::optional<std::uint64_t> DosNamespace::DiskFree(char letter) const
{
    const Drive* drive = d->Find(letter);
    const auto root = d->Root(letter);
    if (!drive || !root)
        return std::nullopt;
    if (drive->freeOverride)
        return drive->freeOverride;
    struct statvfs vfs { };
    if (statvfs(root->c_str(), &vfs) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

std::optional<std::uint64_t> DosNamespace::DiskSize(char letter) const
{
    const Drive* drive = d->Find(letter);
    const auto root = d->Root(letter);
    if (!drive || !root)
        return std::nullopt;
    if (drive->sizeOverride)
        return drive->sizeOverride;
    struct statvfs vfs { };
    if (statvfs(root->c_str(), &vfs) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
}

void DosNamespace::SetSpaceOverride(
    char letter, std::optional<std::uint64_t> freeBytes, std::optional<std::uint64_t> capacity)
{
    if (!d->Find(letter))
        return;
    Drive& drive = d->At(letter);
    drive.freeOverride = freeBytes;
    drive.sizeOverride = capacity;
}

void DosNamespace::FailWritesAfter(char letter, std::optional<std::uint64_t> bytes)
{
    if (!d->Find(letter))
        return;
    d->At(letter).writeBudget = bytes;
}

std::uint64_t DosNamespace::GrantWriteBytes(char letter, std::uint64_t bytes)
{
    if (!d->Find(letter))
        return bytes;
    Drive& drive = d->At(letter);
    if (!drive.writeBudget)
        return bytes;
    const std::uint64_t granted = std::min(bytes, *drive.writeBudget);
    *drive.writeBudget -= granted;
    return granted;
}

bool DosNamespace::ConsumeWriteBudget(char letter, std::uint64_t bytes)
{
    return GrantWriteBytes(letter, bytes) == bytes;
}

char DosNamespace::CurrentDrive() const
{
    return d->current;
}

bool DosNamespace::SetCurrentDrive(char letter)
{
    if (!d->Find(letter))
        return false;
    d->current = dos_UpperLetter(letter);
    return true;
}

std::string DosNamespace::CurrentDir(char letter) const
{
    letter = dos_UpperLetter(letter);
    if (!dos_IsLetter(letter))
        return {};
    const Drive* drive = d->Find(letter);
    return dos_Join(letter, drive ? drive->currentDir : std::vector<std::string> {});
}

bool DosNamespace::SetCurrentDir(const std::string& dosPath)
{
    const std::string full = FullPath(dosPath);
    if (full.empty())
        return false;
    const auto r = d->Resolve(full);
    if (!r || !r->exists)
        return false;
    struct stat st { };
    if (stat(r->host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    d->At(r->letter).currentDir = r->parts;
    if (dosPath.size() >= 2 && dosPath[1] == ':')
        d->current = r->letter;
    return true;
}

std::string DosNamespace::FullPath(const std::string& dosName) const
{
    if (dosName.empty())
        return {};
    std::string name = dosName;
    for (char& ch : name) {
        if (ch == '/')
            ch = '\\';
        if (static_cast<unsigned char>(ch) < 0x20)
            return {};
    }
    char letter = d->current;
    std::string_view rest = name;
    if (name.size() >= 2 && name[1] == ':') {
        if (!dos_IsLetter(name[0]))
            return {};
        letter = dos_UpperLetter(name[0]);
        rest.remove_prefix(2);
    }
    if (rest.find(':') != std::string_view::npos)
        return {};
    if (rest.size() >= 2 && rest[0] == '\\' && rest[1] == '\\')
        return {}; // a network name, not a drive path
    std::vector<std::string> parts;
    if (rest.empty() || rest[0] != '\\') {
        const Drive* drive = d->Find(letter);
        if (drive)
            parts = drive->currentDir;
    }
    for (auto& part : dos_SplitComponents(rest)) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    return dos_Join(letter, parts);
}

std::optional<fs::path> DosNamespace::ToHost(const std::string& dosName) const
{
    const std::string full = FullPath(dosName);
    if (full.empty())
        return std::nullopt;
    const auto r = d->Resolve(full);
    if (!r)
        return std::nullopt;
    return r->host;
}

std::string DosNamespace::ToDos(const fs::path& host) const
{
    std::error_code ec;
    fs::path p = host.is_absolute() ? host : fs::absolute(host, ec);
    p = p.lexically_normal();
    std::size_t bestLen = 0;
    char bestLetter = 0;
    std::vector<std::string> bestRest;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const auto root = d->Root(letter);
        if (!root)
            continue;
        const fs::path r = root->lexically_normal();
        std::vector<std::string> rootParts;
        for (const auto& part : r) {
            if (!part.empty() && part != "/")
                rootParts.push_back(part.string());
        }
        std::vector<std::string> hostParts;
        for (const auto& part : p) {
            if (!part.empty() && part != "/")
                hostParts.push_back(part.string());
        }
        if (hostParts.size() < rootParts.size()
            || !std::equal(rootParts.begin(), rootParts.end(), hostParts.begin()))
            continue;
        const std::size_t len = rootParts.size() + 1;
        if (len > bestLen) {
            bestLen = len;
            bestLetter = letter;
            bestRest.assign(
                hostParts.begin() + static_cast<std::ptrdiff_t>(rootParts.size()), hostParts.end());
        }
    }
    if (!bestLetter)
        return {};
    return dos_Join(bestLetter, bestRest);
}

bool DosNamespace::FileExists(const std::string& dosName) const
{
    const auto host = ToHost(dosName);
    struct stat st { };
    return host && stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DosNamespace::DirectoryExists(const std::string& dosName) const
{
    const auto host = ToHost(dosName);
    struct stat st { };
    return host && stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int DosNamespace::CreateDirectory(const std::string& dosName)
{
    const std::string full = FullPath(dosName);
    if (full.empty())
        return ERROR_PATH_NOT_FOUND;
    if (!d->Find(full[0]))
        return ERROR_INVALID_DRIVE;
    const auto r = d->Resolve(full);
    if (!r)
        return ERROR_NOT_READY;
    if (r->parts.empty() || r->exists)
        return ERROR_ACCESS_DENIED;
    const fs::path parent = r->host.parent_path();
    struct stat st { };
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    if (mkdir(r->host.c_str(), 0777) != 0) {
        const int err = errno;
        return (err == ENOENT || err == ENOTDIR) ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    }
    NoteFolderChanged(parent);
    return ERROR_SUCCESS;
}

std::vector<DosDirEntry> DosNamespace::ListDirectory(
    const std::string& dosDir, const std::string& mask) const
{
    std::vector<DosDirEntry> entries;
    const auto host = ToHost(dosDir);
    if (!host)
        return entries;
    std::vector<std::string> keys; // upper-cased names, made once for the sort
    DIR* dir = opendir(host->c_str());
    if (!dir)
        return entries;
    const int dfd = dirfd(dir);
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || !MatchesDosMask(name, mask))
            continue;
        struct stat st { };
        if (fstatat(dfd, e->d_name, &st, 0) != 0)
            continue; // a dangling link or a name gone meanwhile
        DosDirEntry entry;
        entry.name = name;
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.size = entry.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
        entry.dosDateTime = ToDosDateTime(st.st_mtim.tv_sec);
        keys.push_back(UpperAscii(name));
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    std::vector<std::uint32_t> order(entries.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : entries[a].name < entries[b].name;
    });
    std::vector<DosDirEntry> sorted;
    sorted.reserve(entries.size());
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(entries[i]));
    return sorted;
}

std::optional<std::uint32_t> DosNamespace::GetFileDateTime(const std::string& dosName) const
{
    const auto host = ToHost(dosName);
    struct stat st { };
    if (!host || stat(host->c_str(), &st) != 0)
        return std::nullopt;
    return ToDosDateTime(st.st_mtim.tv_sec);
}

bool DosNamespace::SetFileDateTime(const std::string& dosName, std::uint32_t dosDateTime)
{
    const auto host = ToHost(dosName);
    if (!host)
        return false;
    timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(FromDosDateTime(dosDateTime));
    return utimensat(AT_FDCWD, host->c_str(), times, 0) == 0;
}

std::optional<std::uint64_t> DosNamespace::FileSize(const std::string& dosName) const
{
    const auto host = ToHost(dosName);
    struct stat st { };
    if (!host || stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool DosNamespace::DeleteFile(const std::string& dosName)
{
    const auto host = ToHost(dosName);
    struct stat st { };
    if (!host || lstat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (unlink(host->c_str()) != 0)
        return false;
    NoteFolderChanged(host->parent_path());
    return true;
}

bool DosNamespace::RenameFile(const std::string& fromDos, const std::string& toDos)
{
    const std::string fromFull = FullPath(fromDos);
    const std::string toFull = FullPath(toDos);
    if (fromFull.empty() || toFull.empty() || fromFull[0] != toFull[0])
        return false;
    const auto from = d->Resolve(fromFull);
    auto to = d->Resolve(toFull);
    if (!from || !to || !from->exists || from->parts.empty() || to->parts.empty())
        return false;
    if (to->host == from->host) {
        // Same file by a case-blind name: a change of letter case, so use the name as typed.
        const auto typed = dos_SplitComponents(std::string_view(toFull).substr(3));
        to->host = from->host.parent_path() / typed.back();
    }
    if (rename(from->host.c_str(), to->host.c_str()) != 0)
        return false;
    NoteFolderChanged(from->host.parent_path());
    NoteFolderChanged(to->host.parent_path());
    return true;
}

void DosNamespace::ForgetFolder(const fs::path& hostFolder) const
{
    std::lock_guard lock(d->cacheMutex);
    const auto it = d->folders.find(hostFolder.native());
    if (it == d->folders.end())
        return;
    d->Unwatch(it->second);
    d->folders.erase(it);
}

void DosNamespace::NoteFolderChanged(const fs::path& hostFolder) const
{
    std::lock_guard lock(d->cacheMutex);
    const auto it = d->folders.find(hostFolder.native());
    if (it != d->folders.end() && it->second.watch < 0)
        d->folders.erase(it);
}

std::uint64_t DosNamespace::FolderScans() const
{
    std::lock_guard lock(d->cacheMutex);
    return d->scans;
}

// --- Free functions -------------------------------------------------------------------------

std::uint32_t ToDosDateTime(std::int64_t unixSeconds)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    std::tm tm {};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80)
        return (1u << 5 | 1u) << 16; // 1980-01-01 00:00:00, the first DOS date
    if (tm.tm_year > 80 + 127)
        return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
    const std::uint32_t date
        = static_cast<std::uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    const std::uint32_t time
        = static_cast<std::uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return date << 16 | time;
}

std::int64_t FromDosDateTime(std::uint32_t dosDateTime)
{
    const std::uint32_t date = dosDateTime >> 16;
    const std::uint32_t time = dosDateTime & 0xFFFF;
    std::tm tm {};
    tm.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>(date & 0x1F);
    tm.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>(time & 0x1F) * 2;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&tm));
}

std::vector<fs::path> FindNumberedDisks(const fs::path& firstDisk)
{
    fs::path disk = firstDisk.lexically_normal();
    if (!disk.has_filename())
        disk = disk.parent_path();
    const std::string name = disk.filename().string();
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    if (digits == name.size() || name.size() - digits > 6)
        return { firstDisk };
    const std::string stem = name.substr(0, digits);
    const fs::path parent = disk.parent_path();
    // Sibling names by lower case, so that disk2 is found beside DISK1.
    std::unordered_map<std::string, std::string> siblings;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(parent, ec)) {
        if (e.is_directory(ec))
            siblings.emplace(
                dos_LowerAscii(e.path().filename().string()), e.path().filename().string());
    }
    std::vector<fs::path> disks { disk };
    for (int n = std::stoi(name.substr(digits)) + 1; n < 1000; ++n) {
        const auto it = siblings.find(dos_LowerAscii(stem + std::to_string(n)));
        if (it == siblings.end())
            break;
        disks.push_back(parent / it->second);
    }
    return disks;
}

bool MatchesDosMask(const std::string& name, const std::string& mask)
{
    if (mask.empty() || mask == "*.*" || mask == "*")
        return true;
    if (dos_MatchMask(name, mask))
        return true;
    // "NAME.*" also takes a name without an extension, and "*." means "no extension".
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0
        && name.find('.') == std::string::npos)
        return dos_MatchMask(name, mask.substr(0, mask.size() - 2));
    if (mask.size() >= 1 && mask.back() == '.' && name.find('.') == std::string::npos)
        return dos_MatchMask(name, mask.substr(0, mask.size() - 1));
    return false;
}

int GetDriveType(int drive)
{
    return DosNamespace::Instance().GetDriveType(drive);
}

std::string DosNamespace::WindowsDir() const
{
    const std::string full = FullPath(d->windowsDir);
    return full.empty() ? std::string(kDefaultWindowsDir) : full;
}

std::string DosNamespace::SystemDir() const
{
    const std::string full = FullPath(d->systemDir);
    return full.empty() ? std::string(kDefaultSystemDir) : full;
}

std::string GetWindowsDirectory()
{
    return DosNamespace::Instance().WindowsDir();
}

std::string GetSystemDirectory()
{
    return DosNamespace::Instance().SystemDir();
}
