#pragma once
// Case-blind look-ups of names in host folders. Each folder is read once and kept; a folder on
// a local file system is watched (inotify) so its listing stays exact whoever changes it, and
// any other folder is read again when its modification time moves. Resolving many names in
// one folder is then not quadratic.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class FolderCache {
public:
    FolderCache();
    ~FolderCache();
    FolderCache(const FolderCache&) = delete;
    FolderCache& operator=(const FolderCache&) = delete;

    // The real name of `name` in host folder `folder`, found case-blind (DosCaseKey); when
    // several names differ only in case, the smallest. None when absent or not a folder.
    std::optional<std::string> LookUp(const std::filesystem::path& folder, const std::string& name);
    // What a watched listing alone says of `name` in `folder`, without a look at the host:
    // `known` false when it cannot tell (the folder is not watched, not read yet, changed
    // beyond what its notifications say, or holds names that differ only in case).
    struct Watched {
        bool known = false;
        std::optional<std::string> real; // the name as the host has it; none when absent
    };
    Watched FromWatch(const std::filesystem::path& folder, const std::string& name);
    // Drops the listing of a folder; the next look-up reads it again.
    void Forget(const std::filesystem::path& folder);
    // After this process created, renamed or removed a name in `folder`: a watched folder
    // keeps its listing (the change arrives as a notification); others drop it.
    void NoteChanged(const std::filesystem::path& folder);
    // Drops every listing and watch.
    void Clear();
    // Full reads of a folder since the process started.
    std::uint64_t Scans() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
