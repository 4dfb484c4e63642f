// FAT12/16 and ISO 9660 images through The Sleuth Kit: its file-system view (folders by
// address, files read at offsets) over bytes we hand it, so an image is never mounted and only
// what is listed or read is touched.

#include "platform/images/disk_image.h"
#include "platform/images/image_bytes.h"
#include "platform/images/images_log.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <tsk/libtsk.h>
#include <unordered_map>

// TSK's own lock set-up for the image's read cache (exported by libtsk, not in its public
// header).
extern "C" {
void tsk_init_lock(tsk_lock_t* lock);
void tsk_deinit_lock(tsk_lock_t* lock);
}

namespace {

// Limits that keep a hostile image from costing more than a real one could.
constexpr std::size_t kMaxEntriesPerFolder = 65536; // a FAT folder's own limit
constexpr std::size_t kMaxCachedEntries = 200000;
constexpr std::uint64_t kIsoSignatureAt = 32768 + 1;
constexpr const char kLabelSuffix[] = " (Volume Label Entry)";

// TSK keeps its image state in a struct we own: it must come first.
struct TskImage {
    TSK_IMG_INFO info;
    ImageBytes* bytes;
};

ssize_t tsk_Read(TSK_IMG_INFO* img, TSK_OFF_T off, char* buf, size_t len)
{
    auto* self = reinterpret_cast<TskImage*>(img);
    if (off < 0)
        return -1;
    const long long n = self->bytes->ReadAt(
        static_cast<std::uint64_t>(off), std::as_writable_bytes(std::span(buf, len)));
    return static_cast<ssize_t>(n);
}

// TSK's 2 MB read cache is used only where its slot lengths say so: left untouched, its pages
// are never faulted in for a floppy that needs a few of them.
TskImage* tsk_NewImage()
{
    auto* image = new TskImage; // no value-initialisation: see above
    auto* bytes = reinterpret_cast<unsigned char*>(&image->info);
    constexpr std::size_t cacheAt = offsetof(TSK_IMG_INFO, cache);
    constexpr std::size_t cacheEnd = cacheAt + sizeof(TSK_IMG_INFO::cache);
    std::memset(bytes, 0, cacheAt);
    std::memset(bytes + cacheEnd, 0, sizeof(TSK_IMG_INFO) - cacheEnd);
    image->bytes = nullptr;
    return image;
}

void tsk_Close(TSK_IMG_INFO*) { }

// An image of TSK's "external" type, whose reads are ours, as its header describes one. libtsk
// is linked statically, file-system code only: its image openers would bring in libewf,
// afflib, libvmdk, libvhdi and sqlite, which cost every start of artvane, setup and each
// thumbnail some 15 ms of the dynamic loader whether an image is read or not.
void tsk_OpenExternal(TSK_IMG_INFO& info, TSK_OFF_T size,
    ssize_t (*read)(TSK_IMG_INFO*, TSK_OFF_T, char*, size_t), void (*close)(TSK_IMG_INFO*),
    void (*imgstat)(TSK_IMG_INFO*, FILE*))
{
    info.tag = TSK_IMG_INFO_TAG;
    info.itype = TSK_IMG_TYPE_EXTERNAL;
    info.size = size;
    info.num_img = 0;
    info.sector_size = 512;
    info.page_size = 2048;
    info.spare_size = 64;
    info.images = nullptr;
    info.read = read;
    info.close = close;
    info.imgstat = imgstat;
    tsk_init_lock(&info.cache_lock);
}

void tsk_CloseExternal(TSK_IMG_INFO& info)
{
    tsk_deinit_lock(&info.cache_lock);
    info.tag = 0;
}
void tsk_Stat(TSK_IMG_INFO*, FILE*) { }

std::string tsk_LastError()
{
    const char* e = tsk_error_get();
    std::string text = e ? e : "unknown error";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    tsk_error_reset();
    return text;
}

std::string tsk_TrimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

// ISO 9660 names without Joliet keep their version (";1") and a dot ending a name without
// an extension; the DOS world sees neither.
std::string tsk_IsoName(std::string name)
{
    const auto semi = name.rfind(';');
    if (semi != std::string::npos && semi + 1 < name.size()
        && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(semi) + 1, name.end(),
            [](char c) { return c >= '0' && c <= '9'; }))
        name.erase(semi);
    if (name.size() > 1 && name.back() == '.')
        name.pop_back();
    return name;
}

class TskDiskImage final : public DiskImage, public std::enable_shared_from_this<TskDiskImage> {
public:
    TskDiskImage(std::unique_ptr<ImageBytes> bytes, std::string name)
        : bytes_(std::move(bytes))
        , name_(std::move(name))
        , img_(tsk_NewImage())
    {
        img_->bytes = bytes_.get();
        const std::uint64_t size = bytes_->Size();
        tsk_OpenExternal(img_->info, static_cast<TSK_OFF_T>(size), tsk_Read, tsk_Close, tsk_Stat);
        imgOpen_ = true;
        char cd[5] = {};
        const bool iso
            = bytes_->ReadAt(kIsoSignatureAt, std::as_writable_bytes(std::span(cd, 5))) == 5
            && std::memcmp(cd, "CD001", 5) == 0;
        tsk_error_reset();
        fs_ = tsk_fs_open_img(
            &img_->info, 0, iso ? TSK_FS_TYPE_ISO9660_DETECT : TSK_FS_TYPE_FAT_DETECT);
        if (!fs_ || (!iso && !TSK_FS_TYPE_ISFAT(fs_->ftype))) {
            const std::string why = fs_ ? "not a FAT file system" : tsk_LastError();
            Close();
            throw ImageError(
                name_ + ": not a FAT disk image or an ISO 9660 CD image (" + why + ")");
        }
        // A file system whose root would be TSK's orphan folder (an ISO image of which
        // nothing could be loaded) makes TSK wait on its own lock when the root is listed.
        if (fs_->root_inum >= fs_->last_inum) {
            Close();
            throw ImageError(name_ + ": the disk has no root folder");
        }
        kind_ = iso ? Kind::Iso9660 : Kind::Fat;
        qCDebug(lcImages) << "opened" << name_.c_str() << (iso ? "as ISO 9660" : "as FAT") << size
                          << "bytes";
    }

    ~TskDiskImage() override { Close(); }

    Kind GetKind() const override { return kind_; }
    const std::string& Name() const override { return name_; }
    std::uint64_t RootId() const override { return fs_->root_inum; }

    const std::vector<ImageEntry>& List(std::uint64_t folderId) override
    {
        if (const auto it = folders_.find(folderId); it != folders_.end())
            return it->second;
        std::vector<ImageEntry> entries = ReadFolder(folderId);
        if (cached_ + entries.size() > kMaxCachedEntries) {
            folders_.clear();
            cached_ = 0;
        }
        cached_ += entries.size();
        return folders_.emplace(folderId, std::move(entries)).first->second;
    }

    std::unique_ptr<ImageFile> Open(const ImageEntry& file) override;

    std::string Label() const override { return label_; }
    std::uint64_t Capacity() const override
    {
        return static_cast<std::uint64_t>(fs_->block_count) * fs_->block_size;
    }
    std::uint64_t FreeBytes() override;

    TSK_FS_INFO* Fs() const { return fs_; }
    bool IsTskOwnId(std::uint64_t id) const { return IsTskOwn(id); }
    std::uint64_t ImageSize() const { return bytes_->Size(); }

    void ReadLabel()
    {
        if (kind_ == Kind::Iso9660) {
            // The primary volume descriptor's volume identifier (sector 16, bytes 40 to 71).
            char id[32] = {};
            if (bytes_->ReadAt(16 * 2048 + 40, std::as_writable_bytes(std::span(id, 32))) == 32)
                label_ = tsk_TrimRight(std::string(id, 32));
            return;
        }
        try {
            (void)List(RootId()); // the root's label entry sets it
        } catch (const ImageError&) {
        }
        if (!label_.empty())
            return;
        // Else the label of a boot sector with the extended signature (0x29 at 38).
        unsigned char boot[54] = {};
        if (bytes_->ReadAt(0, std::as_writable_bytes(std::span(boot, 54))) == 54
            && boot[38] == 0x29) {
            const std::string label
                = tsk_TrimRight(std::string(reinterpret_cast<char*>(boot) + 43, 11));
            if (label != "NO NAME")
                label_ = label;
        }
    }

private:
    // TSK's own files live at the top of its addresses: the orphan folder (last) and, on FAT,
    // the boot sector and the two FATs below it. A damaged entry may name one of them, and
    // opening the orphan folder from inside a walk makes TSK wait on its own lock for ever.
    bool IsTskOwn(std::uint64_t id) const
    {
        const std::uint64_t last = fs_->last_inum;
        return id >= (kind_ == Kind::Fat && last >= 3 ? last - 3 : last);
    }

    std::vector<ImageEntry> ReadFolder(std::uint64_t folderId)
    {
        if (IsTskOwn(folderId) && folderId != RootId())
            throw ImageError(name_ + ": a folder names no folder of the disk");
        tsk_error_reset();
        TSK_FS_DIR* dir = tsk_fs_dir_open_meta(fs_, static_cast<TSK_INUM_T>(folderId));
        if (!dir)
            throw ImageError(name_ + ": a folder cannot be read (" + tsk_LastError() + ")");
        std::vector<ImageEntry> entries;
        const std::size_t count = tsk_fs_dir_getsize(dir);
        if (count > kMaxEntriesPerFolder * 2) {
            tsk_fs_dir_close(dir);
            throw ImageError(name_ + ": a folder claims " + std::to_string(count) + " entries");
        }
        for (std::size_t i = 0; i < count; ++i) {
            TSK_FS_FILE* f = tsk_fs_dir_get(dir, i);
            if (!f)
                continue;
            if (auto entry = Describe(f, folderId))
                entries.push_back(std::move(*entry));
            tsk_fs_file_close(f);
        }
        tsk_fs_dir_close(dir);
        if (entries.size() > kMaxEntriesPerFolder)
            throw ImageError(name_ + ": a folder holds more than "
                + std::to_string(kMaxEntriesPerFolder) + " entries");
        return entries;
    }

    std::optional<ImageEntry> Describe(const TSK_FS_FILE* f, std::uint64_t folderId)
    {
        const TSK_FS_NAME* n = f->name;
        if (!n || !n->name || !(n->flags & TSK_FS_NAME_FLAG_ALLOC) || !f->meta)
            return std::nullopt; // deleted names stay hidden
        std::string name = n->name;
        if (name.empty() || name == "." || name == "..")
            return std::nullopt;
        const TSK_FS_META* m = f->meta;
        if (m->type == TSK_FS_META_TYPE_VIRT || m->type == TSK_FS_META_TYPE_VIRT_DIR
            || IsTskOwn(n->meta_addr))
            return std::nullopt; // TSK's own $MBR, $FAT1, $OrphanFiles ...
        if (kind_ == Kind::Fat && name.size() > std::strlen(kLabelSuffix)
            && name.ends_with(kLabelSuffix)) {
            if (folderId == RootId() && label_.empty())
                label_ = tsk_TrimRight(name.substr(0, name.size() - std::strlen(kLabelSuffix)));
            return std::nullopt;
        }
        const bool isDir = m->type == TSK_FS_META_TYPE_DIR;
        if (!isDir && m->type != TSK_FS_META_TYPE_REG)
            return std::nullopt;
        // A folder that lists itself would be a way down that never ends.
        if (isDir && n->meta_addr == folderId)
            return std::nullopt;
        ImageEntry e;
        e.name = kind_ == Kind::Iso9660 ? tsk_IsoName(std::move(name)) : std::move(name);
        if (e.name.empty() || e.name.find_first_of("/\\") != std::string::npos)
            return std::nullopt;
        if (n->shrt_name && *n->shrt_name)
            e.shortName = n->shrt_name;
        e.isDirectory = isDir;
        e.size = isDir ? 0 : static_cast<std::uint64_t>(std::max<TSK_OFF_T>(m->size, 0));
        // ISO 9660 records give TSK the recording date only.
        e.mtime = m->mtime ? m->mtime : m->crtime;
        e.id = n->meta_addr;
        return e;
    }

    void Close()
    {
        if (fs_) {
            tsk_fs_close(fs_);
            fs_ = nullptr;
        }
        if (imgOpen_) {
            tsk_CloseExternal(img_->info);
            imgOpen_ = false;
        }
    }

    std::unique_ptr<ImageBytes> bytes_;
    std::string name_;
    std::unique_ptr<TskImage> img_;
    bool imgOpen_ = false;
    TSK_FS_INFO* fs_ = nullptr;
    Kind kind_ = Kind::Fat;
    std::string label_;
    std::unordered_map<std::uint64_t, std::vector<ImageEntry>> folders_;
    std::size_t cached_ = 0;
    std::optional<std::uint64_t> free_;
};

class TskFile final : public ImageFile {
public:
    TskFile(std::shared_ptr<TskDiskImage> image, const ImageEntry& entry)
        : image_(std::move(image))
        , name_(image_->Name() + ": " + entry.name)
        , size_(entry.size)
    {
        if (entry.isDirectory)
            throw ImageError(name_ + " is a folder");
        // No file holds more than the image does; a claim of more is damage.
        if (size_ > image_->ImageSize())
            throw ImageError(name_ + " claims " + std::to_string(size_)
                + " bytes, more than the whole image holds");
        if (image_->IsTskOwnId(entry.id))
            throw ImageError(name_ + " names no file of the disk");
        tsk_error_reset();
        file_ = tsk_fs_file_open_meta(image_->Fs(), nullptr, static_cast<TSK_INUM_T>(entry.id));
        if (!file_)
            throw ImageError(name_ + " cannot be opened (" + tsk_LastError() + ")");
    }
    ~TskFile() override
    {
        if (file_)
            tsk_fs_file_close(file_);
    }

    std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer) override
    {
        if (offset >= size_ || buffer.empty())
            return 0;
        const std::size_t want
            = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size_ - offset));
        std::size_t done = 0;
        while (done < want) {
            tsk_error_reset();
            const ssize_t n = tsk_fs_file_read(file_, static_cast<TSK_OFF_T>(offset + done),
                reinterpret_cast<char*>(buffer.data() + done), want - done,
                TSK_FS_FILE_READ_FLAG_NONE);
            if (n <= 0)
                throw ImageError(name_ + ": its data cannot be read (" + tsk_LastError() + ")");
            done += static_cast<std::size_t>(n);
        }
        return done;
    }
    std::uint64_t Size() const override { return size_; }

private:
    std::shared_ptr<TskDiskImage> image_; // outlives nothing it reads from
    std::string name_;
    std::uint64_t size_;
    TSK_FS_FILE* file_ = nullptr;
};

std::unique_ptr<ImageFile> TskDiskImage::Open(const ImageEntry& file)
{
    return std::make_unique<TskFile>(shared_from_this(), file);
}

std::uint64_t TskDiskImage::FreeBytes()
{
    if (kind_ != Kind::Fat)
        return 0; // a CD is full
    if (free_)
        return *free_;
    std::uint64_t blocks = 0;
    const auto count = [](const TSK_FS_BLOCK*, void* ptr) -> TSK_WALK_RET_ENUM {
        ++*static_cast<std::uint64_t*>(ptr);
        return TSK_WALK_CONT;
    };
    tsk_error_reset();
    if (tsk_fs_block_walk(fs_, fs_->first_block, fs_->last_block,
            static_cast<TSK_FS_BLOCK_WALK_FLAG_ENUM>(
                TSK_FS_BLOCK_WALK_FLAG_UNALLOC | TSK_FS_BLOCK_WALK_FLAG_AONLY),
            count, &blocks)
        != 0) {
        qCDebug(lcImages) << name_.c_str() << "free space unknown:" << tsk_LastError().c_str();
        blocks = 0;
    }
    free_ = blocks * fs_->block_size;
    return *free_;
}

} // namespace

std::shared_ptr<DiskImage> OpenFileSystemImage(std::unique_ptr<ImageBytes> bytes, std::string name)
{
    auto image = std::make_shared<TskDiskImage>(std::move(bytes), std::move(name));
    image->ReadLabel();
    return image;
}
