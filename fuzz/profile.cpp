// INI files of any content through the profile calls: listings, reads and a write must
// neither crash nor lose the value just written, and a file read for editing gives back its
// bytes exactly while nothing is changed.

#include "platform/profile/profile.h"

#include "fuzz/scratch_home.h"
#include "platform/dos/dos_namespace.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& Folder()
{
    // FuzzScratchHome comes first because it sets the XDG and drive map variables, which must be
    // in place before DosNamespace is first used. Being static, the mapping of F: is made once per
    // process.
    static const fs::path folder = [] {
        const std::string& home = FuzzScratchHome();
        DosNamespace::Instance().MapDrive('F', home, DRIVE_FIXED);
        return fs::path(home);
    }();
    return folder;
}

bool Writable(const std::string& name)
{
    // The explicit length 6 keeps the NUL in the set; without it the set would end there and lose
    // '=', '[' and ']'. The empty test must stay first, since front() and back() need a character.
    return !name.empty() && name.find_first_of(std::string("\r\n\0=[]", 6)) == std::string::npos
        && name.front() != ';' && name.front() != ' ' && name.back() != ' ' && name.front() != '\t'
        && name.back() != '\t';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path host = Folder() / "FUZZ.INI";
    std::ofstream(host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::string file = "F:\\FUZZ.INI";

    // With no section given the call lists the section names, NUL-separated; below, a section
    // without a key lists its keys.
    const auto sections
        = SplitNulList(GetPrivateProfileString(std::nullopt, std::nullopt, "", 12801, file));
    std::size_t reads = 0;
    for (const auto& section : sections) {
        for (const auto& key :
            SplitNulList(GetPrivateProfileString(section, std::nullopt, "", 12801, file))) {
            (void)GetPrivateProfileString(section, key, "default", 129, file);
            // The 201st read ends the key loop only, so the section loop repeats the test.
            if (++reads > 200)
                break;
        }
        if (reads > 200)
            break;
    }
    {
        ProfileEditor editor(file);
        const std::string input(reinterpret_cast<const char*>(data), size);
        // Compared with the fuzz input itself; a file the editor reports unreadable is passed
        // over.
        if (editor.Readable() && editor.Bytes() != input)
            std::abort();
    }
    const std::string section
        = !sections.empty() && Writable(sections.front()) ? sections.front() : "Fuzz";
    // A refused write is accepted. After a successful one the empty default makes a lost value
    // differ from the one written.
    if (WritePrivateProfileString(section, "FuzzKey", "fuzz value", file)) {
        if (GetPrivateProfileString(section, "FuzzKey", "", 129, file) != "fuzz value")
            std::abort();
    }
    (void)WritePrivateProfileString(section, "FuzzKey", std::nullopt, file);
    (void)WritePrivateProfileString(section, std::nullopt, std::nullopt, file);
    return 0;
}
