/*
 * Turns a host path that may continue inside an image into an opened disk. OpenImageDisk splits
 * off the host file, gets its image through a cache, then walks the remaining components down the
 * folders, loading at most one nested image into memory. Archives and file system images are
 * opened by different functions, chosen by extension, but are walked through the same DiskImage
 * interface. DisksInside lists the disks of a set as paths that can be passed back to
 * OpenImageDisk. The cache is shared between threads under a mutex and holds weak references, so
 * an image lives only as long as its users.
 */
#include "platform/images/disk_image.h"

#include "platform/images/image_bytes.h"
#include "platform/images/images_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Owns the descriptor it is given and closes it. The size is the one seen at opening, and reads
// use pread, so they share no file position.
class HostBytes final : public ImageBytes {
public:
    HostBytes(int fd, std::uint64_t size)
        : fd_(fd)
        , size_(size)
    {
    }
    ~HostBytes() override { ::close(fd_); }
    long long ReadAt(std::uint64_t offset, std::span<std::byte> buffer) override
    {
        std::size_t done = 0;
        while (done < buffer.size() && offset + done < size_) {
            const ssize_t n = ::pread(
                fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
            // A signal before any data arrived is no error; the same read is tried again.
            if (n < 0 && errno == EINTR)
                continue;
            // An error discards the count of bytes already read in this call.
            if (n < 0)
                return -1;
            // The file has become shorter since it was opened; the caller sees a short count.
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<long long>(done);
    }
    std::uint64_t Size() const override { return size_; }

private:
    int fd_;
    std::uint64_t size_;
};

class MemoryBytes final : public ImageBytes {
public:
    explicit MemoryBytes(std::vector<std::byte> bytes)
        : bytes_(std::move(bytes))
    {
    }
    long long ReadAt(std::uint64_t offset, std::span<std::byte> buffer) override
    {
        if (offset >= bytes_.size())
            return 0;
        // The check above keeps the subtraction from wrapping. With 100 bytes held, a read of 20
        // at offset 90 copies 10.
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(buffer.size(), bytes_.size() - offset));
        std::memcpy(buffer.data(), bytes_.data() + offset, n);
        return static_cast<long long>(n);
    }
    std::uint64_t Size() const override { return bytes_.size(); }

private:
    std::vector<std::byte> bytes_;
};

// Looks at the last extension only, so SET.OLD.ZIP counts as ".zip". Only ASCII letters are
// folded, whatever the locale, and the extensions passed in must be lower case with their dot.
bool image_EndsWithAny(const fs::path& file, std::initializer_list<const char*> extensions)
{
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return std::any_of(
        extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

// A whole image read from a member of an archive (or of another image).
std::shared_ptr<DiskImage> image_OpenMember(DiskImage& outer, const ImageEntry& member)
{
    const std::string name = outer.Name() + "/" + member.name;
    // Checked before the buffer is allocated, because the size is only what the outer image
    // claims. Exactly 64 MiB is still accepted.
    if (member.size > kMaxImageInArchive)
        throw ImageError(name + ": an image of " + std::to_string(member.size)
            + " bytes is too large to read from inside " + outer.Name() + "; unpack it first");
    auto file = outer.Open(member);
    std::vector<std::byte> bytes(static_cast<std::size_t>(member.size));
    if (file->ReadAt(0, bytes) != bytes.size())
        throw ImageError(name + ": the image ends early");
    // The new image owns its bytes and does not need the outer one. It is not cached, so each
    // opening of such a path reads the member again.
    return OpenFileSystemImage(MemoryImageBytes(std::move(bytes)), name);
}

// Opened images by host file, kept while in use; a file changed on the host opens afresh.
struct ImageKey {
    std::string path;
    std::int64_t mtimeNs = 0;
    std::uint64_t size = 0;
    // Compares path, then time, then size, which gives the order std::map needs.
    auto operator<=>(const ImageKey&) const = default;
};

std::mutex image_cacheMutex;
// The mutex must be held for as long as the returned reference is used.
std::map<ImageKey, std::weak_ptr<DiskImage>>& image_Cache()
{
    static std::map<ImageKey, std::weak_ptr<DiskImage>> cache;
    return cache;
}

std::shared_ptr<DiskImage> image_OpenHostFile(const fs::path& file, const struct stat& st)
{
    // Seconds and nanoseconds are joined into one number: 5 s and 20 ns give 5000000020.
    const ImageKey key { file.string(),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
        static_cast<std::uint64_t>(st.st_size) };
    {
        std::lock_guard lock(image_cacheMutex);
        auto& cache = image_Cache();
        if (const auto it = cache.find(key); it != cache.end()) {
            // lock() gives null once the last user has let go of the image; the dead entry is then
            // removed and the file opened again.
            if (auto image = it->second.lock())
                return image;
            cache.erase(it);
        }
    }
    // Opened without the lock, so a slow file does not hold up others. Two threads may then open
    // the same file at once; both images work, and the one stored last is handed out from then on.
    std::shared_ptr<DiskImage> image = HasArchiveExtension(file)
        ? OpenArchiveImage(file)
        : OpenFileSystemImage(HostImageBytes(file), file.string());
    std::lock_guard lock(image_cacheMutex);
    auto& cache = image_Cache();
    // Keys of files that have since changed are not looked up again, so expired entries are swept
    // out here to keep the map from growing.
    for (auto it = cache.begin(); it != cache.end();)
        it = it->second.expired() ? cache.erase(it) : std::next(it);
    cache[key] = image;
    return image;
}

bool image_SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        const auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return low(x) == low(y);
    });
}

} // namespace

std::unique_ptr<ImageBytes> HostImageBytes(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ImageError(file.string() + ": " + std::strerror(errno));
    struct stat st { };
    // Asks the open descriptor, not the path, so the size belongs to the file that was really
    // opened. Until HostBytes takes over the descriptor, it has to be closed by hand.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ImageError(file.string() + ": not a file");
    }
    return std::make_unique<HostBytes>(fd, static_cast<std::uint64_t>(st.st_size));
}

std::unique_ptr<ImageBytes> MemoryImageBytes(std::vector<std::byte> bytes)
{
    return std::make_unique<MemoryBytes>(std::move(bytes));
}

// Tests ever longer prefixes and stops at the first regular file: "/cds/OFFICE.ZIP/DISK2" gives
// "/cds/OFFICE.ZIP". A missing component, or one that is neither file nor folder, gives an empty
// path.
fs::path ImageFileOf(const fs::path& path)
{
    fs::path at;
    for (const auto& part : path) {
        at /= part;
        struct stat st { };
        if (::stat(at.c_str(), &st) != 0)
            return {};
        if (S_ISREG(st.st_mode))
            return at;
        if (!S_ISDIR(st.st_mode))
            return {};
    }
    return {};
}

ImageDisk OpenImageDisk(const fs::path& path)
{
    const fs::path file = ImageFileOf(path);
    if (file.empty())
        throw ImageError(path.string() + ": not a disk image");
    struct stat st { };
    if (::stat(file.c_str(), &st) != 0)
        throw ImageError(file.string() + ": " + std::strerror(errno));
    ImageDisk disk;
    disk.path = path;
    disk.image = image_OpenHostFile(file, st);
    disk.rootId = disk.image->RootId();
    // What follows the image file: folders inside it, and at most one image among them.
    const fs::path inner = path.lexically_relative(file);
    bool nested = false;
    for (const auto& partPath : inner) {
        const std::string part = partPath.string();
        // A path that ends at the image itself yields "." here, so the disk keeps the image's own
        // root.
        if (part.empty() || part == ".")
            continue;
        const auto& entries = disk.image->List(disk.rootId);
        // An exact match comes first, so that names differing only in case can each be reached;
        // the looser search below runs only when it fails.
        auto it = std::find_if(
            entries.begin(), entries.end(), [&](const ImageEntry& e) { return e.name == part; });
        if (it == entries.end())
            it = std::find_if(entries.begin(), entries.end(), [&](const ImageEntry& e) {
                // An empty shortName cannot match, since part is not empty here.
                return image_SameName(e.name, part) || image_SameName(e.shortName, part);
            });
        if (it == entries.end())
            throw ImageError(path.string() + ": " + part + " is not in " + disk.image->Name());
        if (it->isDirectory) {
            disk.rootId = it->id;
            continue;
        }
        if (nested)
            throw ImageError(path.string() + ": an image inside an image inside an image");
        // Replacing disk.image may free the outer image, so entries and it must not be used after
        // this line. Later components are looked up inside the new image.
        disk.image = image_OpenMember(*disk.image, *it);
        disk.rootId = disk.image->RootId();
        nested = true;
    }
    return disk;
}

bool HasImageExtension(const fs::path& file)
{
    // Goes by the name alone; the contents are not looked at.
    return image_EndsWithAny(file, { ".img", ".ima", ".vfd", ".flp", ".dsk", ".iso", ".dmf" });
}

bool HasArchiveExtension(const fs::path& file)
{
    return image_EndsWithAny(file, { ".zip", ".7z" });
}

namespace {

// The number a folder's name ends in, if any.
std::optional<unsigned> image_TrailingNumber(const std::string& name)
{
    // Walks back over the digits at the end: DISK12 stops at index 4 and gives 12. More than six
    // digits count as no number, which also keeps stoul in range.
    std::size_t begin = name.size();
    while (begin > 0 && name[begin - 1] >= '0' && name[begin - 1] <= '9')
        --begin;
    if (begin == name.size() || name.size() - begin > 6)
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(name.substr(begin)));
}

} // namespace

std::vector<fs::path> DisksInside(const fs::path& image, const std::string& marker)
{
    fs::path at = image;
    ImageDisk disk = OpenImageDisk(at);
    // A floppy image is one disk whatever it holds, so the marker is not looked for.
    if (disk.image->GetKind() == DiskImage::Kind::Fat)
        return { image };
    // Looks at three levels at most: the root and two single folders below it.
    for (int depth = 0; depth < 3; ++depth) {
        // A copy that lasts the whole pass, as folders keeps pointers into it.
        const std::vector<ImageEntry> entries = disk.image->List(disk.rootId);
        const auto has
            = [&](const ImageEntry& e) { return !e.isDirectory && image_SameName(e.name, marker); };
        if (std::any_of(entries.begin(), entries.end(), has))
            return { at };
        std::vector<fs::path> images;
        std::vector<std::pair<unsigned, fs::path>> numbered;
        std::vector<const ImageEntry*> folders;
        for (const ImageEntry& e : entries) {
            if (!e.isDirectory && HasImageExtension(e.name))
                images.push_back(at / e.name);
            if (!e.isDirectory)
                continue;
            folders.push_back(&e);
            if (const auto n = image_TrailingNumber(e.name))
                numbered.emplace_back(*n, at / e.name);
        }
        // Disk images take precedence over numbered folders beside them.
        if (!images.empty())
            return images;
        if (!numbered.empty()) {
            // Sorting by number puts DISK2 before DISK10, which sorting by name would not; equal
            // numbers keep their listed order.
            if (disk.image->GetKind() != DiskImage::Kind::Archive)
                std::stable_sort(numbered.begin(), numbered.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<fs::path> disks;
            for (auto& [n, path] : numbered)
                disks.push_back(std::move(path));
            return disks;
        }
        // One stray file beside the folder is enough to end the descent.
        if (folders.size() != 1 || entries.size() != 1)
            break;
        at /= folders.front()->name;
        disk.rootId = folders.front()->id;
    }
    // Nothing recognised: the image as a whole is the one disk, even if folders were entered
    // above.
    return { image };
}
