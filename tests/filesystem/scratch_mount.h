#pragma once
// A small real file system for one test: a tmpfs of a given size mounted on a temporary
// folder, in a mount namespace of this process's own so it never outlives the process.
// Mounting needs root, or a user namespace (which only a single-threaded process may enter);
// where neither works, Reason() says why and the test skips.

#include "tests/support/temp_folder.h"

#include <cstdint>
#include <filesystem>
#include <string>

class ScratchMount {
public:
    explicit ScratchMount(std::uint64_t bytes);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Reason() const { return reason_; }
    const std::filesystem::path& Path() const { return folder_.Path(); }
    // Bytes the file system still takes, as statvfs reports them.
    std::uint64_t FreeBytes() const;
    // Remounts it read-only, files and all (root ignores a folder's mode bits, not this).
    bool MakeReadOnly();
    // Takes all but `keep` bytes of the free space with one file.
    void FillLeaving(std::uint64_t keep, const std::string& name = "FILLER") const;

private:
    TempFolder folder_ { "tmpfs" };
    bool mounted_ = false;
    std::string reason_;
};

// Skips the test, saying why, unless `m` is mounted.
#define REQUIRE_MOUNTED(m)                                                                         \
    do {                                                                                           \
        if (!(m).Mounted())                                                                        \
            GTEST_SKIP() << "no scratch file system: " << (m).Reason();                            \
    } while (0)
