/*
 * Finds libarchive at run time and hands out a table of its functions. The first call to Archive()
 * loads the library through libraries_Loader and keeps the table together with any error. One
 * missing function makes the whole table unusable, so callers of Archive() need not check single
 * pointers; a failed load is not tried again.
 */
#include "platform/images/image_libraries.h"

#include "platform/images/disk_image.h"
#include "platform/images/images_log.h"

#include <dlfcn.h>
#include <string>

namespace {

class libraries_Loader {
public:
    // RTLD_NOW resolves every symbol here, so a broken dependency shows at loading and not in the
    // middle of a read.
    explicit libraries_Loader(const char* soname)
        : soname_(soname)
        , handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_) {
            const char* why = dlerror();
            error_
                = std::string(soname) + " cannot be loaded" + (why ? std::string(": ") + why : "");
        }
    }
    template <typename F> void Get(F& function, const char* name)
    {
        function = nullptr;
        if (!handle_)
            return;
        // F is the type of the table's field, taken from the library's own header, so the cast
        // follows the declared signature.
        function = reinterpret_cast<F>(dlsym(handle_, name));
        // Only the first missing name is reported.
        if (!function && error_.empty())
            error_ = std::string(soname_) + " has no " + name;
    }
    // The libraries stay loaded for the process: images opened later use them.
    const std::string& Error() const { return error_; }

private:
    const char* soname_;
    void* handle_;
    std::string error_;
};

struct LoadedArchive {
    ArchiveLibrary api {};
    std::string error;
};

} // namespace

const ArchiveLibrary& Archive()
{
    // The language runs this initialiser once, even when several threads arrive together.
    static const LoadedArchive loaded = [] {
        LoadedArchive l;
        libraries_Loader lib(VELMORA_ARCHIVE_SONAME);
        ArchiveLibrary& a = l.api;
        lib.Get(a.read_new, "archive_read_new");
        lib.Get(a.read_support_filter_none, "archive_read_support_filter_none");
        lib.Get(a.read_support_format_zip_seekable, "archive_read_support_format_zip_seekable");
        lib.Get(a.read_support_format_7zip, "archive_read_support_format_7zip");
        lib.Get(a.read_open_fd, "archive_read_open_fd");
        lib.Get(a.read_next_header, "archive_read_next_header");
        lib.Get(a.read_data, "archive_read_data");
        lib.Get(a.read_free, "archive_read_free");
        lib.Get(a.error_string, "archive_error_string");
        lib.Get(a.entry_pathname_utf8, "archive_entry_pathname_utf8");
        lib.Get(a.entry_pathname, "archive_entry_pathname");
        lib.Get(a.entry_filetype, "archive_entry_filetype");
        lib.Get(a.entry_size_is_set, "archive_entry_size_is_set");
        lib.Get(a.entry_size, "archive_entry_size");
        lib.Get(a.entry_mtime_is_set, "archive_entry_mtime_is_set");
        lib.Get(a.entry_mtime, "archive_entry_mtime");
        l.error = lib.Error();
        if (!l.error.empty())
            qCDebug(lcImages) << l.error.c_str();
        return l;
    }();
    // Thrown outside the initialiser on purpose: an exception inside would leave the static unset,
    // and each call would load again.
    if (!loaded.error.empty())
        throw ImageError("archives cannot be read: " + loaded.error);
    return loaded.api;
}
