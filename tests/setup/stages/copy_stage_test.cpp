// The copy step and the name rules of the copy passes.

#include "platform/dos/drive_hooks.h"
#include "platform/dos/interrupt.h"
#include "setup/run/stage_log.h"
#include "setup/stages/copy_stage.h"
#include "tests/setup/install_fixture.h"

#include <csignal>
#include <sstream>
#include <utility>

namespace install_test {
namespace {

using ExpandCopyTest = InstallRun;

// Runs five copies over the same installed file and checks after each that the target holds either
// the whole new file or the old text untouched. The failing rows differ in where the write budget
// runs out: partway through a compressed file, partway through a plain one, or before the first
// byte.
TEST_F(ExpandCopyTest, TargetIsReplacedOnlyByAWholeFile)
{
    std::string plain;
    // Each line is 26 bytes plus the digits of its number, 58,890 bytes in all, so a budget of
    // 4000 stops the copy well inside the file.
    for (int i = 0; i < 2000; ++i)
        plain += "line " + std::to_string(i) + " of the new version\r\n";
    // Compressed files of the example disk and a plain file of about 60 KB.
    UseExampleDisks();
    drives.Write('A', "PLAIN.DAT", plain);
    struct Case {
        const char* what;
        const char* source;
        std::optional<std::uint64_t> budget;
        bool ok;
    } cases[] = {
        { "compressed, whole", "A:\\VELDEMO.IN_", std::nullopt, true },
        { "compressed, cut short", "A:\\VELDEMO.HL_", 100, false },
        { "plain, cut short", "A:\\PLAIN.DAT", 4000, false },
        { "plain, nothing written", "A:\\PLAIN.DAT", 0, false },
        { "plain, whole", "A:\\PLAIN.DAT", std::nullopt, true },
    };
    fs::path target = drives.Host('C') / "APP" / "FILE.DAT";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drives.Write('C', "APP/FILE.DAT", "the installed version");
        // The box has to be scripted before the call, because ExpandCopy shows it and takes the
        // answer before it returns false.
        if (!c.ok)
            ui.ExpectBox(mrCancel, [&](const MessageBoxRequest& box) {
                EXPECT_EQ(box.text, run.MsgTable[Msg::CopyFailed]);
                EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbCancel });
            });
        drives.FailWritesAfter('C', c.budget);
        EXPECT_EQ(ExpandCopy(run, View(), c.source, "C:\\APP\\FILE.DAT"), c.ok);
        // The limit is lifted straight after the copy, so it covers that one call and not the next
        // round.
        drives.FailWritesAfter('C', std::nullopt);
        std::string installed = ReadHost(target);
        if (c.ok)
            EXPECT_NE(installed, "the installed version");
        else
            EXPECT_EQ(installed, "the installed version");
        // FILE.DAT must be the only file left in the folder, which also rules out a leftover
        // temporary file after both good and failed copies.
        EXPECT_EQ(FilesBelow(target.parent_path()), std::vector<std::string> { "FILE.DAT" });
    }
    // The last row copies PLAIN.DAT whole, so the target can be compared byte for byte here.
    // Inside the loop a success is only known to differ from the old text.
    EXPECT_TRUE(ReadHost(target) == plain);
}

// Delivers a signal at the first write of the copy, as a kill in the middle of it would.
struct SignalAtFirstWrite : DriveHooks {
    explicit SignalAtFirstWrite(int s)
        : signal(s)
    {
    }
    std::optional<std::uint64_t> FreeBytes(char, const fs::path&) override { return std::nullopt; }
    std::optional<std::uint64_t> Capacity(char, const fs::path&) override { return std::nullopt; }
    // The signal is raised in the writing thread before the bytes are granted. If the handler
    // returned, the full grant would let the copy finish, the child would not exit with the
    // expected code, and the test would fail.
    std::uint64_t GrantWrite(char, std::uint64_t bytes) override
    {
        std::raise(signal);
        return bytes;
    }
    int signal;
};

TEST_F(ExpandCopyTest, StoppedBySignalRemovesTheFileBeingWritten)
{
    // With this style the child process starts the test program anew and runs up to the death
    // statement, instead of continuing from a bare fork that may have lost other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UseExampleDisks();
    const fs::path app = drives.Host('C') / "APP";
    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(signal);
        drives.Write('C', "APP/README.TXT", "the installed version");
        // The handler and the hooks are installed inside the statement, so they exist only in the
        // child and the parent has nothing to restore. The child must exit by itself with 128 plus
        // the signal number, for example 143 for SIGTERM (15); being killed by the raw signal
        // would not match.
        EXPECT_EXIT(
            {
                InstallInterruptCleanup();
                SignalAtFirstWrite hooks(signal);
                InstallDriveHooks(&hooks);
                ExpandCopy(run, View(), "A:\\README.TXT", "C:\\APP\\README.TXT");
            },
            ::testing::ExitedWithCode(128 + signal), "");
        EXPECT_EQ(FilesBelow(app), std::vector<std::string> { "README.TXT" });
        EXPECT_EQ(ReadHost(app / "README.TXT"), "the installed version");
        // A new file written in place is removed itself.
        const fs::path fresh = app / "NEW.TXT";
        EXPECT_EXIT(
            {
                InstallInterruptCleanup();
                SignalAtFirstWrite hooks(signal);
                InstallDriveHooks(&hooks);
                ExpandCopy(run, View(), "A:\\README.TXT", "C:\\APP\\NEW.TXT", nullptr, &fresh);
            },
            ::testing::ExitedWithCode(128 + signal), "");
        EXPECT_EQ(FilesBelow(app), std::vector<std::string> { "README.TXT" });
    }
}

// What the target's folder holds when the copy writes its first bytes, and then the drive's
// own budget.
struct FolderAtFirstWrite : DriveHooks {
    FolderAtFirstWrite(fs::path f, DriveHooks* n)
        : folder(std::move(f))
        , next(n)
    {
    }
    // Only GrantWrite is passed on to the next hooks; the two space queries are answered here with
    // no value.
    std::optional<std::uint64_t> FreeBytes(char, const fs::path&) override { return std::nullopt; }
    std::optional<std::uint64_t> Capacity(char, const fs::path&) override { return std::nullopt; }
    // Lists the folder on the first call only, then hands every request on. Without the
    // forwarding, the budget set by FailWritesAfter would not be applied and the rows cut short
    // would succeed.
    std::uint64_t GrantWrite(char letter, std::uint64_t bytes) override
    {
        if (!seen) {
            // The list is created before it is filled, so an empty folder still counts as seen and
            // differs from a copy that wrote nothing.
            seen.emplace();
            for (const auto& e : fs::directory_iterator(folder))
                seen->push_back(e.path().filename().string());
        }
        return next->GrantWrite(letter, bytes);
    }
    fs::path folder;
    // Not owned; it must outlive this object.
    DriveHooks* next;
    std::optional<std::vector<std::string>> seen;
};

TEST_F(ExpandCopyTest, ANewFileIsWrittenInPlaceAnInstalledOneReplacedWhole)
{
    UseExampleDisks();
    const fs::path app = drives.Host('C') / "APP";
    const fs::path target = app / "FILE.DAT";
    const std::string disk = ReadHost(drives.Host('A') / "README.TXT");
    // Writing in place needs both conditions: the file is handed over as new and none exists when
    // the copy starts. A file made meanwhile is therefore treated like an installed one, and its
    // text survives a copy cut short.
    struct Case {
        const char* what;
        const char* installed; // nullptr: none
        bool asNew; // handed to the copy as a new file
        std::optional<std::uint64_t> budget;
        bool ok;
        bool inPlace;
    } cases[] = {
        { "new", nullptr, true, std::nullopt, true, true },
        { "new, cut short", nullptr, true, 10, false, true },
        { "new, made meanwhile", "made meanwhile", true, std::nullopt, true, false },
        { "new, made meanwhile, cut short", "made meanwhile", true, 10, false, false },
        { "installed", "the installed version", false, std::nullopt, true, false },
        { "not handed as new", nullptr, false, std::nullopt, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts with an empty folder, since the number of entries in it is what tells
        // the two ways of writing apart.
        fs::remove_all(app);
        fs::create_directories(app);
        if (c.installed)
            drives.Write('C', "APP/FILE.DAT", c.installed);
        if (!c.ok)
            ui.ExpectBox(mrCancel, [&](const MessageBoxRequest& box) {
                EXPECT_EQ(box.text, run.MsgTable[Msg::CopyFailed]);
            });
        drives.FailWritesAfter('C', c.budget);
        // The current hooks are read before the new ones go in. In the other order next would
        // point at the object itself and GrantWrite would call itself without end.
        FolderAtFirstWrite hooks(app, InstalledDriveHooks());
        DriveHooks* previous = InstallDriveHooks(&hooks);
        EXPECT_EQ(ExpandCopy(run, View(), "A:\\README.TXT", "C:\\APP\\FILE.DAT", nullptr,
                      c.asNew ? &target : nullptr),
            c.ok);
        // The hooks live only for one round, so the earlier ones must be back before the object is
        // destroyed.
        InstallDriveHooks(previous);
        drives.FailWritesAfter('C', std::nullopt);
        // Stops the test if no write was seen, because the checks below read the list inside.
        ASSERT_TRUE(hooks.seen);
        // In place, the target's own name is already there at the first write. Otherwise a
        // temporary file is: alone it gives 1 entry, beside an installed file 2.
        if (c.inPlace)
            EXPECT_EQ(*hooks.seen, std::vector<std::string> { "FILE.DAT" });
        else
            EXPECT_EQ(hooks.seen->size(), c.installed ? 2u : 1u) << "a temporary file beside it";
        if (c.ok) {
            EXPECT_TRUE(ReadHost(target) == disk);
        } else if (c.installed) {
            EXPECT_EQ(ReadHost(target), c.installed);
        }
        // A failed copy leaves no part of a new file, nor a temporary one.
        EXPECT_EQ(FilesBelow(app),
            c.ok || c.installed ? std::vector<std::string> { "FILE.DAT" }
                                : std::vector<std::string> {});
    }
}

TEST_F(ExpandCopyTest, FailuresShowEntry9)
{
    UseExampleDisks();
    fs::create_directories(drives.Host('C') / "APP");
    struct Case {
        const char* source;
        const char* target;
    } cases[] = {
        { "A:\\README.TXT", "C:\\NOFOLDER\\README.TXT" },
        { "A:\\MISSING.TXT", "C:\\APP\\MISSING.TXT" },
        { "A:\\README.TXT", "C:\\APP" }, // a folder, not a file
    };
    std::ostringstream log;
    // The log keeps the address of the local stream. Taking the text with std::exchange leaves an
    // empty stream at that same address, so the pointer stays valid and each round reads only its
    // own line.
    SetStageLog(&log);
    for (const auto& c : cases) {
        ui.ExpectBox(mrCancel, [&](const MessageBoxRequest& box) {
            EXPECT_EQ(box.text, run.MsgTable[Msg::CopyFailed]);
        });
        EXPECT_FALSE(ExpandCopy(run, View(), c.source, c.target)) << c.target;
        // The box names no file: the log says which and why.
        const std::string line = std::exchange(log, std::ostringstream()).str();
        EXPECT_NE(line.find(std::string(c.target) + ": not copied ("), std::string::npos) << line;
        // Empty brackets would mean that the reason for the failure was left out.
        EXPECT_EQ(line.find("()"), std::string::npos) << line;
    }
    // Must come before the stream goes out of scope.
    SetStageLog(nullptr);
    EXPECT_TRUE(fs::is_directory(drives.Host('C') / "APP"));
}

} // namespace
} // namespace install_test
