/*
 * Feeds bytes into a streaming XXH3-128 state and turns the result into a text of prefix, byte
 * count and digest. Update advances the state and the count together, and Text reads both. OfFile
 * runs a whole file through the same two steps, so a writer that hashed its output in order gets
 * the same text as a later look at the disk.
 */
#include "platform/dos/content_hash.h"

#include <QCryptographicHash>
#include <QFile>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <xxhash.h>

namespace {

constexpr std::string_view kPrefix = "xxh3:";
constexpr std::size_t kReadBlock = 1u << 16;

// Records written before this digest: a SHA-256 as 64 lower-case hex digits.
bool IsSha256Text(const std::string& text)
{
    // An XXH3 text can never pass, as its prefix has characters outside this set. Upper-case
    // digits are refused too.
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string Sha256Of(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return hash.result().toHex().toStdString();
}

} // namespace

struct ContentHash::State {
    XXH3_state_t* xxh = nullptr;
    State()
        : xxh(XXH3_createState())
    {
        if (!xxh || XXH3_128bits_reset(xxh) != XXH_OK)
            throw std::bad_alloc();
    }
    ~State() { XXH3_freeState(xxh); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

ContentHash::ContentHash()
    : state_(std::make_unique<State>())
{
}

// Defaulted here, where State is complete, because unique_ptr must be able to delete it.
ContentHash::~ContentHash() = default;
ContentHash::ContentHash(ContentHash&&) noexcept = default;
ContentHash& ContentHash::operator=(ContentHash&&) noexcept = default;

void ContentHash::Update(std::span<const std::byte> bytes)
{
    if (!valid_ || bytes.empty())
        return;
    XXH3_128bits_update(state_->xxh, bytes.data(), bytes.size());
    length_ += bytes.size();
}

std::string ContentHash::Text() const
{
    if (!valid_)
        return {};
    // The canonical form has a fixed byte order, so the text is the same on hosts of either
    // endianness.
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_->xxh));
    static const char hex[] = "0123456789abcdef";
    std::string text = std::string(kPrefix) + std::to_string(length_) + ":";
    for (const unsigned char b : canonical.digest) {
        // High half first: the byte 0x3A adds "3a".
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

std::string ContentHash::OfFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    ContentHash hash;
    std::array<std::byte, kReadBlock> block;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return {};
        }
        // An empty file ends here at once and still gets a text, "xxh3:0:" and a digest; empty
        // text is left to mean failure.
        if (n == 0)
            break;
        hash.Update(std::span(block).first(std::size_t(n)));
    }
    ::close(fd);
    return hash.Text();
}

bool ContentHash::FileMatches(const std::filesystem::path& file, const std::string& recorded)
{
    if (IsSha256Text(recorded))
        return Sha256Of(file) == recorded;
    return OfFile(file) == recorded;
}
