/*
 * Starts real child processes through WinExec and checks what they receive, how failed starts are
 * reported and how the task list follows them. A result of 32 or more is a task handle, which
 * WaitForTaskEnd and TaskProcessId take; a smaller one is an error code. Shell scripts on the
 * temporary drives write their arguments or environment to a file, which is read only after the
 * task has ended.
 */
#include "platform/tasks/command_line.h"
#include "platform/tasks/win_exec.h"
#include "tests/support/temp_drives.h"

#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// A script that writes its arguments, one a line, to `out`.
fs::path WriteArgsScript(const fs::path& script, const fs::path& out)
{
    fs::create_directories(script.parent_path());
    // The shell's printf repeats its format for each argument, so an argument with blanks in it
    // still fills exactly one line. The stream is a temporary that closes at the end of this
    // statement, so the text is on disk before the script can be started.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
    return script;
}

double CpuSeconds()
{
    rusage u {};
    // RUSAGE_SELF leaves child processes out, so the sum of user and system time shows only what
    // this process spent.
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Starts `line` and waits for it to end; the WinExec result.
unsigned RunToEnd(const std::string& line)
{
    const unsigned h = WinExec(line, SW_SHOWNORMAL);
    if (h >= 32)
        WaitForTaskEnd(static_cast<std::uint16_t>(h));
    return h;
}

class WinExecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C', DRIVE_FIXED);
        ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\"));
        // A value set on the machine running the tests must not choose the Wine program.
        qunsetenv("VELMORA_WINE");
    }
    void TearDown() override { qunsetenv("VELMORA_WINE"); }

    TempDrives drives;
};

TEST_F(WinExecTest, StartFailuresGiveOldErrorCodes)
{
    drives.Write('C', "APP/README.TXT", "text");
    drives.Write('C', "APP/WINPROG.EXE", "MZ\x90\0");
    qputenv("VELMORA_WINE", ""); // no wine on this system
    // A missing directory gives the path error; a missing file in an existing directory, or a bare
    // name found nowhere, gives the file error. WINPROG.EXE has the MZ mark but no Wine to run it,
    // so it fails with the same code as plain text.
    const struct {
        const char* line;
        unsigned code;
    } cases[] = {
        { "", kExecFileNotFound },
        { R"(C:\APP\MISSING.EXE)", kExecFileNotFound },
        { R"(C:\NOWHERE\APP.EXE)", kExecPathNotFound },
        { "NO-SUCH-PROGRAM-ANYWHERE", kExecFileNotFound },
        { R"(C:\APP\README.TXT)", kExecNotAProgram },
        { R"(C:\APP\WINPROG.EXE)", kExecNotAProgram },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WinExec(c.line, SW_SHOWNORMAL), c.code) << c.line;
    TASKENTRY entry;
    entry.dwSize = kTaskEntrySize;
    EXPECT_FALSE(TaskFirst(&entry)) << "a failed start leaves no task";
}

TEST_F(WinExecTest, NativeProgramGetsItsArgumentsAsWrittenWithoutAShell)
{
    const fs::path out = drives.Base() / "args.txt";
    WriteArgsScript(drives.Host('C') / "MY TOOLS" / "SHOW ARGS", out);
    drives.Write('C', "DATA/F.TXT", "x");
    // Only arguments with a full DOS path become host paths. NEW.TXT does not exist, yet its
    // folder is found as DATA whatever the case and the new name is kept as written; the relative
    // path passes through unchanged.
    const std::string line
        = R"("C:\MY TOOLS\SHOW ARGS" "a b;touch PWNED" $(id) C:\DATA\F.TXT c:\data\NEW.TXT rel\x)";
    ASSERT_GE(RunToEnd(line), 32u);
    const std::string host = (drives.Host('C') / "DATA" / "F.TXT").string();
    const std::string newHost = (drives.Host('C') / "DATA" / "NEW.TXT").string();
    EXPECT_EQ(drives.Read(out), "a b;touch PWNED\n$(id)\n" + host + "\n" + newHost + "\nrel\\x\n");
    // A shell would have taken the semicolon as the end of a command and run touch.
    EXPECT_FALSE(fs::exists(drives.Host('C') / "PWNED"));
}

TEST_F(WinExecTest, TasksGetTheEnvironmentOverrides)
{
    const fs::path out = drives.Base() / "env.txt";
    // The form ${VELMORA_GONE-unset} prints "unset" only if the variable is absent, not if it is
    // empty, so a removal can be told from a blank value.
    const fs::path script = drives.Write('C', "ENV.EXE",
        "#!/bin/sh\nprintf '%s|%s\\n' \"$QT_QPA_PLATFORM\" \"${VELMORA_GONE-unset}\" > '"
            + out.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELMORA_GONE", "here");
    SetTaskEnvironment("QT_QPA_PLATFORM", "xcb");
    SetTaskEnvironment("VELMORA_GONE", std::nullopt);
    const unsigned h = RunToEnd(R"(C:\ENV.EXE)");
    // The overrides are reset before the first assertion, because a failing ASSERT returns at once
    // and would leave them to later tests.
    ResetTaskEnvironment();
    qunsetenv("VELMORA_GONE");
    ASSERT_GE(h, 32u);
    EXPECT_EQ(drives.Read(out), "xcb|unset\n");
}

TEST_F(WinExecTest, BareNameIsLookedUpInTheWindowsDirectoryThenThePath)
{
    const fs::path out = drives.Base() / "args.txt";
    // The .EXE extension is added to a name without one, as the old look-up did.
    WriteArgsScript(drives.Host('C') / "WINDOWS" / "TOOL.EXE", out);
    ASSERT_GE(RunToEnd("tool one"), 32u);
    EXPECT_EQ(drives.Read(out), "one\n");

    const FoundProgram sleep = FindProgram("sleep");
    EXPECT_EQ(sleep.error, 0u);
    EXPECT_EQ(sleep.kind, ProgramKind::Native);
}

TEST_F(WinExecTest, WindowsProgramRunsThroughWineWithZPaths)
{
    const fs::path out = drives.Base() / "wine-args.txt";
    // The script takes Wine's place, so its first argument is the program Wine would be asked to
    // run.
    qputenv("VELMORA_WINE", WriteArgsScript(drives.Base() / "bin" / "wine", out).c_str());
    // The explicit length keeps the two zero bytes, which would otherwise end the string after
    // "MZ".
    const fs::path exe = drives.Write('C', "APP/PROG.EXE", std::string("MZ\0\0", 4));
    drives.Write('C', "APP/README.TXT", "text");
    ASSERT_GE(RunToEnd(R"(C:\APP\PROG.EXE C:\APP\README.TXT /s)"), 32u);
    EXPECT_EQ(drives.Read(out),
        ToWinePath(exe) + "\n" + ToWinePath(drives.Host('C') / "APP" / "README.TXT") + "\n/s\n");
}

TEST_F(WinExecTest, TaskWalkSeesARunningTaskUntilItEnds)
{
    const unsigned h = WinExec("sleep 30", SW_SHOWNORMAL);
    ASSERT_GE(h, 32u);
    TASKENTRY entry;
    EXPECT_FALSE(TaskFirst(&entry)) << "the walk needs dwSize set";
    entry.dwSize = kTaskEntrySize;
    ASSERT_TRUE(TaskFirst(&entry));
    EXPECT_EQ(entry.hInst, h);
    EXPECT_FALSE(TaskNext(&entry));

    const auto pid = TaskProcessId(static_cast<std::uint16_t>(h));
    ASSERT_TRUE(pid);
    ::kill(*pid, SIGTERM);
    // The signal only asks the process to end; the task must be waited for before the list can be
    // expected empty.
    WaitForTaskEnd(static_cast<std::uint16_t>(h));
    EXPECT_FALSE(TaskFirst(&entry));
}

TEST_F(WinExecTest, WaitSleepsInTheEventLoopUntilTheTaskEnds)
{
    bool timerRan = false;
    // This can fire only if WaitForTaskEnd handles events, since nothing else in the test runs an
    // event loop.
    QTimer::singleShot(200, [&] { timerRan = true; });
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = CpuSeconds();
    const unsigned h = WinExec("sleep 2", SW_SHOWNORMAL);
    ASSERT_GE(h, 32u);
    WaitForTaskEnd(static_cast<std::uint16_t>(h));
    const double cpu = CpuSeconds() - cpuBefore;
    // The bounds leave slack around the 2 seconds of sleep. A busy wait would burn close to 2
    // seconds of processor time, far over the 0.1 allowed.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_LT(cpu, 0.1) << "the wait must not spin";
    EXPECT_TRUE(timerRan) << "events are handled during the wait";
    TASKENTRY entry;
    entry.dwSize = kTaskEntrySize;
    EXPECT_FALSE(TaskFirst(&entry));
}

} // namespace
