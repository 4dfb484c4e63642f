// ZIP and 7z archives through libarchive, seen as a read-only folder tree. The tree comes from
// the headers alone; a file's bytes are streamed from the archive when it is read.

#include "platform/images/disk_image.h"
#include "platform/images/image_bytes.h"
#include "platform/images/image_libraries.h"
#include "platform/images/images_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Limits on what an archive may declare. Going over the member count fails the whole archive,
// while a path that is too long or too deep only drops that one member from the tree.
constexpr std::size_t kMaxMembers = 100000;
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxPathBytes = 4096;

// libarchive allocates a 7z archive's header at the size the archive claims for it, however
// large, before it reads a byte of it; a header claimed past the end of the file is refused
// here first (the start header: signature, version, CRC, then offset and size of the header).
std::string archive_SevenZipFault(int fd)
{
    // A file that is too short or lacks the 7z signature gives an empty result, so ZIP files pass
    // on to libarchive. pread leaves the descriptor's position at 0, where libarchive starts
    // reading later.
    unsigned char start[32] = {};
    if (::pread(fd, start, sizeof start, 0) != static_cast<ssize_t>(sizeof start)
        || std::memcmp(start, "7z\xBC\xAF\x27\x1C", 6) != 0)
        return {};
    // Little-endian, built from the highest byte down so the host's byte order does not matter:
    // bytes 20 01 followed by six zeros give 0x120.
    const auto u64 = [&](std::size_t at) {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | start[at + std::size_t(i)];
        return v;
    };
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return {};
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t offset = u64(12);
    const std::uint64_t length = u64(20);
    // Offset and length are each compared with the size first, so the sum cannot wrap around. The
    // offset counts from the end of the 32-byte start header: in a file of 1000 bytes, offset 900
    // with length 60 ends at 992 and passes, while length 80 ends at 1012 and is refused.
    if (offset > size || length > size || 32 + offset + length > size)
        return "a damaged 7z archive (its header lies past the end of the file)";
    return {};
}

// One libarchive reader over the host file, with its own descriptor.
class ArchiveReader {
public:
    explicit ArchiveReader(const fs::path& file, const std::string& name)
        : name_(name)
    {
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw ImageError(name_ + ": " + std::strerror(errno));
        if (const std::string fault = archive_SevenZipFault(fd_); !fault.empty()) {
            Release();
            throw ImageError(name_ + ": " + fault);
        }
        a_ = Archive().read_new();
        // Only ZIP and 7z are enabled, with no outer compression filter, so other formats
        // libarchive knows are not recognised.
        Archive().read_support_filter_none(a_);
        Archive().read_support_format_zip_seekable(a_);
        Archive().read_support_format_7zip(a_);
        if (Archive().read_open_fd(a_, fd_, 64 * 1024) != ARCHIVE_OK) {
            // No destructor runs for a constructor that throws.
            const char* why = Archive().error_string(a_);
            // The error text belongs to the libarchive handle, so the message is built before
            // Release frees it.
            const std::string message = name_ + ": not a ZIP or 7z archive"
                + (why ? std::string(" (") + why + ")" : std::string());
            Release();
            throw ImageError(message);
        }
    }
    ~ArchiveReader() { Release(); }
    // Frees the libarchive handle before closing the descriptor it reads from;
    // archive_read_open_fd leaves that closing to its caller. Resetting both members makes a
    // second call harmless.
    void Release()
    {
        if (a_)
            Archive().read_free(a_);
        a_ = nullptr;
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The next member, or nullptr at the end.
    archive_entry* Next()
    {
        // The entry stays owned by libarchive and is reused by the next call, so callers copy what
        // they need before moving on.
        archive_entry* entry = nullptr;
        const int r = Archive().read_next_header(a_, &entry);
        if (r == ARCHIVE_EOF)
            return nullptr;
        // A warning still comes with a usable entry and is let through; only the codes below it,
        // failed and fatal, stop the listing.
        if (r < ARCHIVE_WARN)
            Fail("its list of members is damaged");
        return entry;
    }
    // Bytes of the current member; 0 at its end.
    std::size_t Data(std::span<std::byte> buffer)
    {
        const la_ssize_t n = Archive().read_data(a_, buffer.data(), buffer.size());
        // Fail throws, so a negative code never reaches the unsigned cast below.
        if (n < 0)
            Fail("a member's data is damaged");
        return static_cast<std::size_t>(n);
    }

    [[noreturn]] void Fail(const char* what)
    {
        const char* why = a_ ? Archive().error_string(a_) : nullptr;
        throw ImageError(
            name_ + ": " + what + (why ? std::string(" (") + why + ")" : std::string()));
    }

private:
    std::string name_;
    int fd_ = -1;
    archive* a_ = nullptr;
};

// Falls back to the raw bytes when the name has no UTF-8 form, and to an empty string when there
// is no name at all, which Add then drops.
std::string archive_PathOf(archive_entry* entry)
{
    if (const char* utf8 = Archive().entry_pathname_utf8(entry))
        return utf8;
    const char* raw = Archive().entry_pathname(entry);
    return raw ? raw : std::string();
}

// A node's id is its index in nodes_, with the root at 0, and lists_ runs parallel to it. Open
// hands out files that share ownership of the image, so the object must itself be held by a
// shared_ptr.
class ArchiveDiskImage final : public DiskImage,
                               public std::enable_shared_from_this<ArchiveDiskImage> {
public:
    // Builds the whole tree in one pass over the headers. The reader is local, so no descriptor
    // stays open between this and the first file opened.
    ArchiveDiskImage(const fs::path& file)
        : file_(file)
        , name_(file.string())
    {
        std::error_code ec;
        size_ = fs::file_size(file, ec);
        // The root goes in first to get id 0. No child can then have that id, which frees 0 to
        // mean failure in Child.
        nodes_.push_back(Node {});
        nodes_[0].entry.isDirectory = true;
        ArchiveReader reader(file_, name_);
        std::size_t ordinal = 0;
        while (archive_entry* entry = reader.Next()) {
            if (ordinal >= kMaxMembers)
                throw ImageError(name_ + ": more than " + std::to_string(kMaxMembers) + " members");
            // The ordinal advances for dropped members too, because ArchiveFile finds its member
            // again by counting every header.
            Add(entry, ordinal++);
        }
        // Done only once the tree is complete: Add fills in size and time after a node is made,
        // and List returns references, which need vectors that no longer change.
        lists_.resize(nodes_.size());
        for (std::size_t id = 0; id < nodes_.size(); ++id) {
            for (const std::uint64_t child : nodes_[id].children)
                lists_[id].push_back(nodes_[child].entry);
        }
        qCDebug(lcImages) << "opened archive" << name_.c_str() << ordinal << "members";
    }

    Kind GetKind() const override { return Kind::Archive; }
    const std::string& Name() const override { return name_; }
    std::uint64_t RootId() const override { return 0; }
    const std::vector<ImageEntry>& List(std::uint64_t folderId) override
    {
        // An unknown id gives an empty list, not an error.
        static const std::vector<ImageEntry> none;
        return folderId < lists_.size() ? lists_[folderId] : none;
    }
    std::unique_ptr<ImageFile> Open(const ImageEntry& file) override;
    std::string Label() const override { return {}; }
    // The size of the archive file itself, not of its unpacked contents.
    std::uint64_t Capacity() const override { return size_; }
    std::uint64_t FreeBytes() override { return 0; }

    std::size_t OrdinalOf(std::uint64_t id) const
    {
        return id < nodes_.size() ? nodes_[id].ordinal : std::size_t(-1);
    }
    const fs::path& File() const { return file_; }

private:
    struct Node {
        ImageEntry entry;
        std::size_t ordinal = std::size_t(-1); // in the archive; none for a folder only implied
        std::vector<std::uint64_t> children; // in archive order
    };

    // Turns one header into a node, creating the folders above it as needed. A member that does
    // not fit the tree is left out without an error.
    void Add(archive_entry* entry, std::size_t ordinal)
    {
        const std::string path = archive_PathOf(entry);
        if (path.empty() || path.size() > kMaxPathBytes)
            return;
        std::vector<std::string> parts;
        std::size_t at = 0;
        while (at <= path.size()) {
            // Both kinds of slash separate, and empty or "." parts vanish: "/DISK1//./A.TXT"
            // becomes DISK1, A.TXT. A folder's trailing slash only adds one last empty part.
            const auto slash = path.find_first_of("/\\", at);
            const std::string part
                = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
            if (part == "..")
                return; // a member outside the archive's tree is not part of it
            if (!part.empty() && part != ".")
                parts.push_back(part);
            if (slash == std::string::npos)
                break;
            at = slash + 1;
        }
        if (parts.empty() || parts.size() > kMaxDepth)
            return;
        const auto type = Archive().entry_filetype(entry);
        const bool isDir = type == AE_IFDIR;
        // Links and other special members are left out; the tree holds folders and regular files
        // alone.
        if (!isDir && type != AE_IFREG)
            return;
        std::uint64_t folder = 0;
        // Parents may be missing from the archive or listed after their contents, so they are made
        // here without an ordinal. If a file already has a parent's name, the member is dropped.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            folder = Child(folder, parts[i], true, std::size_t(-1));
            if (folder == 0)
                return;
        }
        const std::uint64_t id = Child(folder, parts.back(), isDir, ordinal);
        if (id == 0)
            return;
        // Taken only after the Child calls, since a node added there can reallocate nodes_ and
        // leave an earlier reference dangling.
        Node& node = nodes_[id];
        if (!isDir && node.ordinal == ordinal) {
            // An unset or negative size counts as 0, and such a file then reads as empty.
            node.entry.size = Archive().entry_size_is_set(entry)
                ? static_cast<std::uint64_t>(std::max<la_int64_t>(Archive().entry_size(entry), 0))
                : 0;
        }
        if (Archive().entry_mtime_is_set(entry))
            node.entry.mtime = Archive().entry_mtime(entry);
    }

    // The child `name` of `folder`, made when new; 0 when a file and a folder would share it.
    std::uint64_t Child(
        std::uint64_t folder, const std::string& name, bool isDir, std::size_t ordinal)
    {
        // The name is matched exactly, so A.TXT and a.txt in one folder are two entries.
        const auto key = std::make_pair(folder, name);
        if (const auto it = index_.find(key); it != index_.end()) {
            const Node& found = nodes_[it->second];
            // Only a folder met again as a folder is shared. A second file of the same name gets
            // 0, so the first one in the archive wins.
            return found.entry.isDirectory == isDir && isDir ? it->second : 0;
        }
        const std::uint64_t id = nodes_.size();
        Node node;
        node.entry.name = name;
        node.entry.isDirectory = isDir;
        node.entry.id = id;
        // A folder gets no ordinal even when the archive lists it, which is how ArchiveFile
        // recognises one.
        node.ordinal = isDir ? std::size_t(-1) : ordinal;
        nodes_.push_back(std::move(node));
        // The parent is looked up by index after the push_back, which may have moved all nodes.
        nodes_[folder].children.push_back(id);
        index_.emplace(key, id);
        return id;
    }

    fs::path file_;
    std::string name_;
    std::uint64_t size_ = 0;
    std::vector<Node> nodes_;
    std::vector<std::vector<ImageEntry>> lists_;
    std::map<std::pair<std::uint64_t, std::string>, std::uint64_t> index_;
};

// A member read front to back; a read further back starts the archive again.
class ArchiveFile final : public ImageFile {
public:
    // The initialisers read image_, not the parameter, which has been moved from by then; image_
    // must therefore stay declared before the other members.
    ArchiveFile(std::shared_ptr<ArchiveDiskImage> image, const ImageEntry& entry)
        : image_(std::move(image))
        , name_(image_->Name() + ": " + entry.name)
        , ordinal_(image_->OrdinalOf(entry.id))
        , size_(entry.size)
    {
        if (entry.isDirectory || ordinal_ == std::size_t(-1))
            throw ImageError(name_ + " is a folder");
        Restart();
    }

    std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer) override
    {
        if (offset >= size_ || buffer.empty())
            return 0;
        // The stream only goes forward. With position_ at 100, a read at 150 discards 50 bytes,
        // while a read at 50 reopens the archive and discards the first 50. Reading in order
        // avoids both costs.
        if (offset < position_)
            Restart();
        std::byte skip[16384];
        while (position_ < offset)
            Pull(std::span(skip,
                static_cast<std::size_t>(
                    std::min<std::uint64_t>(sizeof skip, offset - position_))));
        // Clamped to the declared size: at offset 900 of 1000 bytes, a buffer of 512 gets 100.
        const std::size_t want
            = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size_ - offset));
        std::size_t done = 0;
        // Ends because Pull either makes progress or throws.
        while (done < want)
            done += Pull(buffer.subspan(done, want - done));
        return done;
    }
    std::uint64_t Size() const override { return size_; }

private:
    void Restart()
    {
        // The old reader goes first, so an open file holds at most one descriptor.
        reader_.reset();
        reader_ = std::make_unique<ArchiveReader>(image_->File(), image_->Name());
        // Counts headers just as the image's constructor did: ordinal 2 takes three calls to Next.
        // Running out means the file on the host no longer holds as many members.
        for (std::size_t i = 0;; ++i) {
            if (!reader_->Next())
                throw ImageError(name_ + ": the member is missing from the archive");
            if (i == ordinal_)
                break;
        }
        position_ = 0;
    }
    // Never more than the member claims: an archive that inflates past it is damaged.
    std::size_t Pull(std::span<std::byte> buffer)
    {
        const std::size_t n = reader_->Data(buffer);
        // Both callers ask for at least one byte, so 0 can only mean the end of the data; an empty
        // buffer would be mistaken for it.
        if (n == 0)
            throw ImageError(
                name_ + ": the member ends before its " + std::to_string(size_) + " bytes");
        position_ += n;
        return n;
    }

    std::shared_ptr<ArchiveDiskImage> image_;
    std::string name_;
    std::size_t ordinal_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    std::unique_ptr<ArchiveReader> reader_;
};

std::unique_ptr<ImageFile> ArchiveDiskImage::Open(const ImageEntry& file)
{
    // shared_from_this throws unless a shared_ptr owns the image, as the one made in
    // OpenArchiveImage does.
    return std::make_unique<ArchiveFile>(shared_from_this(), file);
}

} // namespace

std::shared_ptr<DiskImage> OpenArchiveImage(const fs::path& file)
{
    return std::make_shared<ArchiveDiskImage>(file);
}
