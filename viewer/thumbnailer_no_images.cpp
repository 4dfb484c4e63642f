// The thumbnailer's stand-in for the disk image readers: it is given host files, which lie on
// host folders, so a drive that is an image is never one it needs; linking the readers would
// load libtsk, libarchive and their dependencies into every thumbnail run.

#include "platform/images/disk_image.h"

std::filesystem::path ImageFileOf(const std::filesystem::path&)
{
    return {};
}

ImageDisk OpenImageDisk(const std::filesystem::path& path)
{
    throw ImageError(path.string() + ": disk images are not read by the thumbnailer");
}
