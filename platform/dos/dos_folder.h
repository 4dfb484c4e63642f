#pragma once
// One DOS folder resolved once and held open, for a run that reads or writes many files in
// it: names are looked up relative to the folder, case-blind against one listing, so no file
// costs a resolution of its whole path.

#include "platform/dos/dos_file.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>

class DosFolder {
public:
    struct Entry {
        std::string hostName; // its real letter case
        bool isDirectory = false;
        bool isFile = false; // a normal file
        std::uint64_t size = 0;
        std::int64_t mtimeSec = 0;
        long mtimeNsec = 0;
        unsigned mode = 0; // permission bits
        unsigned uid = 0; // owner
        std::uint32_t DosDateTime() const;
    };

    DosFolder() = default;
    ~DosFolder();
    DosFolder(const DosFolder&) = delete;
    DosFolder& operator=(const DosFolder&) = delete;

    // False when the DOS folder does not resolve to a host folder or a folder of an image
    // drive (whose files open for reading only).
    bool Open(const std::string& dosDir);
    bool IsOpen() const { return fd_ >= 0 || inImage_; }
    const std::string& Name() const { return name_; }

    // The name in this folder, exact case first, then case-blind; none when absent or when
    // the name is not a plain file name (a separator, "." or "..").
    std::optional<Entry> Find(const std::string& name);
    // Opens a normal file of this folder for reading; `info` gets what the open file is.
    bool OpenRead(const std::string& name, DosFile& file, Entry* info = nullptr);
    // Whether an existing entry could be opened for writing. A file of ours with its owner's
    // write bit is answered from the entry; the file system is asked otherwise.
    bool CanWrite(const Entry& entry) const;

private:
    friend class FolderFileWriter;
    std::optional<Entry> StatName(const std::string& hostName) const;
    bool OpenImageFolder(const std::string& full, const std::filesystem::path& host);
    void Describe(const std::string& hostName, const void* st, Entry& e) const;
    void ReadListing();
    void Remember(const std::string& hostName);

    int fd_ = -1;
    char drive_ = 0;
    std::string name_;
    std::filesystem::path host_;
    bool listed_ = false;
    std::unordered_map<std::string, std::string> keys_; // case key to host name
    unsigned createMode_ = 0666; // what a new file gets under the process's umask
    std::uint64_t tempSerial_ = 0;
    bool inImage_ = false; // a folder of an image drive, listed once
    std::unordered_map<std::string, Entry> imageEntries_; // by name as in the image
};

// Writes one file of a DosFolder so that it is either wholly there or not changed at all. A
// new name is written as an unnamed file linked in when whole, where the file system allows
// it; a name being replaced, or a file system without unnamed files, gets a temporary file
// beside it that is renamed over it. Destroying an uncommitted writer leaves nothing behind.
class FolderFileWriter {
public:
    // `existing` is the entry being replaced (from Find), if any. Throws EInOutError when no
    // file can be created.
    FolderFileWriter(DosFolder& folder, const std::string& name,
        const std::optional<DosFolder::Entry>& existing);
    ~FolderFileWriter();
    FolderFileWriter(const FolderFileWriter&) = delete;
    FolderFileWriter& operator=(const FolderFileWriter&) = delete;

    DosFile& File() { return file_; }
    // Sets the date (if given), closes and puts the file in place without syncing it (see
    // AtomicFileWriter::Durability::NoSync); throws on failure, leaving the old file.
    void Commit(std::optional<std::uint32_t> dosDateTime);
    // The same, with the modification time of `timeOf` to the nanosecond.
    void Commit(const DosFolder::Entry& timeOf);
    void Discard();

private:
    void Place(const timespec* mtime);
    DosFolder& folder_;
    std::string hostName_; // the name the file takes
    std::string tempName_; // empty for an unnamed file
    std::filesystem::path realHost_; // the file a name that is a link leads to
    bool replacing_ = false;
    DosFile file_;
    bool done_ = false;
};
