/*
 * Keeps the drive layout in memory and renders all of it to the map file on each change: the
 * mapping methods edit the entries and call Apply, which rewrites the file, empties the space
 * figures and write budgets and reloads the namespace. Figures and budgets therefore have to be
 * set after the last mapping call. The hooks answer space queries from the folder figures first
 * and the drive's second, and count budgets down as writes are granted. The constructor swaps in
 * its own environment and hooks; the destructor puts both back.
 */
#include "tests/support/temp_drives.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

const char* const kEnvNames[] = { "VELMORA_DRIVE_MAP", "XDG_CONFIG_HOME", "XDG_DATA_HOME" };

// The type word written to the map; DRIVE_FIXED and any type not listed come out as "fixed".
std::string KindName(int type)
{
    switch (type) {
    case DRIVE_REMOVABLE:
        return "removable";
    case DRIVE_CDROM:
        return "cdrom";
    case DRIVE_REMOTE:
        return "remote";
    default:
        return "fixed";
    }
}

} // namespace

TempDrives::TempDrives()
    : base_(folder_.Path())
{
    fs::create_directories(base_ / "config");
    fs::create_directories(base_ / "data");
    mapFile_ = base_ / "config" / "drives.ini";
    // Saved before the setenv calls below. A variable that was not set is kept as nullopt, so the
    // destructor can unset it instead of leaving it empty.
    for (const char* name : kEnvNames) {
        const char* v = std::getenv(name);
        savedEnv_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    setenv("VELMORA_DRIVE_MAP", mapFile_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base_ / "data").c_str(), 1);
    previousHooks_ = InstallDriveHooks(&hooks_);
    Apply();
}

TempDrives::~TempDrives()
{
    // hooks_ is a member and dies after this body, so the namespace must stop pointing at it
    // first.
    InstallDriveHooks(previousHooks_);
    for (const auto& [name, value] : savedEnv_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    DosNamespace::Instance().Reload();
}

// Pass an upper-case letter: the Windows tree is made for 'C' alone, and entries_ is keyed by the
// letter as given.
fs::path TempDrives::Map(char letter, int driveType, std::optional<fs::path> host, bool windowsTree)
{
    const fs::path folder = host ? *host : base_ / "drives" / std::string(1, letter);
    fs::create_directories(folder);
    if (letter == 'C' && windowsTree)
        fs::create_directories(folder / "WINDOWS" / "SYSTEM");
    entries_[letter] = Entry { driveType, { folder } };
    Apply();
    return folder;
}

void TempDrives::MapImages(char letter, int driveType, std::vector<fs::path> images)
{
    entries_[letter] = Entry { driveType, std::move(images) };
    Apply();
}

std::vector<fs::path> TempDrives::MapRemovableSet(char letter, std::vector<std::string> diskNames)
{
    std::vector<fs::path> folders;
    for (const auto& name : diskNames) {
        folders.push_back(base_ / "disks" / std::string(1, letter) / name);
        fs::create_directories(folders.back());
    }
    entries_[letter] = Entry { DRIVE_REMOVABLE, folders };
    Apply();
    return folders;
}

void TempDrives::SetPaths(std::optional<std::string> windows, std::optional<std::string> system)
{
    windows_ = std::move(windows);
    system_ = std::move(system);
    Apply();
}

// The text replaces any earlier raw text and is appended after the generated sections on every
// later Apply too. Lines without a section header of their own fall into the last section written.
void TempDrives::WriteRawMap(const std::string& text)
{
    raw_ = text;
    Apply();
}

void TempDrives::Apply()
{
    std::ostringstream map;
    map << "[Drives]\n";
    // Two disks in A: give "A=<base>/disks/A/DISK1;<base>/disks/A/DISK2,removable".
    for (const auto& [letter, entry] : entries_) {
        map << letter << '=';
        for (std::size_t i = 0; i < entry.folders.size(); ++i)
            map << (i ? ";" : "") << entry.folders[i].string();
        map << ',' << KindName(entry.type) << '\n';
    }
    if (windows_ || system_) {
        map << "[Paths]\n";
        if (windows_)
            map << "Windows=" << *windows_ << '\n';
        if (system_)
            map << "System=" << *system_ << '\n';
    }
    map << raw_;
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Reload below.
    std::ofstream(mapFile_, std::ios::binary | std::ios::trunc) << map.str();
    // The recorded queries are not cleared, so SpaceQueries spans the whole life of the object.
    hooks_.drives.clear();
    hooks_.folders.clear();
    hooks_.budgets.clear();
    DosNamespace::Instance().Reload();
}

void TempDrives::SetSpace(
    char letter, std::optional<std::uint64_t> freeBytes, std::optional<std::uint64_t> capacity)
{
    hooks_.drives[DosUpperLetter(letter)] = Space { freeBytes, capacity };
}

void TempDrives::SetFolderSpace(const fs::path& folder, std::optional<std::uint64_t> freeBytes,
    std::optional<std::uint64_t> capacity)
{
    hooks_.folders[folder.lexically_normal()] = Space { freeBytes, capacity };
}

// A budget of 0 refuses all further bytes, while nullopt removes the limit.
void TempDrives::FailWritesAfter(char letter, std::optional<std::uint64_t> bytes)
{
    if (bytes)
        hooks_.budgets[DosUpperLetter(letter)] = *bytes;
    else
        hooks_.budgets.erase(DosUpperLetter(letter));
}

const TempDrives::Space* TempDrives::Hooks::Find(char letter, const fs::path& folder) const
{
    // The innermost folder given that holds `folder`, else the drive's own figures.
    const Space* best = nullptr;
    std::size_t bestDepth = 0;
    const fs::path normal = folder.lexically_normal();
    for (const auto& [mount, space] : folders) {
        // Compares whole path components, so /t/d holds /t/d/x but not /t/dx. With figures for /t
        // (depth 2, counting the root) and /t/d (depth 3), a query for /t/d/x takes those of /t/d.
        const auto [m, f] = std::mismatch(mount.begin(), mount.end(), normal.begin(), normal.end());
        const std::size_t depth
            = static_cast<std::size_t>(std::distance(mount.begin(), mount.end()));
        if (m == mount.end() && depth > bestDepth) {
            best = &space;
            bestDepth = depth;
        }
    }
    if (best)
        return best;
    const auto it = drives.find(letter);
    return it == drives.end() ? nullptr : &it->second;
}

std::optional<std::uint64_t> TempDrives::Hooks::FreeBytes(char letter, const fs::path& folder)
{
    queries.push_back(folder);
    const Space* space = Find(letter, folder);
    return space ? space->freeBytes : std::nullopt;
}

std::optional<std::uint64_t> TempDrives::Hooks::Capacity(char letter, const fs::path& folder)
{
    queries.push_back(folder);
    const Space* space = Find(letter, folder);
    return space ? space->capacity : std::nullopt;
}

// With a budget of 40000, a write of 30000 is granted in full, the next 30000 gets 10000, and
// later ones get 0. A drive without a budget is granted what it asks for.
std::uint64_t TempDrives::Hooks::GrantWrite(char letter, std::uint64_t bytes)
{
    const auto it = budgets.find(letter);
    if (it == budgets.end())
        return bytes;
    const std::uint64_t granted = std::min(bytes, it->second);
    it->second -= granted;
    return granted;
}

fs::path TempDrives::Host(char letter) const
{
    // The namespace is asked first, as it knows which disk is inserted; the first folder mapped is
    // just the fallback.
    if (const auto root = DosNamespace::Instance().DriveRoot(letter))
        return *root;
    const auto it = entries_.find(letter);
    if (it != entries_.end() && !it->second.folders.empty())
        return it->second.folders.front();
    return base_ / "drives" / std::string(1, letter);
}

fs::path TempDrives::Disk(char letter, std::size_t index) const
{
    const auto it = entries_.find(letter);
    if (it == entries_.end() || index >= it->second.folders.size())
        throw std::out_of_range("no such disk");
    return it->second.folders[index];
}

// Writes the host file directly, so write budgets set with FailWritesAfter neither stop this nor
// are used up by it.
fs::path TempDrives::Write(char letter, const std::string& relative, std::string_view bytes)
{
    const fs::path path = Host(letter) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A file that cannot be opened reads as an empty string. Binary mode keeps line ends as they are.
std::string TempDrives::Read(const fs::path& host) const
{
    std::ifstream in(host, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
