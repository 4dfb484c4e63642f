/*
 * Works out which folders on the way to the Windows or system folder do not exist yet. The full
 * path is compared case-blind with those two, then walked from the drive root down. Nothing is
 * created here.
 */
#include "platform/dos/windows_folders.h"

#include "platform/dos/dos_namespace.h"
#include "platform/dos/dos_path.h"
#include "platform/text/text.h"

#include <filesystem>
#include <system_error>

std::vector<std::string> MissingWindowsFolders(const std::string& dosDir)
{
    DosNamespace& dos = DosNamespace::Instance();
    std::string full = dos.FullPath(dosDir);
    while (full.size() > 3 && full.back() == '\\')
        full.pop_back();
    if (full.size() <= 3)
        return {};
    const std::string key = DosCaseKey(full);
    if (key != DosCaseKey(dos.WindowsDir()) && key != DosCaseKey(dos.SystemDir()))
        return {};
    // Inside the drive only: a drive whose folder is gone is not made again here.
    const auto root = dos.DriveRoot(full[0]);
    std::error_code ec;
    if (!root || dos.IsImageDrive(full[0]) || !std::filesystem::is_directory(*root, ec))
        return {};
    std::vector<std::string> missing;
    std::vector<std::string> parts;
    for (const std::string& part : SplitDosComponents(std::string_view(full).substr(3))) {
        parts.push_back(part);
        const std::string folder = JoinDosPath(full[0], parts);
        // Below a missing folder everything is missing too: for C:\A\B with A absent, B is added
        // without asking the host.
        if (!missing.empty() || !dos.DirectoryExists(folder))
            missing.push_back(folder);
    }
    return missing;
}
