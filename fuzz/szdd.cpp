// SZDD reader: expansion and the recorded name, on whatever bytes a disk may hold.

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/lz/lzexpand.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// One temporary drive for the whole run.
std::filesystem::path SetUpDrive()
{
    static std::filesystem::path root = [] {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "velmora-fuzz-szdd-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        const std::filesystem::path base(pattern);
        std::filesystem::create_directories(base / "F");
        std::ofstream(base / "drives.ini") << "[Drives]\nF=" << (base / "F").string() << ",fixed\n";
        setenv("VELMORA_DRIVE_MAP", (base / "drives.ini").c_str(), 1);
        setenv("XDG_DATA_HOME", base.c_str(), 1);
        setenv("XDG_CONFIG_HOME", base.c_str(), 1);
        DosNamespace::Instance().Reload();
        LZStart();
        return base / "F";
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::filesystem::path drive = SetUpDrive();
    {
        std::ofstream out(drive / "IN.DA_", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    DosFile in, out;
    if (!in.Open("F:\\IN.DA_", DosFile::Mode::Read) || !out.Open("F:\\OUT", DosFile::Mode::Create))
        std::abort();
    long n = CopyLZFile(in, out);
    // A success wrote exactly what it says; nothing expands past the 32-bit header length.
    if (n >= 0 && std::uint64_t(n) != out.Size())
        std::abort();
    std::string name = GetExpandedName("F:\\IN.DA_");
    if (name.size() != std::string("F:\\IN.DA_").size() || name.find_first_of("\\/:.", 3) != 5)
        std::abort();
    return 0;
}
