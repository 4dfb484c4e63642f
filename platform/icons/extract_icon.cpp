#include "platform/icons/extract_icon.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/icons/icon_extraction.h"
#include "platform/icons/icons_log.h"
#include "platform/pictures/icon.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <list>
#include <mutex>

namespace {

using namespace icon_extraction;

// --- Parsed modules by file ------------------------------------------------------------------
// The icon list box asks for one icon per painted cell; walking the module's directories
// again for each would make showing every icon quadratic in their number. A module is parsed
// once per version of its file (path, size and modification time).

struct ModuleKey {
    std::filesystem::path host;
    std::uint64_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const ModuleKey&) const = default;
};

class ModuleCache {
public:
    static ModuleCache& Instance()
    {
        static ModuleCache cache;
        return cache;
    }

    // Runs `use` on the module parsed for `key`, parsing it first when it is not kept.
    template <class Use>
    auto With(const ModuleKey& key, binary::Source& src, IconFileKind kind, Use use)
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(
            entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
        if (it == entries_.end()) {
            qCDebug(lcIcons) << "parsing module" << key.host.c_str();
            entries_.emplace_front(key, ParseModule(src, kind));
            if (entries_.size() > kKept)
                entries_.pop_back();
            it = entries_.begin();
        } else if (it != entries_.begin()) {
            entries_.splice(entries_.begin(), entries_, it);
            it = entries_.begin();
        }
        return use(it->second);
    }

    void Clear()
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    static constexpr std::size_t kKept = 4;
    std::mutex mutex_;
    std::list<std::pair<ModuleKey, ParsedModule>> entries_;
};

// The version of a file: its modification time taken before it is opened, its size from the
// open file. A file replaced in between is then parsed under a key that no later look-up
// asks for again. None when the file is not to be kept.
std::optional<ModuleKey> KeyOf(const std::string& dosName)
{
    const auto host = DosNamespace::Instance().ToHost(dosName);
    if (!host)
        return std::nullopt;
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(*host, ec);
    if (ec)
        return std::nullopt;
    // File times advance in clock ticks of a few milliseconds: a file written again within
    // the same tick keeps its time. One changed that recently is parsed afresh each time.
    constexpr auto kSettled = std::chrono::seconds(2);
    if (modified > std::filesystem::file_time_type::clock::now() - kSettled)
        return std::nullopt;
    return ModuleKey { *host, 0, modified };
}

std::optional<ModuleKey> Sized(std::optional<ModuleKey> key, const IconSource& source)
{
    if (key)
        key->size = source.Size();
    return key;
}

} // namespace

// --- By DOS name ---------------------------------------------------------------------------

IconCountResult CountIconsInFile(const std::string& dosName)
{
    const auto version = KeyOf(dosName);
    DosFile file;
    if (!file.Open(dosName, DosFile::Mode::Read)) {
        IconCountResult result;
        result.problem = dosName + ": the file cannot be opened";
        qCDebug(lcIcons) << result.problem.c_str();
        return result;
    }
    IconCountResult result;
    try {
        IconSource source(file);
        const auto key = Sized(version, source);
        result = Count(source, [&](IconFileKind kind) {
            if (!key)
                return GroupCount(ParseModule(source, kind));
            return ModuleCache::Instance().With(
                *key, source, kind, [](ParsedModule& parsed) { return GroupCount(parsed); });
        });
        if (!result.problem.empty())
            qCDebug(lcIcons) << "no icons:" << result.problem.c_str();
    } catch (const EInOutError& e) { // the file's size cannot be had
        result = {};
        result.problem = e.what();
    }
    if (!result.problem.empty())
        result.problem = dosName + ": " + result.problem;
    return result;
}

int ExtractIconCount(const std::string& dosName)
{
    return CountIconsInFile(dosName).count;
}

namespace {

// The same by DOS name, modules parsed once per version of their file.
std::optional<Bytes> ExtractFromFile(const std::string& dosName, int index, std::string* problem,
    const IconFileRead& readIconFile, const ModuleRead& readModule)
{
    if (index < 0)
        return std::nullopt;
    const auto version = KeyOf(dosName);
    DosFile file;
    if (!file.Open(dosName, DosFile::Mode::Read)) {
        if (problem)
            *problem = dosName + ": the file cannot be opened";
        return std::nullopt;
    }
    try {
        IconSource source(file);
        const auto key = Sized(version, source);
        std::string why;
        const auto read = Read(source, index, &why, readIconFile, [&](IconFileKind kind) {
            if (!key) {
                ParsedModule parsed = ParseModule(source, kind);
                return readModule(source, parsed, index);
            }
            return ModuleCache::Instance().With(*key, source, kind,
                [&](ParsedModule& parsed) { return readModule(source, parsed, index); });
        });
        if (!read) {
            qCDebug(lcIcons) << "icon" << index << "not read:" << why.c_str();
            if (problem)
                *problem = dosName + ": " + why;
        }
        return read;
    } catch (const EInOutError& e) { // damage inside the file was answered above
        qCDebug(lcIcons) << "icon" << index << "of" << dosName.c_str() << "not read:" << e.what();
        if (problem)
            *problem = dosName + ": " + e.what();
        return std::nullopt;
    }
}

} // namespace

std::optional<std::vector<std::uint8_t>> ExtractIconImage(
    const std::string& dosName, int index, IconImagePick pick)
{
    return ExtractFromFile(dosName, index, nullptr, ImageOfIconFile(pick), ImageOfGroup(pick));
}

std::optional<std::vector<std::uint8_t>> ExtractIconGroupFile(
    const std::string& dosName, int index, std::string* problem)
{
    return ExtractFromFile(dosName, index, problem, IconFileOfIconFile, ReadGroupFile);
}

void ForgetParsedIconModules()
{
    ModuleCache::Instance().Clear();
}

std::unique_ptr<TIcon> ExtractIcon(const std::string& dosName, int index)
{
    const auto image = ExtractIconImage(dosName, index);
    if (!image)
        return nullptr;
    auto icon = std::make_unique<TIcon>();
    try {
        icon->LoadFromResourceImage(*image, dosName);
    } catch (const std::exception& e) {
        qCDebug(lcIcons) << "icon" << index << "of" << dosName.c_str()
                         << "not decoded:" << e.what();
        return nullptr; // the list box leaves the cell empty
    }
    return icon;
}
