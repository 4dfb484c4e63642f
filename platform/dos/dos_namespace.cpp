/*
 * Maps DOS drive letters to host folders or disk images and answers questions about files by DOS
 * name. A name is first completed from the current drive and directory, then Resolve walks it
 * component by component, matching letter case, to a host path or an entry of an image. The drive
 * table, the listing cache and the remembered folders are shared state in one Impl, so a change to
 * a drive or to the names in a folder must also drop what was remembered of it. Image drives are
 * for reading only, and requests to change them are refused.
 */
#include "platform/dos/dos_namespace.h"

#include "platform/dos/dos_log.h"
#include "platform/dos/drive_hooks.h"
#include "platform/dos/folder_cache.h"
#include "platform/text/text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// The state of one letter. `inserted` is an index into `disks`, or -1 for an empty drive. The
// mutable fields are a cache that Probe fills from const look-ups; clearing `probed` makes the
// next look examine the disk afresh.
struct Drive {
    bool mapped = false;
    int type = DRIVE_NO_ROOT;
    std::vector<fs::path> disks; // fixed drives: exactly one
    int inserted = -1;
    std::vector<std::string> currentDir; // components below the root, host case
    // The inserted disk when it is an image, opened on first use and dropped with the disk.
    mutable bool probed = false;
    mutable bool isImage = false; // the inserted disk is a file, or a path below one
    mutable std::optional<ImageDisk> image;
    mutable std::string imageFault; // why the inserted image cannot be read
    bool hostRoot = false; // added by the default map for browsing
};

// A name inside an image: the entry it names (none for the disk's root), found case-blind,
// its long name first, then its 8.3 alias.
struct ImageHit {
    // Shared ownership keeps the image alive while a hit is held, even if the drive's disk is
    // changed.
    std::shared_ptr<DiskImage> image;
    std::uint64_t folderId = 0; // the folder the name is in; the root for the root
    // When only part of a path is found, this stays at the last component that was, so
    // Resolved::exists must be checked before it is taken for the named file.
    std::optional<ImageEntry> entry;
};

// EROFS is what a write-protected disk answers on this platform; callers that look at errno
// then see the reason every other read-only disk gives.
template <typename T> T ns_WriteProtected(T result)
{
    errno = EROFS;
    return result;
}

std::uint32_t ns_ImageTime(const ImageEntry& e)
{
    return ToDosDateTime(e.mtime);
}

// The nearest folder that exists at or above `host`, so that a folder about to be made is
// measured on the file system it will be made on.
fs::path ns_ExistingFolder(fs::path host)
{
    // Each turn drops the last component, so the loop ends at the root at the latest. If /home/u
    // exists and NEW does not, /home/u/NEW/SUB is measured at /home/u.
    for (;;) {
        struct stat st { };
        if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return host;
        if (!host.has_relative_path())
            return host;
        host = host.parent_path();
    }
}

enum class SpaceFigure { Free, Capacity };

// Installed hooks are asked first, the host's file system only when they give no figure. Free
// space counts f_bavail, the blocks open to ordinary users: 1000 of them at a fragment size of
// 4096 give 4096000 bytes.
std::optional<std::uint64_t> ns_Space(char letter, const fs::path& folder, SpaceFigure figure)
{
    if (DriveHooks* hooks = InstalledDriveHooks()) {
        const auto hooked = figure == SpaceFigure::Free ? hooks->FreeBytes(letter, folder)
                                                        : hooks->Capacity(letter, folder);
        if (hooked)
            return hooked;
    }
    struct statvfs vfs { };
    if (statvfs(folder.c_str(), &vfs) != 0) {
        qCDebug(lcDos) << "no space figures for" << folder.c_str() << std::strerror(errno);
        return std::nullopt;
    }
    const auto blocks = figure == SpaceFigure::Free ? vfs.f_bavail : vfs.f_blocks;
    return static_cast<std::uint64_t>(blocks) * vfs.f_frsize;
}

} // namespace

struct DosNamespace::Impl {
    std::array<Drive, 26> drives;
    char current = 'C';
    std::string windowsDir = kDefaultWindowsDir;
    std::string systemDir = kDefaultSystemDir;
    fs::path mapFile;
    mutable FolderCache folders;

    // The folders resolved while a ResolvedFolders lives, by the case key of their full DOS
    // path.
    struct KnownFolder {
        fs::path host;
        std::vector<std::string> parts;
        std::optional<fs::path> real; // its links followed, found on first use
    };
    // Resolved::folder points into this map. Adding entries leaves such a pointer good, but
    // erasing its entry does not, so it must not be kept across a change of drives or folders.
    mutable std::unordered_map<std::string, KnownFolder> known;
    // The number of living ResolvedFolders; Resolve adds to `known` only while it is above zero.
    int remembering = 0;
    mutable std::uint64_t folderResolutions = 0;
    // Drops what is known of the folders below `hostFolder` (a name in it changed).
    void ForgetKnownBelow(const fs::path& hostFolder) const;

    // Makes no range check: the letter must be known to be a drive letter, or the index falls
    // outside the 26 drives. Unlike Find it also gives unmapped drives, so that they can be filled
    // in.
    Drive& At(char letter)
    {
        return drives[static_cast<std::size_t>(DosUpperLetter(letter) - 'A')];
    }
    const Drive* Find(char letter) const
    {
        if (!IsDriveLetter(letter))
            return nullptr;
        const Drive& d = drives[static_cast<std::size_t>(DosUpperLetter(letter) - 'A')];
        return d.mapped ? &d : nullptr;
    }
    // None for an unmapped letter, an empty drive or an index past the disks. Probe indexes
    // `disks` without a check of its own, so its callers ask here first.
    std::optional<fs::path> Root(char letter) const
    {
        const Drive* d = Find(letter);
        if (!d || d->inserted < 0 || d->inserted >= static_cast<int>(d->disks.size()))
            return std::nullopt;
        return d->disks[static_cast<std::size_t>(d->inserted)];
    }
    // The image in a drive, or nullptr when its disk is a folder, it has none, or its image
    // cannot be read (ImageFault says why).
    const ImageDisk* Image(char letter) const;
    // Also true for an image that cannot be read, so callers report a faulty disk and do not go on
    // to treat the image as a host folder.
    bool IsImage(char letter) const
    {
        const Drive* d = Find(letter);
        if (!d || !Root(letter))
            return false;
        Probe(*d);
        return d->isImage;
    }
    // What the inserted disk is, looked at once per insertion.
    void Probe(const Drive& d) const;

    std::string Full(const std::string& dosName) const
    {
        // The callback supplies the current directory of whichever letter is asked about; an
        // unmapped drive counts as being in its root.
        return DosFullPath(dosName, current, [this](char letter) {
            const Drive* drive = Find(letter);
            return drive ? drive->currentDir : std::vector<std::string> {};
        });
    }

    struct Resolved {
        char letter = 0;
        fs::path host;
        std::vector<std::string> parts; // real case for those that exist
        bool exists = false; // every component found
        std::optional<ImageHit> inImage; // on an image drive
        // What lstat said of the last component when the name as typed was there.
        std::optional<struct stat> last;
        KnownFolder* folder = nullptr; // the remembered folder the name is in
    };
    // Resolves a full DOS path (FullPath's result).
    std::optional<Resolved> Resolve(const std::string& full) const;
    // A space figure of the file system that holds a DOS path.
    std::optional<std::uint64_t> PathSpace(const std::string& dosPath, SpaceFigure figure) const;

    void LoadMap();
    void StartInHostCwd(const DosNamespace& ns);
};

// Walks the path down from the drive's root. The first component not found ends the look-ups, but
// it and the rest are still appended as typed, so a file about to be created gets a host path with
// `exists` false. No result means a path too short to have a root, a drive without a disk, or an
// unreadable image.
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
    // Skips the drive letter, colon and backslash: C:\DOS\A.TXT leaves DOS and A.TXT.
    const auto parts = SplitDosComponents(std::string_view(full).substr(3));
    if (IsImage(r.letter)) {
        const ImageDisk* disk = Image(r.letter);
        if (!disk)
            return std::nullopt; // an image that cannot be read is a disk that is not ready
        ImageHit hit { disk->image, disk->rootId, std::nullopt };
        bool found = true;
        for (const auto& part : parts) {
            // No entry yet means that the walk is still at the disk's root. A file in mid-path
            // ends the search, as it holds no names.
            if (found && (!hit.entry || hit.entry->isDirectory)) {
                const std::uint64_t folder = hit.entry ? hit.entry->id : disk->rootId;
                try {
                    const auto& entries = disk->image->List(folder);
                    // The whole folder is searched for the exact name first, so an entry spelled
                    // as typed wins over an earlier one that matches only by case or by its short
                    // name.
                    auto it = std::find_if(entries.begin(), entries.end(),
                        [&](const ImageEntry& e) { return e.name == part; });
                    const std::string key = DosCaseKey(part);
                    if (it == entries.end())
                        it = std::find_if(entries.begin(), entries.end(), [&](const ImageEntry& e) {
                            return DosCaseKey(e.name) == key
                                || (!e.shortName.empty() && DosCaseKey(e.shortName) == key);
                        });
                    if (it != entries.end()) {
                        hit.folderId = folder;
                        hit.entry = *it;
                        r.host /= it->name;
                        r.parts.push_back(it->name);
                        continue;
                    }
                } catch (const ImageError& e) {
                    // A folder of the image that cannot be read is treated as one that lacks the
                    // name.
                    qCDebug(lcDos) << e.what();
                }
            }
            found = false;
            r.host /= part;
            r.parts.push_back(part);
        }
        r.exists = found;
        r.inImage = std::move(hit);
        return r;
    }
    bool found = true;
    std::size_t first = 0;
    std::string folderKey;
    const Drive* drive = Find(r.letter);
    // Only paths with a folder part on a fixed drive are remembered. For C:\A\B\F.TXT the key is
    // made from C:\A\B; when it is known, host and parts start from there and the loop below
    // handles index 2 alone.
    const bool remember = remembering > 0 && parts.size() > 1 && drive->type == DRIVE_FIXED;
    if (remember) {
        folderKey = DosCaseKey(JoinDosPath(r.letter, { parts.begin(), parts.end() - 1 }));
        if (const auto it = known.find(folderKey); it != known.end()) {
            r.host = it->second.host;
            r.parts = it->second.parts;
            r.folder = &it->second;
            first = parts.size() - 1;
        }
    }
    // Counts the walks through folders that no remembered folder could spare.
    if (first == 0 && parts.size() > 1 && drive->type == DRIVE_FIXED)
        ++folderResolutions;
    for (std::size_t i = first; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // At the last component, with all before it found, host and parts describe the folder
        // itself, so they are stored before the name is added to them.
        if (remember && first == 0 && found && i + 1 == parts.size())
            r.folder = &known.insert_or_assign(folderKey, KnownFolder { r.host, r.parts, {} })
                            .first->second;
        // In a remembered folder that is watched, its listing says at once whether the name
        // is there: a new file's name costs no look at the host.
        if (found && r.folder && i + 1 == parts.size()) {
            // A different spelling is taken straight from the watched listing. If the name is
            // there as typed, the walk still goes on to lstat, which fills r.last for the callers.
            const FolderCache::Watched watched = folders.FromWatch(r.host, part);
            if (watched.known && !watched.real) {
                found = false;
            } else if (watched.known && *watched.real != part) {
                r.host /= *watched.real;
                r.parts.push_back(*watched.real);
                continue;
            }
        }
        if (found) {
            // The name as typed wins over any other spelling of it.
            const fs::path exact = r.host / part;
            struct stat st { };
            // lstat and not stat, so that a link to nowhere counts as a name that exists and
            // callers can tell from r.last that it is a link.
            if (lstat(exact.c_str(), &st) == 0) {
                r.host = exact;
                r.parts.push_back(part);
                if (i + 1 == parts.size())
                    r.last = st;
                continue;
            }
            if (auto real = folders.LookUp(r.host, part)) {
                qCDebug(lcDos) << part.c_str() << "found as" << real->c_str() << "in"
                               << r.host.c_str();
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

// Drops the folders strictly below `hostFolder`. For /c/DOS, /c/DOS/SUB goes; /c/DOS stays, since
// a new name in it does not move the folder itself, and /c/DOSX stays because no slash follows the
// prefix. A folder reached through links is also judged by its real path.
void DosNamespace::Impl::ForgetKnownBelow(const fs::path& hostFolder) const
{
    const std::string& folder = hostFolder.native();
    const auto below = [&](const fs::path& p) {
        return p.native().size() > folder.size() + 1 && p.native().starts_with(folder)
            && p.native()[folder.size()] == '/';
    };
    std::erase_if(known, [&](const auto& entry) {
        const KnownFolder& k = entry.second;
        return below(k.host) || (k.real && below(*k.real));
    });
}

void DosNamespace::Impl::Probe(const Drive& d) const
{
    if (d.probed)
        return;
    // Set before the attempt, so an unreadable image is tried once and its fault is kept until the
    // flag is cleared.
    d.probed = true;
    d.image.reset();
    d.imageFault.clear();
    const fs::path& root = d.disks[static_cast<std::size_t>(d.inserted)];
    d.isImage = !ImageFileOf(root).empty();
    if (!d.isImage)
        return;
    try {
        d.image = OpenImageDisk(root);
    } catch (const ImageError& e) {
        d.imageFault = e.what();
        qCDebug(lcDos) << "disk" << root.c_str() << "cannot be read:" << e.what();
    }
}

// The pointer refers into the drive table and goes stale when the drive is mapped anew or its next
// disk is probed.
const ImageDisk* DosNamespace::Impl::Image(char letter) const
{
    const Drive* d = Find(letter);
    if (!d || !Root(letter))
        return nullptr;
    Probe(*d);
    return d->image ? &*d->image : nullptr;
}

std::optional<std::uint64_t> DosNamespace::Impl::PathSpace(
    const std::string& dosPath, SpaceFigure figure) const
{
    const std::string full = Full(dosPath);
    const auto r = full.empty() ? std::nullopt : Resolve(full);
    if (!r)
        return std::nullopt;
    // An image has one figure for the whole disk, so the path need not exist in it. On the host, a
    // path not yet made is measured at the nearest folder above it.
    if (r->inImage)
        return figure == SpaceFigure::Free ? r->inImage->image->FreeBytes()
                                           : r->inImage->image->Capacity();
    return ns_Space(r->letter, ns_ExistingFolder(r->host), figure);
}

void DosNamespace::Impl::LoadMap()
{
    // Drives mapped and disks inserted since the last load are lost, and both caches go with them,
    // as they may hold paths under the old roots.
    drives = {};
    folders.Clear();
    known.clear();
    mapFile = DriveMapPath();
    const DriveMap map = LoadDriveMap(mapFile);
    windowsDir = map.windowsDir;
    systemDir = map.systemDir;
    for (const MappedDrive& mapped : map.drives) {
        Drive& d = At(mapped.letter);
        d.mapped = true;
        d.type = mapped.type;
        d.disks = mapped.disks;
        d.inserted = 0;
        d.hostRoot = mapped.hostRoot;
    }
    // Set whether or not the map has a drive C; StartInHostCwd, which Reload runs next, may choose
    // another.
    current = 'C';
}

// Makes the process's working folder the current DOS directory if some drive reaches it, and
// otherwise leaves things as LoadMap set them. `ns` is passed in because the first call comes from
// the constructor, when Instance() cannot be used yet.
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
    At(current).currentDir = SplitDosComponents(std::string_view(dos).substr(3));
}

// --- DosNamespace ---------------------------------------------------------------------------

DosNamespace& DosNamespace::Instance()
{
    static DosNamespace instance;
    return instance;
}

DosNamespace::DosNamespace()
    : d(std::make_unique<Impl>())
{
    Reload();
}

// Defined here because destroying the unique_ptr needs Impl to be a complete type.
DosNamespace::~DosNamespace() = default;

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
    if (!IsDriveLetter(letter))
        return;
    // Remembered folders may lie under the letter's old root. The map is dropped whole, which
    // costs only new look-ups.
    d->known.clear();
    Drive& drive = d->At(letter);
    // Starts from a blank drive, so the former disks, current directory and probed image do not
    // carry over.
    drive = Drive {};
    drive.mapped = true;
    drive.type = driveType;
    drive.disks = { host };
    drive.inserted = 0;
}

void DosNamespace::UnmapDrive(char letter)
{
    if (!IsDriveLetter(letter))
        return;
    d->known.clear();
    d->At(letter) = Drive {};
    // When the current drive goes, the first mapped letter from C on takes its place; if there is
    // none, the letter stays.
    if (DosUpperLetter(letter) == d->current) {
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

bool DosNamespace::IsDefaultHostRoot(char letter) const
{
    const Drive* drive = d->Find(letter);
    return drive && drive->hostRoot;
}

int DosNamespace::GetDriveType(int drive) const
{
    // Drives are counted from 0 for A, so 2 asks about C.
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
    if (!IsDriveLetter(letter))
        return;
    d->known.clear();
    Drive& drive = d->At(letter);
    // An unmapped letter becomes a removable drive, while a mapped one keeps its type.
    if (!drive.mapped) {
        drive = Drive {};
        drive.mapped = true;
        drive.type = DRIVE_REMOVABLE;
    }
    drive.disks = std::move(disks);
    // The first disk of the set goes in at once; an empty set leaves the drive empty.
    drive.inserted = drive.disks.empty() ? -1 : 0;
    drive.currentDir.clear();
    drive.probed = false;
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
    // With three disks, 0 to 2 are accepted. Another index changes nothing, so the disk already
    // inserted stays.
    if (index < 0 || index >= static_cast<int>(drive.disks.size()))
        return false;
    drive.inserted = index;
    d->known.clear();
    // Another disk: the old directory need not exist on it.
    drive.currentDir.clear();
    drive.probed = false;
    return true;
}

void DosNamespace::EjectDisk(char letter)
{
    if (!d->Find(letter))
        return;
    d->known.clear();
    Drive& drive = d->At(letter);
    // The letter stays mapped and keeps its disk set, so InsertDisk can put one back, but Root
    // gives none until then and paths on the drive do not resolve.
    drive.inserted = -1;
    drive.currentDir.clear();
    drive.probed = false;
}

std::optional<std::uint64_t> DosNamespace::DiskFree(char letter) const
{
    const auto root = d->Root(letter);
    if (!root)
        return std::nullopt;
    // An image is measured by its own figures, as the host would report the file system that holds
    // the image file.
    if (d->IsImage(letter)) {
        const ImageDisk* disk = d->Image(letter);
        return disk ? std::optional(disk->image->FreeBytes()) : std::nullopt;
    }
    return ns_Space(DosUpperLetter(letter), *root, SpaceFigure::Free);
}

std::optional<std::uint64_t> DosNamespace::DiskSize(char letter) const
{
    const auto root = d->Root(letter);
    if (!root)
        return std::nullopt;
    if (d->IsImage(letter)) {
        const ImageDisk* disk = d->Image(letter);
        return disk ? std::optional(disk->image->Capacity()) : std::nullopt;
    }
    return ns_Space(DosUpperLetter(letter), *root, SpaceFigure::Capacity);
}

bool DosNamespace::IsImageDrive(char letter) const
{
    return d->IsImage(letter);
}

std::string DosNamespace::ImageFault(char letter) const
{
    // The call to Image also probes the disk, so imageFault is filled in before it is read below.
    // An empty answer means no image, or one that can be read.
    if (!d->IsImage(letter) || d->Image(letter))
        return {};
    const Drive* drive = d->Find(letter);
    return drive ? drive->imageFault : std::string();
}

std::string DosNamespace::VolumeLabel(char letter) const
{
    const ImageDisk* disk = d->IsImage(letter) ? d->Image(letter) : nullptr;
    // A disk that is a folder inside an image (one of a set) is labelled by its folder.
    if (!disk)
        return {};
    if (disk->rootId != disk->image->RootId())
        return UpperAscii(disk->path.filename().string());
    return disk->image->Label();
}

std::unique_ptr<ImageFile> DosNamespace::OpenImageFile(
    const std::string& dosName, DosDirEntry* info, std::string* error) const
{
    const std::string full = FullPath(dosName);
    const auto r = full.empty() ? std::nullopt : d->Resolve(full);
    // Each failure here returns null with errno set: ENOENT for a name that is no file of an
    // image, EIO when the image cannot be read. errno is set after the string copy, which might
    // change it.
    const auto fail = [&](const std::string& why, int err) {
        if (error)
            *error = why;
        errno = err;
        return std::unique_ptr<ImageFile>();
    };
    if (!r || !r->inImage)
        return fail(full.empty() ? dosName : full, ENOENT);
    const ImageHit& hit = *r->inImage;
    if (!r->exists || !hit.entry || hit.entry->isDirectory)
        return fail(full, ENOENT);
    try {
        auto file = hit.image->Open(*hit.entry);
        if (info) {
            info->name = hit.entry->name;
            info->isDirectory = false;
            info->size = hit.entry->size;
            info->dosDateTime = ns_ImageTime(*hit.entry);
        }
        return file;
    } catch (const ImageError& e) {
        qCDebug(lcDos) << e.what();
        return fail(e.what(), EIO);
    }
}

// Gives the time as the image holds it, not packed into a DOS date as GetFileDateTime does.
// Folders have one too, but the disk's root, which has no entry, does not.
std::optional<std::int64_t> DosNamespace::ImageFileTime(const std::string& dosName) const
{
    const std::string full = FullPath(dosName);
    const auto r = full.empty() ? std::nullopt : d->Resolve(full);
    if (!r || !r->inImage || !r->exists || !r->inImage->entry)
        return std::nullopt;
    return r->inImage->entry->mtime;
}

std::optional<std::uint64_t> DosNamespace::DiskFree(const std::string& dosPath) const
{
    return d->PathSpace(dosPath, SpaceFigure::Free);
}

std::optional<std::uint64_t> DosNamespace::DiskSize(const std::string& dosPath) const
{
    return d->PathSpace(dosPath, SpaceFigure::Capacity);
}

char DosNamespace::CurrentDrive() const
{
    return d->current;
}

bool DosNamespace::SetCurrentDrive(char letter)
{
    if (!d->Find(letter))
        return false;
    d->current = DosUpperLetter(letter);
    return true;
}

std::string DosNamespace::CurrentDir(char letter) const
{
    letter = DosUpperLetter(letter);
    if (!IsDriveLetter(letter))
        return {};
    const Drive* drive = d->Find(letter);
    return JoinDosPath(letter, drive ? drive->currentDir : std::vector<std::string> {});
}

// The folder must exist; its path is stored for its drive in the real letter case. The current
// drive changes only when the path names one: D:\GAMES also moves to D, while GAMES alone stays on
// the current drive.
bool DosNamespace::SetCurrentDir(const std::string& dosPath)
{
    const std::string full = FullPath(dosPath);
    if (full.empty())
        return false;
    const auto r = d->Resolve(full);
    if (!r || !r->exists)
        return false;
    struct stat st { };
    if (r->inImage) {
        if (r->inImage->entry && !r->inImage->entry->isDirectory)
            return false;
    } else if (stat(r->host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    d->At(r->letter).currentDir = r->parts;
    if (dosPath.size() >= 2 && dosPath[1] == ':')
        d->current = r->letter;
    return true;
}

std::string DosNamespace::FullPath(const std::string& dosName) const
{
    return d->Full(dosName);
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

// Joins the typed components to the drive's root without looking any of them up, so the letter
// case stays as typed and the path need not exist.
std::optional<fs::path> DosNamespace::TypedHost(const std::string& fullDos) const
{
    if (fullDos.size() < 3 || d->IsImage(fullDos[0]))
        return std::nullopt;
    auto host = d->Root(fullDos[0]);
    if (!host)
        return std::nullopt;
    for (const std::string& part : SplitDosComponents(std::string_view(fullDos).substr(3)))
        *host /= part;
    return host;
}

// Tells where a name lies, whether it is a link, and where its folder really is. `real` follows
// the links of the folder but not of the name itself: with C on /c and /c/DATA leading to /mnt/d,
// C:\DATA\F.TXT gives /mnt/d/F.TXT.
std::optional<DosHostName> DosNamespace::HostName(const std::string& dosName) const
{
    const std::string full = FullPath(dosName);
    if (full.empty() || d->IsImage(full[0]))
        return std::nullopt;
    const auto r = d->Resolve(full);
    if (!r)
        return std::nullopt;
    DosHostName name;
    name.host = r->host;
    name.exists = r->exists;
    if (r->exists && !r->parts.empty()) {
        struct stat st { };
        // r->last is set only when lstat found the name as typed; a name found in another spelling
        // has to be looked at here.
        if (r->last)
            name.isLink = S_ISLNK(r->last->st_mode);
        else if (lstat(r->host.c_str(), &st) == 0)
            name.isLink = S_ISLNK(st.st_mode);
    }
    if (!r->host.has_parent_path() || r->parts.empty()) {
        name.real = r->host;
        return name;
    }
    // The folder a write really lands in, found once for a remembered folder.
    std::error_code ec;
    const auto realFolder = [&] {
        // weakly_canonical accepts a folder that does not exist yet; on an error the folder is
        // used with its links unfollowed.
        const fs::path real = fs::weakly_canonical(r->host.parent_path(), ec);
        return ec ? r->host.parent_path() : real;
    };
    // Following the links takes a look at each component, so the result is kept with the
    // remembered folder for the next file in it.
    if (r->folder) {
        if (!r->folder->real)
            r->folder->real = realFolder();
        name.real = *r->folder->real / r->host.filename();
    } else {
        name.real = realFolder() / r->host.filename();
    }
    return name;
}

// Picks the drive whose root matches the most leading components, with letter case compared
// exactly. With C on /home/u/dos and Z on /, the path /home/u/dos/GAMES scores 4 on C and 1 on Z
// and becomes C:\GAMES. On a tie the earlier letter wins, and no match gives an empty string.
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
            // Leaves out the root slash and the empty part that a trailing slash produces, as
            // neither is a component.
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
        // The added 1 lets a root of /, which has no components, beat the initial 0.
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
    return JoinDosPath(bestLetter, bestRest);
}

bool DosNamespace::FileExists(const std::string& dosName) const
{
    const std::string full = FullPath(dosName);
    if (!full.empty() && d->IsImage(full[0])) {
        const auto r = d->Resolve(full);
        // On an image drive Resolve fills inImage whenever it gives a result, so it is read
        // without a test of its own.
        return r && r->exists && r->inImage->entry && !r->inImage->entry->isDirectory;
    }
    const auto r = full.empty() ? std::nullopt : d->Resolve(full);
    // The lstat already made by Resolve settles it for anything but a link. A link, or a name
    // found in another spelling, goes to stat below, which looks at the target.
    if (r && r->last && !S_ISLNK(r->last->st_mode))
        return S_ISREG(r->last->st_mode);
    struct stat st { };
    return r && stat(r->host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DosNamespace::DirectoryExists(const std::string& dosName) const
{
    const std::string full = FullPath(dosName);
    if (!full.empty() && d->IsImage(full[0])) {
        const auto r = d->Resolve(full);
        // The disk's root has no entry but is a folder all the same.
        return r && r->exists && (!r->inImage->entry || r->inImage->entry->isDirectory);
    }
    const auto r = full.empty() ? std::nullopt : d->Resolve(full);
    if (r && r->last && !S_ISLNK(r->last->st_mode))
        return S_ISDIR(r->last->st_mode);
    struct stat st { };
    return r && stat(r->host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int DosNamespace::CreateDirectory(const std::string& dosName)
{
    const std::string full = FullPath(dosName);
    if (full.empty())
        return ERROR_PATH_NOT_FOUND;
    if (!d->Find(full[0]))
        return ERROR_INVALID_DRIVE;
    const auto r = d->Resolve(full);
    // The letter is mapped at this point, so no result means an empty drive or an unreadable
    // image.
    if (!r)
        return ERROR_NOT_READY;
    if (r->parts.empty() || r->exists)
        return ERROR_ACCESS_DENIED;
    if (r->inImage)
        return ns_WriteProtected(ERROR_ACCESS_DENIED);
    const fs::path parent = r->host.parent_path();
    struct stat st { };
    // Only one level is made, so the parent must be there already; stat lets it be a link to a
    // folder.
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    if (mkdir(r->host.c_str(), 0777) != 0) {
        const int err = errno;
        return (err == ENOENT || err == ENOTDIR) ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    }
    // Without this a listing read earlier could go on saying that the name is absent.
    NoteFolderChanged(parent);
    return ERROR_SUCCESS;
}

// Gathers the matching entries with one key each, from the image or the host, then sorts them
// through a list of indexes. A folder that is missing or cannot be read gives an empty list, just
// as an empty one does.
std::vector<DosDirEntry> DosNamespace::ListDirectory(
    const std::string& dosDir, const std::string& mask) const
{
    std::vector<DosDirEntry> entries;
    std::vector<std::string> keys; // case-blind keys, made once for the sort
    const std::string full = FullPath(dosDir);
    const auto r = full.empty() ? std::nullopt : d->Resolve(full);
    if (!r)
        return entries;
    const auto host = std::optional(r->host);
    if (r->inImage) {
        const ImageHit& hit = *r->inImage;
        if (!r->exists || (hit.entry && !hit.entry->isDirectory))
            return entries;
        try {
            // Without an entry the folder is the disk's root, whose id the hit carries in
            // folderId.
            for (const ImageEntry& e : hit.image->List(hit.entry ? hit.entry->id : hit.folderId)) {
                if (!MatchesDosMask(e.name, mask))
                    continue;
                entries.push_back(
                    DosDirEntry { e.name, e.isDirectory, e.size, ns_ImageTime(e), e.mtime });
                keys.push_back(DosCaseKey(e.name));
            }
        } catch (const ImageError& e) {
            qCDebug(lcDos) << e.what();
        }
    }
    DIR* dir = r->inImage ? nullptr : opendir(host->c_str());
    const int dfd = dir ? dirfd(dir) : -1;
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || !MatchesDosMask(name, mask))
            continue;
        struct stat st { };
        // The flag 0 follows links, so a link to a folder is listed as a folder.
        if (fstatat(dfd, e->d_name, &st, 0) != 0)
            continue; // a dangling link or a name gone meanwhile
        DosDirEntry entry;
        entry.name = name;
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.size = entry.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
        entry.dosDateTime = ToDosDateTime(st.st_mtim.tv_sec);
        entry.mtime = st.st_mtim.tv_sec;
        keys.push_back(DosCaseKey(name));
        entries.push_back(std::move(entry));
    }
    if (dir)
        closedir(dir);
    std::vector<std::uint32_t> order(entries.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Names that differ only in case share a key and are then ordered by their bytes, README
    // before Readme, so the result does not depend on the order the host gives.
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
    const std::string full = FullPath(dosName);
    if (!full.empty() && d->IsImage(full[0])) {
        const auto r = d->Resolve(full);
        if (!r || !r->exists || !r->inImage->entry)
            return std::nullopt;
        return ns_ImageTime(*r->inImage->entry);
    }
    const auto host = ToHost(dosName);
    struct stat st { };
    if (!host || stat(host->c_str(), &st) != 0)
        return std::nullopt;
    return ToDosDateTime(st.st_mtim.tv_sec);
}

bool DosNamespace::SetFileDateTime(const std::string& dosName, std::uint32_t dosDateTime)
{
    const std::string full = FullPath(dosName);
    if (!full.empty() && d->IsImage(full[0]))
        return ns_WriteProtected(false);
    const auto host = ToHost(dosName);
    if (!host)
        return false;
    timespec times[2] {};
    // Leaves the access time as it is; only the modification time is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(FromDosDateTime(dosDateTime));
    return utimensat(AT_FDCWD, host->c_str(), times, 0) == 0;
}

std::optional<std::uint64_t> DosNamespace::FileSize(const std::string& dosName) const
{
    const std::string full = FullPath(dosName);
    if (!full.empty() && d->IsImage(full[0])) {
        const auto r = d->Resolve(full);
        if (!r || !r->exists || !r->inImage->entry || r->inImage->entry->isDirectory)
            return std::nullopt;
        return r->inImage->entry->size;
    }
    const auto host = ToHost(dosName);
    struct stat st { };
    if (!host || stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool DosNamespace::DeleteFile(const std::string& dosName)
{
    const std::string full = FullPath(dosName);
    if (!full.empty() && d->IsImage(full[0]))
        return ns_WriteProtected(false);
    const auto host = ToHost(dosName);
    struct stat st { };
    // lstat looks at a link itself, so a link to a folder can be deleted, and unlink then removes
    // the link and not what it leads to. Real folders are refused.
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
    // Both names must be on one drive, so the image test below needs to look at one of them only.
    if (fromFull.empty() || toFull.empty() || fromFull[0] != toFull[0])
        return false;
    if (d->IsImage(fromFull[0]))
        return ns_WriteProtected(false);
    const auto from = d->Resolve(fromFull);
    auto to = d->Resolve(toFull);
    if (!from || !to || !from->exists || from->parts.empty() || to->parts.empty())
        return false;
    if (to->host == from->host) {
        // Same file by a case-blind name: a change of letter case, so use the name as typed.
        const auto typed = SplitDosComponents(std::string_view(toFull).substr(3));
        // README.TXT resolves to an existing readme.txt, which makes both host paths equal, and
        // rename() would then change nothing. The typed last component supplies the new spelling.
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
    d->folders.Forget(hostFolder);
    d->ForgetKnownBelow(hostFolder);
}

// Has to follow any change to the names in a host folder, whether made in this class or elsewhere,
// as FolderFileWriter does; otherwise later look-ups may answer from an outdated listing.
void DosNamespace::NoteFolderChanged(const fs::path& hostFolder) const
{
    d->folders.NoteChanged(hostFolder);
    if (!d->known.empty())
        d->ForgetKnownBelow(hostFolder);
}

std::uint64_t DosNamespace::FolderScans() const
{
    return d->folders.Scans();
}

std::uint64_t DosNamespace::FolderResolutions() const
{
    return d->folderResolutions;
}

ResolvedFolders::ResolvedFolders()
{
    ++DosNamespace::Instance().d->remembering;
}

ResolvedFolders::~ResolvedFolders()
{
    DosNamespace::Impl& d = *DosNamespace::Instance().d;
    // Scopes may nest or overlap: the remembered folders last until the final one ends and brings
    // the count back to 0.
    if (--d.remembering == 0)
        d.known.clear();
}

// --- Free functions -------------------------------------------------------------------------

int GetDriveType(int drive)
{
    return DosNamespace::Instance().GetDriveType(drive);
}

std::string DosNamespace::WindowsDir() const
{
    const std::string full = FullPath(d->windowsDir);
    // A setting from which FullPath can make no path gives way to the built-in default.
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
