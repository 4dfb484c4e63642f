// Setup lists of any content: reading one must not crash, hang or allocate without bound,
// must keep the lists' pairing of names and directories, and refuses a list only for a reason.

#include "platform/dos/dos_namespace.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"
#include "setup/run/messages.h"
#include "setup/run/setup_list.h"
#include "setup/run/setup_run.h"
#include "setup/view/silent_view.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {
fs::path disk;
// Boxes (the INI data file missing) are answered without a window.
std::ostringstream boxes;
SilentView silentUi(boxes, std::nullopt);
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    std::string pattern = (fs::temp_directory_path() / "velmora-fuzzlst-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    const fs::path base(pattern);
    setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    setenv("VELMORA_DRIVE_MAP", (base / "drives.ini").c_str(), 1);
    disk = base / "disk1";
    fs::create_directories(disk);
    fs::create_directories(base / "c" / "WINDOWS" / "SYSTEM");
    DosNamespace& dos = DosNamespace::Instance();
    dos.Reload();
    dos.MapDrive('C', base / "c", DRIVE_FIXED);
    dos.MapDrive('A', disk, DRIVE_REMOVABLE);
    if (!dos.SetCurrentDir("A:\\") || !dos.SetCurrentDrive('A'))
        std::abort();
    SetProgramPath("A:\\SETUP.EXE");
    SetUiService(&silentUi);
    return 0;
}

namespace {
bool HasLongKey()
{
    for (const std::string& section : GetProfileSectionNames(SetupListName()))
        for (const std::string& key : GetProfileKeyNames(section, SetupListName()))
            if (CharCount(key) > kMaxString)
                return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ofstream(disk / "SETUP.LST", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    boxes.str(std::string());
    SetupRun run;
    // The file is there: only a missing INI data file, or a key name longer than the old
    // listing's 255 characters (which is never cut), may refuse it.
    if (!ReadSetupList(run)) {
        if (!run.IniFiles && !HasLongKey())
            std::abort();
        return 0;
    }
    if (run.FileNames.size() != run.FileDirs.size()
        || run.WinFileNames.size() != run.WinFileDirs.size()
        || run.HaveWinFiles != !run.WinFileNames.empty() || run.DiskNumber != 1)
        std::abort();
    if (ReadSetupValue("Options", "Appname", "Unknown Application").size() > 128 * 4)
        std::abort();
    (void)ChooseLanguageBase();
    return 0;
}
