/*
 * Expands SZDD files through libmspack alone and makes the sets to expand. ExpandReference hands
 * the decoder a table of callbacks that work on plain descriptors; output gathers in a RefFile's
 * buffer and reaches the descriptor when room runs short, before a seek and at close.
 * CompressedFiles settles which files are read and in what order, and MakeSet writes files with
 * the names it looks for. A failed extraction or compression aborts the program.
 */
#include "bench/support/szdd_set.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mspack.h>
#include <random>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// --- The reference: libmspack over plain file descriptors, output gathered in 64 KiB -----

struct RefFile {
    int fd;
    bool output;
    // Bytes waiting in `buffer`. The position libmspack sees in an output file is the descriptor's
    // offset plus this.
    std::size_t used;
    unsigned char buffer[65536];
};

bool RefFlush(RefFile* f)
{
    std::size_t done = 0;
    // A write may take fewer bytes than asked, so the loop goes on from where the last one
    // stopped.
    while (done < f->used) {
        const ssize_t n = ::write(f->fd, f->buffer + done, f->used - done);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    f->used = 0;
    return true;
}

mspack_file* RefOpen(mspack_system*, const char* name, int mode)
{
    const bool output = mode == MSPACK_SYS_OPEN_WRITE;
    const int fd = output ? ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                          : ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto* f = static_cast<RefFile*>(std::malloc(sizeof(RefFile)));
    f->fd = fd;
    f->output = output;
    f->used = 0;
    return reinterpret_cast<mspack_file*>(f);
}

void RefClose(mspack_file* handle)
{
    auto* f = reinterpret_cast<RefFile*>(handle);
    if (f->output)
        RefFlush(f);
    ::close(f->fd);
    std::free(f);
}

int RefRead(mspack_file* handle, void* buffer, int bytes)
{
    return int(::read(reinterpret_cast<RefFile*>(handle)->fd, buffer, std::size_t(bytes)));
}

int RefWriteGathered(RefFile* f, void* buffer, int bytes)
{
    // With 65000 bytes waiting, 1000 more do not fit in the 536 left, so the buffer is flushed and
    // they start it anew. A block larger than the whole buffer goes straight out after the flush,
    // which keeps the bytes in order.
    if (std::size_t(bytes) > sizeof f->buffer - f->used && !RefFlush(f))
        return -1;
    if (std::size_t(bytes) > sizeof f->buffer)
        return int(::write(f->fd, buffer, std::size_t(bytes)));
    std::memcpy(f->buffer + f->used, buffer, std::size_t(bytes));
    f->used += std::size_t(bytes);
    return bytes;
}

int RefWrite(mspack_file* handle, void* buffer, int bytes)
{
    auto* f = reinterpret_cast<RefFile*>(handle);
    if (bytes == 1 && f->used < sizeof f->buffer) { // the decoder's usual call
        f->buffer[f->used++] = *static_cast<const unsigned char*>(buffer);
        return 1;
    }
    return RefWriteGathered(f, buffer, bytes);
}

int RefWritePlain(mspack_file* handle, void* buffer, int bytes)
{
    return RefWriteGathered(reinterpret_cast<RefFile*>(handle), buffer, bytes);
}

int RefSeek(mspack_file* handle, off_t offset, int mode)
{
    auto* f = reinterpret_cast<RefFile*>(handle);
    // The waiting bytes belong at the old position, so they are written before the offset moves.
    if (f->output && !RefFlush(f))
        return -1;
    const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET
        : mode == MSPACK_SYS_SEEK_CUR                ? SEEK_CUR
                                                     : SEEK_END;
    return ::lseek(f->fd, offset, whence) < 0 ? -1 : 0;
}

off_t RefTell(mspack_file* handle)
{
    auto* f = reinterpret_cast<RefFile*>(handle);
    const off_t at = ::lseek(f->fd, 0, SEEK_CUR);
    // The descriptor lags behind by what is waiting: 65536 bytes written and 100 gathered give
    // 65636.
    return at < 0 ? at : at + off_t(f->output ? f->used : 0);
}

void RefMessage(mspack_file*, const char*, ...) { }
void* RefAlloc(mspack_system*, size_t bytes)
{
    return std::malloc(bytes);
}
void RefFree(void* p)
{
    std::free(p);
}
void RefCopy(void* from, void* to, size_t bytes)
{
    // libmspack passes the source first, while memcpy takes the destination first.
    std::memcpy(to, from, bytes);
}

} // namespace

std::vector<fs::path> CompressedFiles(const fs::path& dir)
{
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (!name.empty() && name.back() == '_')
            files.push_back(e.path());
    }
    // A directory is listed in no fixed order; sorting gives every run the same sequence.
    std::sort(files.begin(), files.end());
    return files;
}

std::uint64_t ExpandReference(const fs::path& dir, const fs::path& out, bool byteFastPath)
{
    // The callbacks stand in the order of mspack_system's fields. `sys` must outlive the
    // decompressor, which keeps a pointer to it.
    mspack_system sys { RefOpen, RefClose, RefRead, byteFastPath ? RefWrite : RefWritePlain,
        RefSeek, RefTell, RefMessage, RefAlloc, RefFree, RefCopy, nullptr };
    msszdd_decompressor* szdd = mspack_create_szdd_decompressor(&sys);
    std::uint64_t total = 0;
    for (const fs::path& file : CompressedFiles(dir)) {
        msszddd_header* header = szdd->open(szdd, file.c_str());
        const fs::path target = out / file.filename();
        if (!header || szdd->extract(szdd, header, target.c_str()) != MSPACK_ERR_OK)
            std::abort();
        // The length is read before the close, which frees the header.
        total += std::uint64_t(header->length);
        szdd->close(szdd, header);
    }
    mspack_destroy_szdd_decompressor(szdd);
    return total;
}

// Text-like data (words from a small vocabulary), which compresses about as setup files do.
// A few distinct files are compressed by mscompress and copied under the other names.
void MakeSet(const fs::path& dir, int files, std::size_t kib)
{
    constexpr int kDistinct = 8;
    fs::create_directories(dir);
    std::mt19937 rng(17);
    const char* words[] = { "setup ", "install ", "windows ", "system ", "file ", "disk ", "copy ",
        "program ", "\r\n", "0x1F3A ", "velmora ", "group " };
    for (int i = 0; i < files; ++i) {
        const fs::path packed = dir / ("FILE" + std::to_string(i) + ".DAT_");
        if (i >= kDistinct) {
            // Files 0 to 7 were made earlier in this loop, so the source exists: file 13 is a copy
            // of file 5.
            fs::copy_file(dir / ("FILE" + std::to_string(i % kDistinct) + ".DAT_"), packed);
            continue;
        }
        const fs::path plain = dir / ("FILE" + std::to_string(i) + ".DAT");
        std::string text;
        while (text.size() < kib * 1024) {
            // 12 is the number of entries in `words` and must change with it. The fixed seed makes
            // the same text on every run.
            text += words[rng() % 12];
            if (rng() % 7 == 0)
                text += char('A' + rng() % 26);
        }
        // The temporary stream is closed at the end of this statement, so mscompress finds the
        // whole text on disk.
        std::ofstream(plain, std::ios::binary) << text;
        const std::string cmd = "mscompress '" + plain.string() + "' >/dev/null";
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        fs::remove(plain);
    }
}
