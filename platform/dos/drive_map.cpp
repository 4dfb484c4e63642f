/*
 * Builds the table of drive letters and the host folders behind them. LoadDriveMap reads the file,
 * passes its decoded text to ParseDriveMap, then fills in the default drives that are called for.
 * ParseDriveMap works line by line, carrying only the current section from one line to the next,
 * and skips what it cannot use instead of failing. FindNumberedDisks stands apart: it widens one
 * disk folder into a set by looking at its siblings.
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
#include <sstream>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

std::string map_Env(const char* name)
{
    const char* v = std::getenv(name);
    // An unset variable reads as an empty string; building a std::string from a null pointer is
    // undefined.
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
    // DRIVE_UNKNOWN is 0, so ParseDriveMap can test the result directly to see whether the word
    // named a type.
    return DRIVE_UNKNOWN;
}

fs::path map_MakeDefaultC()
{
    const fs::path root = XdgDataHome() / "velmora" / "drive_c";
    std::error_code ec;
    // The error code keeps a failure from throwing; the root path is returned either way.
    fs::create_directories(root / "WINDOWS" / "SYSTEM", ec);
    const fs::path winIni = root / "WINDOWS" / "WIN.INI";
    // Only a missing WIN.INI is created, since opening an existing one this way would empty it.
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
        if (section == "paths") {
            if (EqualsIgnoreAsciiCase(key, "Windows") && !value.empty())
                map.windowsDir = value;
            else if (EqualsIgnoreAsciiCase(key, "System") && !value.empty())
                map.systemDir = value;
            continue;
        }
        if (section != "drives")
            continue;
        // Both "A" and "A:" are accepted as the key.
        if (key.size() == 2 && key[1] == ':')
            key.pop_back();
        if (key.size() != 1 || !IsDriveLetter(key[0]) || value.empty())
            continue;
        const char letter = DosUpperLetter(key[0]);
        std::string_view folders = value;
        int type = DRIVE_FIXED;
        const auto comma = value.rfind(',');
        if (comma != std::string_view::npos) {
            // The text after the last comma is cut off only if it names a type, so a folder may
            // contain commas: "/a,b" stays whole and fixed, while "/a,b,cdrom" is "/a,b" as a
            // CD-ROM.
            if (const int named = map_DriveType(TrimBlanks(value.substr(comma + 1)))) {
                type = named;
                folders = TrimBlanks(value.substr(0, comma));
            }
        }
        MappedDrive drive { letter, type, {} };
        std::size_t i = 0;
        while (i <= folders.size()) {
            // Only a removable drive lists several disks; for the other types a ';' is part of the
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
                // Normalising works on the text alone, so the folder need not exist and links are
                // not followed.
                drive.disks.push_back(p.lexically_normal());
            }
            if (semi == std::string_view::npos)
                break;
            i = semi + 1;
        }
        // Comes before the duplicate check, so an entry without a usable folder does not claim its
        // letter.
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
    return !env.empty() ? fs::path(env) : XdgConfigHome() / "velmora" / "drives.ini";
}

DriveMap LoadDriveMap(const fs::path& file)
{
    DriveMap map;
    std::ifstream in(file, std::ios::binary);
    const bool haveMap = static_cast<bool>(in);
    if (haveMap) {
        std::ostringstream text;
        text << in.rdbuf();
        // Made absolute first, because a bare file name has an empty parent and relative folders
        // would lose their base.
        map = ParseDriveMap(DecodeText(text.str()).utf8, fs::absolute(file).parent_path());
    }
    qCDebug(lcDos) << "drive map" << file.c_str() << (haveMap ? "read:" : "missing:")
                   << map.drives.size() << "drives";
    const auto hasC = std::any_of(
        map.drives.begin(), map.drives.end(), [](const MappedDrive& d) { return d.letter == 'C'; });
    if (!hasC)
        map.drives.push_back(MappedDrive { 'C', DRIVE_FIXED, { map_MakeDefaultC() } });
    // Depends on the file, not on its entries: a map that opens but is empty gets the default C:
    // and no Z:.
    if (!haveMap)
        map.drives.push_back(MappedDrive { 'Z', DRIVE_FIXED, { fs::path("/") } });
    return map;
}

std::vector<fs::path> FindNumberedDisks(const fs::path& firstDisk)
{
    fs::path disk = firstDisk.lexically_normal();
    // A trailing slash leaves an empty last component, so "/x/DISK1/" steps back to "/x/DISK1".
    if (!disk.has_filename())
        disk = disk.parent_path();
    const std::string name = disk.filename().string();
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    // No trailing digits means no set. The limit of six digits keeps std::stoi below within range.
    if (digits == name.size() || name.size() - digits > 6)
        return { firstDisk };
    const std::string stem = name.substr(0, digits);
    const fs::path parent = disk.parent_path();
    // Sibling names by their case-blind key, so that disk2 is found beside DISK1; of names
    // differing only in case the one spelt like the first disk wins, else the smallest.
    std::unordered_map<std::string, std::string> siblings;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(parent, ec)) {
        if (!e.is_directory(ec))
            continue;
        const std::string sibling = e.path().filename().string();
        auto [it, inserted] = siblings.try_emplace(DosCaseKey(sibling), sibling);
        // Directory order is not fixed; taking the smallest spelling makes the choice repeatable.
        if (!inserted && sibling < it->second)
            it->second = sibling;
    }
    std::vector<fs::path> disks { disk };
    // Counts on from the first disk's own number, so DISK3 leads to DISK4, and ends at the first
    // gap or after 999.
    for (int n = std::stoi(name.substr(digits)) + 1; n < 1000; ++n) {
        const std::string wanted = stem + std::to_string(n);
        if (fs::is_directory(parent / wanted, ec)) {
            disks.push_back(parent / wanted);
            continue;
        }
        const auto it = siblings.find(DosCaseKey(wanted));
        if (it == siblings.end())
            break;
        disks.push_back(parent / it->second);
    }
    return disks;
}
