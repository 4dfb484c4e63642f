#include "viewer/output_file.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_folder.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/dos_path.h"

#include <cerrno>
#include <cstring>
#include <optional>

std::string WriteOutputFile(
    const std::string& dosName, std::span<const std::uint8_t> bytes, OutputFlush flush)
{
    const std::string full = DosNamespace::Instance().FullPath(dosName);
    const std::string dir = DosParentFolder(full);
    const std::string name = ExtractFileName(full);
    if (dir.empty() || name.empty())
        throw EInOutError("Cannot create " + dosName + ": invalid file name", 3);
    DosFolder folder;
    if (!folder.Open(dir))
        throw EInOutError("Cannot create " + full + ": " + std::strerror(ENOENT), 3);
    std::optional<DosFolder::Entry> existing = folder.Find(name);
    if (existing && existing->hostName != name)
        existing.reset();
    // No write bit at all is read-only even to the superuser, as the old platform refused it.
    if (existing
        && (!existing->isFile || (existing->mode & 0222) == 0 || !folder.CanWrite(*existing)))
        throw EInOutError("Cannot create " + full + ": " + std::strerror(EACCES), 5);

    FolderFileWriter writer(folder, name, existing);
    const auto data = std::as_bytes(bytes);
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t n = writer.File().Write(data.subspan(done));
        if (n == 0)
            throw EInOutError("Disk full writing " + full, 39); // the writer leaves nothing
        done += n;
    }
    // A saved picture is one file a person waits for: on disk before we say it is saved.
    if (flush == OutputFlush::Flushed)
        writer.File().Flush();
    writer.Commit(std::nullopt);
    return ExtractFilePath(full) + name;
}
