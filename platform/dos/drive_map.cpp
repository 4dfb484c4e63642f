/*
 * Turns INI text into drive letters with their host folders, and finds the further disks of a
 * numbered set. LoadDriveMap decodes the file to UTF-8, hands it to ParseDriveMap with the file's
 * own folder as the base for relative entries, then adds the default drives. DriveMapPath only
 * picks the file name. FindNumberedDisks stands apart from the map and reads the host folder
 * around one disk. Nothing is kept between calls, but loading may create folders on the host.
 */
#include "platform/dos/drive_map.h"

#include "platform/dos/dos_log.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/xdg_folders.h"
#include "platform/text/text.h"

#include <QDir>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

std::string map_Env(const char* name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null;
    // unset and empty therefore look alike to callers.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

int map_DriveType(std::string_view kind)
{
    const std::pair<const char*, int> kinds[] = { { "fixed", DRIVE_FIXED },
        { "removable", DRIVE_REMOVABLE }, { "cdrom", DRIVE_CDROM }, { "remote", DRIVE_REMOTE } };
    for (const auto& [name, code] : kinds) {
        if (EqualsIgnoreAsciiCase(kind, name))
            return code;
    }
    // DRIVE_UNKNOWN is 0, so the caller can use the result directly as "was this a type word?".
    return DRIVE_UNKNOWN;
}

// Safe to repeat: folders that exist are left as they are. Errors go into `ec` and are not looked
// at, so the path comes back even when nothing could be created.
std::optional<fs::path> map_MakeDefaultC()
{
    // Without a home folder there is no per-user drive to make.
    if (XdgDataHome().empty())
        return std::nullopt;
    const fs::path root = XdgDataHome() / "velmora" / "drive_c";
    std::error_code ec;
    fs::create_directories(root / "WINDOWS" / "SYSTEM", ec);
    const fs::path winIni = root / "WINDOWS" / "WIN.INI";
    // Opening an ofstream truncates, so an existing WIN.INI must be left alone or its settings
    // would be lost on each load.
    if (!fs::exists(winIni, ec))
        std::ofstream(winIni, std::ios::binary).flush();
    return root;
}

} // namespace

DriveMap ParseDriveMap(std::string_view text, const fs::path& baseDir)
{
    DriveMap map;
    std::string section;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto nl = text.find('\n', at);
        // The last line may lack a newline: substr with npos then takes the rest, and `at` moves
        // to the end to stop the loop.
        std::string_view raw = text.substr(at, nl == std::string_view::npos ? nl : nl - at);
        at = nl == std::string_view::npos ? text.size() : nl + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        const IniLine line = ParseIniLine(raw);
        if (line.kind == IniLine::Section) {
            section = LowerAscii(line.name);
            continue;
        }
        if (line.kind != IniLine::Entry || !line.hasEquals)
            continue;
        std::string key(line.name);
        const std::string_view value = line.value;
        // An empty value keeps the default. A repeated key replaces the earlier one, unlike a
        // repeated drive letter below.
        if (section == "paths") {
            if (EqualsIgnoreAsciiCase(key, "Windows") && !value.empty())
                map.windowsDir = value;
            else if (EqualsIgnoreAsciiCase(key, "System") && !value.empty())
                map.systemDir = value;
            continue;
        }
        if (section != "drives")
            continue;
        // Both "A" and "A:" name the drive.
        if (key.size() == 2 && key[1] == ':')
            key.pop_back();
        if (key.size() != 1 || !IsDriveLetter(key[0]) || value.empty())
            continue;
        const char letter = DosUpperLetter(key[0]);
        std::string_view folders = value;
        int type = DRIVE_FIXED;
        // Only the text after the last comma can be a type, and only if it is a known word:
        // "/data/x,y" stays one fixed folder, while "/data/x,y,cdrom" gives the folder "/data/x,y"
        // and DRIVE_CDROM.
        const auto comma = value.rfind(',');
        if (comma != std::string_view::npos) {
            if (const int named = map_DriveType(TrimBlanks(value.substr(comma + 1)))) {
                type = named;
                folders = TrimBlanks(value.substr(0, comma));
            }
        }
        MappedDrive drive { letter, type, {} };
        std::size_t i = 0;
        // `<=` lets `i` reach the end after a trailing ';': that last piece is empty, adds no
        // disk, and the missing separator ends the loop.
        while (i <= folders.size()) {
            // Only a removable drive holds several disks; for other types a ';' is part of the
            // folder's name.
            const auto semi
                = type == DRIVE_REMOVABLE ? folders.find(';', i) : std::string_view::npos;
            const std::string_view one = TrimBlanks(folders.substr(
                i, semi == std::string_view::npos ? std::string_view::npos : semi - i));
            if (!one.empty()) {
                fs::path p = one.substr(0, 2) == "~/" ? fs::path(map_Env("HOME")) / one.substr(2)
                                                      : fs::path(one);
                if (p.is_relative())
                    p = baseDir / p;
                // Works on the text alone, so the folder need not exist and symbolic links are not
                // followed.
                drive.disks.push_back(p.lexically_normal());
            }
            if (semi == std::string_view::npos)
                break;
            i = semi + 1;
        }
        // A value such as ",removable" names a type but no folder. Skipping it here leaves the
        // letter free for a later line.
        if (drive.disks.empty())
            continue;
        const bool taken = std::any_of(map.drives.begin(), map.drives.end(),
            [&](const MappedDrive& d) { return d.letter == letter; });
        if (taken)
            continue; // first entry wins, as in any INI file
        map.drives.push_back(std::move(drive));
    }
    return map;
}

fs::path DriveMapPath()
{
    const std::string env = map_Env("VELMORA_DRIVE_MAP");
    if (!env.empty())
        return fs::path(env);
    const fs::path config = XdgConfigHome();
    return config.empty() ? fs::path() : config / "velmora" / "drives.ini";
}

DriveMap LoadDriveMap(const fs::path& file)
{
    DriveMap map;
    std::ifstream in;
    if (!file.empty())
        in.open(file, std::ios::binary);
    const bool haveMap = in.is_open() && static_cast<bool>(in);
    if (haveMap) {
        std::ostringstream text;
        text << in.rdbuf();
        // Made absolute first, since a bare file name has an empty parent path and relative
        // folders would then have no fixed base.
        map = ParseDriveMap(DecodeText(text.str()).utf8, fs::absolute(file).parent_path());
    }
    qCDebug(lcDos) << "drive map" << file.c_str() << (haveMap ? "read:" : "missing:")
                   << map.drives.size() << "drives";
    // The two defaults have different conditions: a readable but empty map file still gets C:, yet
    // no Z:.
    const auto hasC = std::any_of(
        map.drives.begin(), map.drives.end(), [](const MappedDrive& d) { return d.letter == 'C'; });
    if (!hasC)
        if (const auto c = map_MakeDefaultC())
            map.drives.push_back(MappedDrive { 'C', DRIVE_FIXED, { *c } });
    // The host root is there to browse; an install may not change it (hostRoot).
    if (!haveMap)
        map.drives.push_back(MappedDrive { 'Z', DRIVE_FIXED, { fs::path("/") }, true });
    return map;
}

namespace {

// A disk's name as a stem, a number and what follows it: "DISK1" is DISK, 1 and nothing;
// "disk_01.img" is disk_, 1 and .img (a file's number is the last one before its extension).
struct NumberedName {
    std::string stem;
    unsigned number = 0;
    std::string suffix;
};

// Gives nullopt for a name without digits at its end. For a folder the dot is no extension:
// "DISK.1" splits into "DISK.", 1 and nothing.
std::optional<NumberedName> map_SplitNumber(const std::string& name, bool isFile)
{
    std::size_t end = name.size();
    if (isFile) {
        const auto dot = name.rfind('.');
        // A leading dot starts a hidden name rather than an extension, so the whole name is
        // searched for digits.
        if (dot != std::string::npos && dot > 0)
            end = dot;
    }
    std::size_t begin = end;
    while (begin > 0 && name[begin - 1] >= '0' && name[begin - 1] <= '9')
        --begin;
    // Six digits at most: a longer run is no disk number.
    if (begin == end || end - begin > 6)
        return std::nullopt;
    // stoul cannot throw here: the run holds one to six digits.
    return NumberedName { name.substr(0, begin),
        static_cast<unsigned>(std::stoul(name.substr(begin, end - begin))), name.substr(end) };
}

} // namespace

std::vector<fs::path> FindNumberedDisks(const fs::path& firstDisk)
{
    fs::path disk = firstDisk.lexically_normal();
    // "/x/DISK1/" has an empty file name after its last slash; the parent path drops the slash so
    // that DISK1 can be split.
    if (!disk.has_filename())
        disk = disk.parent_path();
    std::error_code ec;
    // Folders make a set of folders, disk images one of images.
    const bool isFile = fs::is_regular_file(disk, ec);
    const std::string name = disk.filename().string();
    const auto first = map_SplitNumber(name, isFile);
    if (!first)
        return { firstDisk };
    const std::string stemKey = DosCaseKey(first->stem);
    const std::string suffixKey = DosCaseKey(first->suffix);
    const fs::path parent = disk.parent_path();
    // The siblings by number, however it is written (DISK2, disk02, Disk_2 beside DISK_1 ...);
    // of several names for one number, the one spelt like the first disk wins, else the
    // smallest.
    std::unordered_map<unsigned, std::pair<bool, std::string>> byNumber;
    // If the folder cannot be opened the loop has no entries, and the first disk is returned
    // alone.
    for (const auto& e : fs::directory_iterator(parent, ec)) {
        if (isFile ? !e.is_regular_file(ec) : !e.is_directory(ec))
            continue;
        const std::string sibling = e.path().filename().string();
        const auto numbered = map_SplitNumber(sibling, isFile);
        if (!numbered || DosCaseKey(numbered->stem) != stemKey
            || DosCaseKey(numbered->suffix) != suffixKey)
            continue;
        const bool spelt = numbered->stem == first->stem && numbered->suffix == first->suffix;
        auto [it, inserted] = byNumber.try_emplace(numbered->number, spelt, sibling);
        // `spelt` covers stem and suffix, not the digits. Beside DISK_1, DISK_2 beats Disk_2, but
        // DISK_02 beats DISK_2 as the smaller string. The choice does not depend on the order the
        // folder is listed in.
        if (!inserted
            && (spelt > it->second.first
                || (spelt == it->second.first && sibling < it->second.second)))
            it->second = { spelt, sibling };
    }
    std::vector<fs::path> disks { disk };
    // Counts up from the first disk and stops at the first gap: DISK2 beside DISK1, DISK3 and
    // DISK5 gives DISK2 and DISK3. At most 999 disks are added.
    for (unsigned n = first->number + 1; n < first->number + 1000; ++n) {
        const auto it = byNumber.find(n);
        if (it == byNumber.end())
            break;
        disks.push_back(parent / it->second.second);
    }
    return disks;
}
