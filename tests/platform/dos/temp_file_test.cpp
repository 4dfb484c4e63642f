/*
 * Checks that CreateTempFileBeside makes a uniquely named file in the target's own folder, and
 * that a stop by signal removes it. The first test runs in process; the second forks a child,
 * since the signal ends the process that receives it. Creating a file also names it for the
 * process-wide interrupt cleanup.
 */
#include "platform/dos/interrupt.h"
#include "platform/dos/temp_file.h"
#include "tests/support/temp_drives.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The names the leftover sweeps of later runs look for: "<file>.~tmp" and eight hex digits.
TEST(TempFile, MadeBesideTheFileWithAHexName)
{
    TempDrives drives;
    const fs::path folder = drives.Base() / "place";
    fs::create_directories(folder);
    int err = 0;
    const HostTempFile a = CreateTempFileBeside(folder / "app.ini", 0666, err);
    const HostTempFile b = CreateTempFileBeside(folder / "app.ini", 0666, err);
    ASSERT_GE(a.fd, 0);
    ASSERT_GE(b.fd, 0);
    ::close(a.fd);
    ::close(b.fd);
    // Clears the name that creating the files had set for the interrupt cleanup.
    SetInterruptCleanupHostFile({});
    EXPECT_EQ(a.path.parent_path(), folder);
    const std::string name = a.path.filename().string();
    const std::string_view start = "app.ini.~tmp";
    // 12 characters plus 8 digits, 20 in all.
    ASSERT_EQ(name.size(), start.size() + 8) << name;
    EXPECT_TRUE(name.starts_with(start)) << name;
    EXPECT_TRUE(std::all_of(name.begin() + static_cast<std::ptrdiff_t>(start.size()), name.end(),
        [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        << name;
    EXPECT_NE(a.path, b.path);
    EXPECT_TRUE(fs::is_regular_file(a.path));

    // The parent folder is missing: there is no descriptor, and the reason comes back in err.
    const HostTempFile none = CreateTempFileBeside(folder / "gone" / "app.ini", 0666, err);
    EXPECT_EQ(none.fd, -1);
    EXPECT_EQ(err, ENOENT);
}

// A stop right after the file is made removes it: it is named for the cleanup at once.
TEST(TempFile, StopRemovesIt)
{
    TempDrives drives;
    const fs::path folder = drives.Base() / "place";
    fs::create_directories(folder);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Installed in the child alone, so the test runner keeps its own signal handling.
        InstallInterruptCleanup();
        int err = 0;
        const HostTempFile made = CreateTempFileBeside(folder / "app.ini", 0666, err);
        // The exit codes tell failures apart: 1 when no file was made, 2 when SIGTERM did not end
        // the child.
        if (made.fd < 0 || !fs::exists(made.path))
            ::_exit(1);
        ::raise(SIGTERM);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_TRUE(fs::is_empty(folder)) << "temporary file left";
}

} // namespace
