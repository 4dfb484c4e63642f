// Drive map files of any content: loading one must not crash, and every letter must keep a
// sound drive type.

#include "platform/dos/dos_namespace.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Runs once, on the first input, so both variables are set before this function first touches
    // DosNamespace. Later inputs reuse the folder.
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "velmora-fuzzmap-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
        // call.
        if (!mkdtemp(pattern.data()))
            std::abort();
        const fs::path base(pattern);
        setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
        setenv("VELMORA_DRIVE_MAP", (base / "drives.ini").c_str(), 1);
        return base;
    }();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Reload runs.
    std::ofstream(folder / "drives.ini", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto& ns = DosNamespace::Instance();
    ns.Reload();
    for (int drive = 0; drive < 26; ++drive) {
        const int type = ns.GetDriveType(drive);
        if (type < DRIVE_NO_ROOT || type > DRIVE_CDROM)
            std::abort();
    }
    // Drives are numbered from 0 for A:, so 2 is C:.
    if (ns.GetDriveType(2) == DRIVE_NO_ROOT)
        std::abort(); // C: always exists
    (void)GetWindowsDirectory();
    (void)ns.FullPath(GetSystemDirectory());
    (void)ns.ToHost("C:\\WINDOWS\\WIN.INI");
    return 0;
}
