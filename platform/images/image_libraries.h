#pragma once
// libarchive, loaded when the first archive is opened rather than when a program starts:
// linked in, it and what it brings (libxml2, libacl, liblzma, libbz2 ...) would cost every
// start of artvane, setup and each thumbnail a few milliseconds of the dynamic loader,
// whether an archive is ever read or not. (libtsk is linked statically: tsk_image.cpp.)

#include <archive.h>
#include <archive_entry.h>

struct ArchiveLibrary {
    decltype(&::archive_read_new) read_new;
    decltype(&::archive_read_support_filter_none) read_support_filter_none;
    decltype(&::archive_read_support_format_zip_seekable) read_support_format_zip_seekable;
    decltype(&::archive_read_support_format_7zip) read_support_format_7zip;
    decltype(&::archive_read_open_fd) read_open_fd;
    decltype(&::archive_read_next_header) read_next_header;
    decltype(&::archive_read_data) read_data;
    decltype(&::archive_read_free) read_free;
    decltype(&::archive_error_string) error_string;
    decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8;
    decltype(&::archive_entry_pathname) entry_pathname;
    decltype(&::archive_entry_filetype) entry_filetype;
    decltype(&::archive_entry_size_is_set) entry_size_is_set;
    decltype(&::archive_entry_size) entry_size;
    decltype(&::archive_entry_mtime_is_set) entry_mtime_is_set;
    decltype(&::archive_entry_mtime) entry_mtime;
};

// Loaded on first use; throws ImageError saying why it cannot be.
const ArchiveLibrary& Archive();
