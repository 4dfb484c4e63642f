#pragma once
// Files opened by DOS name. Program code reads and writes files only through this class.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

class ContentHash;
class ImageFile;

// The platform's I/O error: message names the file and the fault.
class EInOutError : public std::runtime_error {
public:
    EInOutError(const std::string& message, int code)
        : std::runtime_error(message)
        , errorCode(code)
    {
    }
    int errorCode;
};

class DosFile {
public:
    // Create makes or empties the file; CreateNew fails when the name exists.
    enum class Mode { Read, ReadWrite, Create, CreateNew };

    DosFile() = default;
    ~DosFile();
    DosFile(DosFile&&) noexcept;
    DosFile& operator=(DosFile&&) noexcept;

    // Opens a file by DOS name; false (and no exception) when it cannot be opened. A file on
    // an image drive opens for reading only (errno EROFS for any other mode).
    bool Open(const std::string& dosName, Mode mode);
    bool IsOpen() const;
    void Close();
    const std::string& Name() const { return name_; }

    // Read and Write return the byte count moved. Read may return short before the end of the
    // file: only 0 means the end. Write stops short when the host disk runs out (or the
    // installed DriveHooks say it has). Both throw EInOutError on I/O errors.
    std::size_t Read(std::span<std::byte> buffer);
    std::size_t Write(std::span<const std::byte> data);
    std::uint64_t Size() const;
    std::uint64_t Position() const;
    void Seek(std::uint64_t position);
    void Flush(); // fsync
    std::uint32_t GetDateTime() const;
    void SetDateTime(std::uint32_t dosDateTime);
    // Every byte written from here on is added to `hash` (nullptr stops it); a seek away
    // from the end of what was written invalidates it.
    void HashWrites(ContentHash* hash) { hashWrites_ = hash; }

private:
    friend class AtomicFileWriter;
    friend class NewFileWriter;
    friend class DosFolder;
    friend class FolderFileWriter;
    [[noreturn]] void Fail(const char* what, int err) const;

    int fd_ = -1;
    // Opened and not yet read, written or moved: a seek to the start needs no call.
    bool atStart_ = false;
    char drive_ = 0;
    std::string name_;
    std::filesystem::path host_;
    ContentHash* hashWrites_ = nullptr;
    // A file inside a disk image instead of fd_.
    std::shared_ptr<ImageFile> image_;
    std::uint64_t imagePosition_ = 0;
    std::uint32_t imageDateTime_ = 0;
};

// Writes a file so that it is either wholly there or not changed at all: the bytes go to a
// temporary file in the target's folder, Commit flushes it and renames it over the target.
// Destroying an uncommitted writer removes the temporary file.
class AtomicFileWriter {
public:
    // Throws EInOutError when the temporary file cannot be created.
    explicit AtomicFileWriter(const std::string& targetDosName);
    // The same for a host path outside the DOS namespace (journals, menu files).
    struct HostPath { };
    AtomicFileWriter(HostPath, const std::filesystem::path& host);
    ~AtomicFileWriter();
    DosFile& File() { return file_; }
    const std::string& TempName() const { return tempName_; }
    // Sync makes the data and the rename durable before Commit returns (INI files, lists).
    // NoSync skips both fsyncs, for a copy that streams many files: the rename still never
    // puts a short or failed copy in the target's place.
    enum class Durability { Sync, NoSync };
    // Sets the date (if given), flushes, closes and renames over the target; throws on failure.
    void Commit(std::optional<std::uint32_t> dosDateTime = std::nullopt,
        Durability durability = Durability::Sync);
    void Discard();

private:
    void Begin(const std::filesystem::path& host);

    std::optional<std::filesystem::path> hostTarget_;
    std::string target_;
    std::string tempName_;
    DosFile file_;
    bool done_ = false;
};

// Writes a file that is not there yet straight under its own name, for a writer whose journal
// lists the name as new before the first byte, so that a run stopped midway is undone by
// removing it: no temporary file and no rename. A name that exists is never opened (the caller
// replaces that file with an AtomicFileWriter). Until Commit the file is named for the
// stop-signal cleanup, and destroying an uncommitted writer removes it.
class NewFileWriter {
public:
    NewFileWriter() = default;
    ~NewFileWriter();
    NewFileWriter(const NewFileWriter&) = delete;
    NewFileWriter& operator=(const NewFileWriter&) = delete;
    // Creates `host`, the host name the caller resolved for `dosName`. False with errno set
    // when it cannot: EEXIST when the name is taken (by a file, a folder or a link).
    bool Create(const std::string& dosName, const std::filesystem::path& host);
    DosFile& File() { return file_; }
    // Closes the file and keeps it; throws EInOutError (and removes it) when closing fails.
    void Commit();
    // Closes and removes the file.
    void Discard();

private:
    DosFile file_;
    bool open_ = false;
};

// Whole-file helpers for small files (INI files, setup lists): read by DOS name, and an atomic
// replace. They throw EInOutError naming the file.
std::string ReadWholeFile(const std::string& dosName, std::size_t maxBytes = 16u << 20);
void WriteWholeFileAtomic(const std::string& dosName, std::string_view bytes);

// The one whole-file replace by host path (journals, menu files, profiles through links): the
// bytes go to a temporary file beside the file a write of `host` lands in (through its chain
// of links, which stays), which is flushed and renamed over it, and the rename is flushed.
// Throws EInOutError naming the file; the old file stays as it was when anything fails.
void ReplaceHostFile(const std::filesystem::path& host, std::string_view bytes);
