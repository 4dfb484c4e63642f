/*
 * Replaces whole files atomically while symbolic links stay in place: a DOS name is turned into a
 * host path, and one that is a link is written through to the file it leads to.
 */
#include "platform/profile/profile_file.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/temp_file.h"
#include "platform/profile/profile_log.h"

namespace fs = std::filesystem;

fs::path RealFileOf(const fs::path& host)
{
    return HostFileBehindLinks(host);
}

void ReplaceHostFileThroughLinks(const fs::path& host, std::string_view bytes)
{
    ReplaceHostFile(host, bytes);
    if (RealFileOf(host) != host)
        qCDebug(lcProfile) << "wrote" << host.c_str() << "through its link";
}

void ReplaceFileThroughLinks(const std::string& dosName, std::string_view bytes)
{
    DosNamespace& ns = DosNamespace::Instance();
    const auto host = ns.ToHost(ns.FullPath(dosName));
    std::error_code ec;
    if (!host || !fs::is_symlink(*host, ec)) {
        WriteWholeFileAtomic(dosName, bytes);
        return;
    }
    ReplaceHostFileThroughLinks(*host, bytes);
    // The change happened in the target's folder, not the link's, so that is the one reported.
    ns.NoteFolderChanged(RealFileOf(*host).parent_path());
}
