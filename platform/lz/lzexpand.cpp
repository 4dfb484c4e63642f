/*
 * Copies one DosFile to another, expanding SZDD data through libmspack and passing other data
 * through unchanged. CopyLZFile reads the 14-byte header first; a matching signature leads to
 * lz_Expand, anything else to lz_PlainCopy. In lz_Expand the decoder reaches both files through
 * the callbacks in LzSystem, which find the copy in hand by its `copy` pointer, gather output in a
 * block and record failures in LzCopy. One global engine and its start count are shared without a
 * lock, and it holds a single current copy, so copies must not overlap.
 */
#include "platform/lz/lzexpand.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/lz/lz_log.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mspack.h>
#include <vector>

namespace {

constexpr std::array<unsigned char, 8> kSzddSignature
    = { 'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33 };
constexpr std::size_t kSzddHeaderSize = 14;
constexpr std::size_t kCopyBlock = 32768;

// A fixed 14-byte header: signature, method 'A', missing character, expanded length (LE32).
struct SzddHeader {
    bool valid = false;
    unsigned char method = 0;
    // 0 stands for no recorded character; GetExpandedName then keeps the name.
    unsigned char missingChar = 0;
    std::uint32_t length = 0;
};

// Leaves the file at its start whether or not a header is found, since both copy paths read on
// from the current position. A source shorter than 14 bytes comes back invalid and is therefore
// copied as it is.
SzddHeader lz_ReadHeader(DosFile& file)
{
    SzddHeader header;
    std::array<std::byte, kSzddHeaderSize> raw {};
    file.Seek(0);
    std::size_t got = 0;
    while (got < raw.size()) {
        std::size_t n = file.Read(std::span(raw).subspan(got));
        if (n == 0)
            break;
        got += n;
    }
    file.Seek(0);
    if (got < raw.size())
        return header;
    if (!std::equal(kSzddSignature.begin(), kSzddSignature.end(), raw.begin(),
            [](unsigned char a, std::byte b) { return a == std::to_integer<unsigned char>(b); }))
        return header;
    auto byteAt = [&](std::size_t i) { return std::to_integer<unsigned char>(raw[i]); };
    header.valid = true;
    header.method = byteAt(8);
    header.missingChar = byteAt(9);
    // Little-endian: the bytes 00 90 01 00 give 0x00019000, that is 102400.
    header.length = std::uint32_t(byteAt(10)) | std::uint32_t(byteAt(11)) << 8
        | std::uint32_t(byteAt(12)) << 16 | std::uint32_t(byteAt(13)) << 24;
    return header;
}

// --- libmspack over DosFile ------------------------------------------------------------
// The decompressor opens its files by name; the names "in" and "out" stand for the two
// DosFile objects of the copy in hand, so nothing touches the host behind DosFile's back.

struct LzCopy {
    DosFile* in = nullptr;
    DosFile* out = nullptr;
    std::uint64_t expected = 0; // the header's expanded length
    std::uint64_t written = 0; // bytes handed to `out`
    // The flags are set while the decoder runs, because libmspack sees just a failed call;
    // lz_Expand turns them into the matching LZERROR code.
    bool readFailed = false;
    bool writeFailed = false;
    bool overrun = false; // more output than the header promised: damaged data
    // The decompressor hands out its output a byte at a time; the bytes are gathered into
    // whole blocks, and every check is made once a block, when it is written.
    std::byte* block = nullptr;
    std::size_t blockSize = 0;
    std::size_t used = 0;

    bool FlushPending()
    {
        if (writeFailed || overrun)
            return false;
        if (used == 0)
            return true;
        // Tested before writing, so a block that would pass the promised length is dropped whole.
        // With 40000 expected, the first 32768 bytes go out; a second full block would make 65536
        // and sets overrun.
        if (written + used > expected) {
            overrun = true;
            return false;
        }
        // A short write counts as a failure, as does an exception, which must not travel through
        // libmspack's C code.
        try {
            if (out->Write(std::span(block, used)) != used)
                writeFailed = true;
        } catch (const EInOutError&) {
            writeFailed = true;
        }
        written += used;
        used = 0;
        return !writeFailed;
    }
};

struct LzSystem {
    mspack_system sys; // first member: libmspack hands us back this pointer
    LzCopy* copy = nullptr;
};

struct LzFile {
    LzCopy* copy;
    bool output;
};

// Null tells libmspack that the open failed: outside a copy, for an unknown name, or for a mode
// that does not fit the name, such as writing to "in".
mspack_file* lz_Open(mspack_system* self, const char* filename, int mode)
{
    auto* system = reinterpret_cast<LzSystem*>(self);
    if (!system->copy)
        return nullptr;
    bool output = std::strcmp(filename, "out") == 0;
    if (!output && std::strcmp(filename, "in") != 0)
        return nullptr;
    if (output != (mode == MSPACK_SYS_OPEN_WRITE))
        return nullptr;
    auto* file = static_cast<LzFile*>(std::malloc(sizeof(LzFile)));
    if (!file)
        return nullptr;
    file->copy = system->copy;
    file->output = output;
    return reinterpret_cast<mspack_file*>(file);
}

// Frees the handle alone; the DosFile behind it belongs to CopyLZFile's caller and stays open.
void lz_Close(mspack_file* file)
{
    std::free(file);
}

int lz_Read(mspack_file* handle, void* buffer, int bytes)
{
    auto* file = reinterpret_cast<LzFile*>(handle);
    if (file->output || bytes < 0)
        return -1;
    try {
        return int(
            file->copy->in->Read(std::span(static_cast<std::byte*>(buffer), std::size_t(bytes))));
    } catch (const EInOutError&) {
        file->copy->readFailed = true;
        return -1;
    }
}

// Pieces that do not fit the block's room, and the block's flush; off the per-byte path.
int lz_WriteSlow(LzCopy& copy, const std::byte* from, int bytes)
{
    if (bytes < 0)
        return -1;
    std::size_t left = std::size_t(bytes);
    while (left > 0) {
        // A full block is flushed when the next byte arrives, not when it fills up, so the last
        // bytes wait for the final flush in lz_Expand. blockSize must not be 0, or the loop would
        // copy nothing and not end.
        if (copy.used == copy.blockSize && !copy.FlushPending())
            return -1;
        const std::size_t n = std::min(left, copy.blockSize - copy.used);
        std::memcpy(copy.block + copy.used, from, n);
        copy.used += n;
        from += n;
        left -= n;
    }
    return bytes;
}

int lz_Write(mspack_file* handle, void* buffer, int bytes)
{
    // Only the output is opened for writing. The decoder writes one byte per call: append it.
    LzCopy& copy = *reinterpret_cast<LzFile*>(handle)->copy;
    if (bytes == 1 && copy.used < copy.blockSize) [[likely]] {
        copy.block[copy.used++] = *static_cast<const std::byte*>(buffer);
        return 1;
    }
    return lz_WriteSlow(copy, static_cast<const std::byte*>(buffer), bytes);
}

int lz_Seek(mspack_file* handle, off_t offset, int mode)
{
    auto* file = reinterpret_cast<LzFile*>(handle);
    // Gathered bytes belong at the old position, so they must reach the file before it moves.
    if (file->output && !file->copy->FlushPending())
        return -1;
    DosFile& f = file->output ? *file->copy->out : *file->copy->in;
    try {
        std::int64_t base = 0;
        if (mode == MSPACK_SYS_SEEK_CUR)
            base = std::int64_t(f.Position());
        else if (mode == MSPACK_SYS_SEEK_END)
            base = std::int64_t(f.Size());
        else if (mode != MSPACK_SYS_SEEK_START)
            return -1;
        std::int64_t target = base + std::int64_t(offset);
        if (target < 0)
            return -1;
        f.Seek(std::uint64_t(target));
        return 0;
    } catch (const EInOutError&) {
        return -1;
    }
}

off_t lz_Tell(mspack_file* handle)
{
    auto* file = reinterpret_cast<LzFile*>(handle);
    // The file's position lags behind the decoder's by the bytes still gathered; flushing first
    // makes the two agree.
    if (file->output && !file->copy->FlushPending())
        return -1;
    DosFile& f = file->output ? *file->copy->out : *file->copy->in;
    try {
        return off_t(f.Position());
    } catch (const EInOutError&) {
        return -1;
    }
}

void lz_Message(mspack_file*, const char*, ...) { }
void* lz_Alloc(mspack_system*, size_t bytes)
{
    return std::malloc(bytes);
}
void lz_Free(void* ptr)
{
    std::free(ptr);
}
// libmspack passes the source first, the reverse of memcpy.
void lz_Copy(void* src, void* dest, size_t bytes)
{
    std::memcpy(dest, src, bytes);
}

// The decompressor keeps the address of system.sys, so a started engine must stay where it is.
struct LzEngine {
    LzSystem system {};
    msszdd_decompressor* szdd = nullptr;
    std::vector<std::byte> block; // the plain-copy buffer, reused for every file

    bool Start()
    {
        // Filled by position, so the order must follow mspack_system's own, including the null at
        // its end.
        system.sys = mspack_system { lz_Open, lz_Close, lz_Read, lz_Write, lz_Seek, lz_Tell,
            lz_Message, lz_Alloc, lz_Free, lz_Copy, nullptr };
        int selftest = 0;
        // Fails when the library was built with a different off_t width, which would garble what
        // lz_Seek and lz_Tell exchange with it.
        MSPACK_SYS_SELFTEST(selftest);
        if (selftest != MSPACK_ERR_OK)
            return false;
        szdd = mspack_create_szdd_decompressor(&system.sys);
        if (!szdd)
            return false;
        block.resize(kCopyBlock);
        return true;
    }
    // Also clears up after a Start that failed midway, hence the null test.
    void Stop()
    {
        if (szdd)
            mspack_destroy_szdd_decompressor(szdd);
        szdd = nullptr;
        block.clear();
        block.shrink_to_fit();
    }
};

LzEngine g_engine;
int g_starts = 0;

// Reads on from the source's current position until a read returns 0, so an empty source gives 0.
// Blocks written before a failure stay in the target.
long lz_PlainCopy(LzEngine& engine, DosFile& source, DosFile& target)
{
    long total = 0;
    for (;;) {
        std::size_t n = 0;
        try {
            n = source.Read(engine.block);
        } catch (const EInOutError&) {
            return LZERROR_READ;
        }
        if (n == 0)
            return total;
        try {
            if (target.Write(std::span(engine.block).first(n)) != n)
                return LZERROR_WRITE;
        } catch (const EInOutError&) {
            return LZERROR_WRITE;
        }
        total += long(n);
    }
}

long lz_Expand(LzEngine& engine, const SzddHeader& header, DosFile& source, DosFile& target)
{
    // Tested before the decoder runs, so the target is still untouched.
    if (header.method != 'A')
        return LZERROR_UNKNOWNALG;
    LzCopy copy;
    copy.in = &source;
    copy.out = &target;
    copy.expected = header.length;
    copy.block = engine.block.data();
    copy.blockSize = engine.block.size();
    // lz_Open finds the two files through this pointer. It points at a local and must be cleared
    // before returning.
    engine.system.copy = &copy;
    int err = MSPACK_ERR_OK;
    msszddd_header* opened = engine.szdd->open(engine.szdd, "in");
    if (!opened) {
        err = engine.szdd->last_error(engine.szdd);
    } else {
        err = engine.szdd->extract(engine.szdd, opened, "out");
        engine.szdd->close(engine.szdd, opened);
    }
    // The tail, up to one full block, is still in memory. This flush can itself set writeFailed or
    // overrun, so the flags are tested after it.
    if (err == MSPACK_ERR_OK)
        copy.FlushPending();
    engine.system.copy = nullptr;
    if (copy.writeFailed)
        return LZERROR_WRITE;
    if (copy.readFailed || copy.overrun) {
        qCDebug(lcLz) << "damaged compressed data in" << source.Name().c_str();
        return LZERROR_READ;
    }
    if (err == MSPACK_ERR_NOMEMORY)
        return LZERROR_GLOBALLOC;
    if (err == MSPACK_ERR_WRITE)
        return LZERROR_WRITE;
    if (err != MSPACK_ERR_OK)
        return LZERROR_READ;
    // A truncated file decodes to fewer bytes than its header promised.
    if (copy.written != copy.expected) {
        qCDebug(lcLz) << source.Name().c_str() << "expands to" << copy.written << "bytes of"
                      << copy.expected;
        return LZERROR_READ;
    }
    return long(copy.written);
}

bool lz_IsNameChar(unsigned char c)
{
    if (std::isalnum(c))
        return true;
    // strchr also matches the terminating zero, so c == 0 needs its own test.
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

} // namespace

int LZStart()
{
    // A failed start leaves the count at 0, so no LZDone is owed for it.
    if (g_starts == 0 && !g_engine.Start()) {
        g_engine.Stop();
        return 0;
    }
    ++g_starts;
    return 1;
}

void LZDone()
{
    if (g_starts == 0)
        return;
    if (--g_starts == 0)
        g_engine.Stop();
}

long CopyLZFile(DosFile& source, DosFile& target)
{
    if (!source.IsOpen())
        return LZERROR_BADINHANDLE;
    if (!target.IsOpen())
        return LZERROR_BADOUTHANDLE;
    // Without an outer LZStart the engine is started for this copy and released again below, also
    // when the copy returns an error.
    bool ownStart = g_starts == 0;
    if (ownStart && !LZStart())
        return LZERROR_GLOBALLOC;
    long result = 0;
    try {
        SzddHeader header = lz_ReadHeader(source);
        result = header.valid ? lz_Expand(g_engine, header, source, target)
                              : lz_PlainCopy(g_engine, source, target);
    } catch (const EInOutError&) {
        result = LZERROR_READ;
    }
    if (ownStart)
        LZDone();
    return result;
}

// SETUP.EX_ with a recorded E becomes SETUP.EXE. A name without the trailing '_' returns before
// the file is opened.
std::string GetExpandedName(const std::string& dosName)
{
    if (dosName.empty() || dosName.back() != '_')
        return dosName;
    DosFile file;
    if (!file.Open(dosName, DosFile::Mode::Read))
        return dosName;
    SzddHeader header;
    try {
        header = lz_ReadHeader(file);
    } catch (const EInOutError&) {
        return dosName;
    }
    if (!header.valid || header.missingChar == 0 || !lz_IsNameChar(header.missingChar))
        return dosName;
    // Keep the case the name was written in: a lower-case name gets a lower-case letter.
    const std::size_t start = DosNameStart(dosName);
    // Case is judged from `start` on, so what comes before it has no say. For "setup.ex_" a
    // recorded E becomes e; a name with both cases, or without letters, keeps the character as
    // recorded.
    bool hasLower = false, hasUpper = false;
    for (std::size_t i = start; i < dosName.size(); ++i) {
        hasLower |= std::islower(static_cast<unsigned char>(dosName[i])) != 0;
        hasUpper |= std::isupper(static_cast<unsigned char>(dosName[i])) != 0;
    }
    char c = char(header.missingChar);
    if (hasLower && !hasUpper)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    else if (hasUpper && !hasLower)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string result = dosName;
    result.back() = c;
    return result;
}
