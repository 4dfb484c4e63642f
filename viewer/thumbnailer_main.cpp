// artvane-thumbnailer SIZE IN OUT: the thumbnailer file managers run, once for every file they
// show. The thumbnails of `artvane --thumbnail`. The program itself links no Qt: an icon file
// it draws on its own, and only for other files (metafiles, bitmaps, modules) does it load the
// picture module, which links Qt Gui and the picture code. A folder of thousands of icons does
// not wait, file after file, for the dynamic linker to bring in Qt's fifty libraries.

#include "platform/binary/source.h"
#include "platform/dos/xdg_folders.h"
#include "platform/pictures/png_writer.h"
#include "viewer/thumbnail_command_common.h"
#include "viewer/thumbnail_icon.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class HostFile final : public binary::FileReader {
public:
    // Not blocking: a FIFO named as the input must not hold the service up.
    explicit HostFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
    }
    ~HostFile() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    // The size of a regular file; none for anything else.
    std::optional<std::uint64_t> Size() const
    {
        struct stat st { };
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return std::uint64_t(st.st_size);
    }
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override
    {
        while (!out.empty()) {
            const ssize_t n = ::pread(fd_, out.data(), out.size(), off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            out = out.subspan(std::size_t(n));
            offset += std::uint64_t(n);
        }
        return true;
    }

private:
    int fd_ = -1;
};

// Without a drive map every host file is on Z:, the host root; a map may leave it on none,
// and the picture module then says so, as for every other file. Where the map is read from
// is the DOS layer's rule: $VELMORA_DRIVE_MAP, else velmora/drives.ini in the XDG
// configuration folder; a file that is not there is no map.
bool DriveMapInForce()
{
    const auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    fs::path map = env("VELMORA_DRIVE_MAP");
    if (map.empty()) {
        const fs::path config = XdgConfigHome();
        if (config.empty())
            return false;
        map = config / "velmora" / "drives.ini";
    }
    std::error_code ec;
    return fs::exists(map, ec) || ec;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// As the thumbnail command writes: a file of exactly that name (tumbler makes it and reads
// the one it holds open) is emptied and written in place; otherwise a new one is made under a
// temporary name and renamed, wholly or not at all. False, leaving nothing behind, for
// anything else: the picture module then writes it or names the fault.
bool WriteThumbnail(const std::string& out, const std::vector<std::uint8_t>& png)
{
    struct stat st { };
    if (::lstat(out.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0)
            return false;
        const int fd = ::open(out.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok = WriteAll(fd, png);
        return ::close(fd) == 0 && ok;
    }
    if (errno != ENOENT)
        return false;
    const fs::path target(out);
    const fs::path temp = target.parent_path()
        / ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, png);
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), out.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// The thumbnail of an icon file or a module's icon drawn here; false when the file is not one
// this program reads on its own.
bool IconThumbnail(int maxSide, const std::string& in, const std::string& out)
{
    if (in.find("::") != std::string::npos || DriveMapInForce())
        return false; // a file inside a disk image, or a drive map: the DOS layer's work
    HostFile file(in);
    const auto size = file.Size();
    if (!size)
        return false;
    binary::Source source(file, *size);
    try {
        const auto image = ReadLargestIconImage(source);
        if (!image)
            return false;
        const auto [w, h] = FitThumbnail(image->width, image->height, maxSide, true);
        return WriteThumbnail(
            out, EncodeIconPixels(ScaleIconPixels(*image, w, h), kThumbnailPngLevel));
    } catch (const std::exception&) {
        return false; // out of memory, or the PNG cannot be made: the module says why
    }
}

// The picture module: installed in the library folder, as far from this program as the
// build set it (the build tree keeps the same layout).
int RunPictureModule(int argc, char** argv)
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path module = (ec ? fs::path(argv[0]) : self).parent_path() / VELMORA_PICTURE_MODULE;
    void* handle = ::dlopen(module.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        std::cerr << "artvane-thumbnailer: cannot load the picture module: " << ::dlerror() << '\n';
        return 1;
    }
    using Entry = int (*)(int, char**);
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "artvane_thumbnail_process"));
    if (!entry) {
        std::cerr << "artvane-thumbnailer: " << module.string()
                  << " is not the picture module: " << ::dlerror() << '\n';
        return 1;
    }
    return entry(argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    constexpr const char* kUsage = "usage: artvane-thumbnailer SIZE IN OUT.png\n";
    if (args.size() == 1 && args[0] == "--help") {
        std::cout << kUsage;
        return 0;
    }
    // Said here: the module's own messages name artvane's --thumbnail.
    if (args.size() != 3) {
        std::cerr << kUsage;
        return 2;
    }
    const auto side = ParseThumbnailSide(args[0]);
    if (!side) {
        std::cerr << "artvane-thumbnailer: the thumbnail size must be a whole number from 1 to "
                  << kMaxThumbnailSide << ", not \"" << args[0] << "\"\n"
                  << kUsage;
        return 2;
    }
    if (IconThumbnail(*side, args[1], args[2]))
        return 0;
    return RunPictureModule(argc, argv);
}
