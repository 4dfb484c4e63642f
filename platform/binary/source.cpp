#include "platform/binary/source.h"

#include <cstring>

namespace {

constexpr std::uint64_t kPageBytes = 16 * 1024;
// Fully associative, least recently used: a walk hops between a few directories and the data
// they name, and an unlucky layout must not make two of them evict each other on every read.
constexpr std::size_t kPageSlots = 32;

} // namespace

namespace binary {

Source::Source(std::span<const std::uint8_t> bytes)
    : bytes_(bytes)
    , size_(bytes.size())
{
}

Source::Source(FileReader& file, std::uint64_t size)
    : file_(&file)
    , size_(size)
{
}

bool Source::Read(std::uint64_t offset, std::span<std::uint8_t> out)
{
    if (!Contains(offset, out.size()))
        return false;
    if (!file_) {
        if (!out.empty())
            std::memcpy(out.data(), bytes_.data() + offset, out.size());
        return true;
    }
    // Images and tables larger than a page are read once; caching them would only push out
    // the directory pages.
    if (out.size() > kPageBytes)
        return ReadFile(offset, out);
    while (!out.empty()) {
        const std::uint64_t number = offset / kPageBytes;
        const Page* page = FilePage(number);
        if (!page)
            return false;
        const std::size_t at = std::size_t(offset - number * kPageBytes);
        const std::size_t n = std::min(out.size(), page->bytes.size() - at);
        if (n == 0)
            return false;
        std::memcpy(out.data(), page->bytes.data() + at, n);
        out = out.subspan(n);
        offset += n;
    }
    return true;
}

Source::Page* Source::FilePage(std::uint64_t number)
{
    ++clock_;
    // A walk keeps a few pages hot; the hint finds them without a scan.
    std::uint8_t& hint = hints_[std::size_t(number % hints_.size())];
    if (hint < pages_.size() && pages_[hint].number == number) {
        pages_[hint].used = clock_;
        return &pages_[hint];
    }
    std::size_t victim = 0;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].number == number) {
            pages_[i].used = clock_;
            hint = std::uint8_t(i);
            return &pages_[i];
        }
        if (pages_[i].used < pages_[victim].used)
            victim = i;
    }
    if (pages_.size() < kPageSlots) {
        pages_.emplace_back();
        victim = pages_.size() - 1;
    }
    Page& page = pages_[victim];
    page.number = UINT64_MAX;
    page.bytes.resize(
        std::size_t(std::min<std::uint64_t>(kPageBytes, size_ - number * kPageBytes)));
    if (!ReadFile(number * kPageBytes, page.bytes))
        return nullptr;
    page.number = number;
    page.used = clock_;
    hint = std::uint8_t(victim);
    return &page;
}

bool Source::ReadFile(std::uint64_t offset, std::span<std::uint8_t> out)
{
    return file_->ReadAt(offset, out);
}

} // namespace binary
