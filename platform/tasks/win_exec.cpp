/*
 * Turns a DOS command line into a host process and keeps a table of the processes it started.
 * WinExec gets an argument vector from PlanExec, which relies on FindProgram and ProgramKindOf,
 * then spawns it and files the pid under a 16-bit handle. The task walk, the wait and the process
 * id lookup all work on that one table, and tasks_Forget is the one way out of it. Environment
 * overrides sit in a second static map that is read at each spawn. None of this state is locked,
 * so calls must not overlap between threads.
 */
#include "platform/tasks/win_exec.h"

#include "platform/dos/dos_namespace.h"
#include "platform/dos/dos_path.h"
#include "platform/tasks/command_line.h"
#include "platform/tasks/tasks_log.h"
#include "platform/tasks/text_viewer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Task {
    pid_t pid = -1;
    int pidfd = -1; // -1 where the kernel has no pidfd_open
};

// Instance handle -> task; ordered, so a walk goes through the handles in turn.
std::map<std::uint16_t, Task>& tasks_Table()
{
    // An ended task stays listed, its pid unreaped, until a walk, a wait or a process id query
    // checks on it.
    static std::map<std::uint16_t, Task> table;
    return table;
}

std::uint16_t tasks_NextHandle()
{
    // Starts at 32 because WinExec returns handles and error codes through the same number, and
    // the codes lie below 32. The counter does not go back for a freed handle, which returns only
    // after a wrap: 0xFFFF is followed by 32. A result of 0 means that no handle is free.
    static std::uint16_t next = 32;
    const auto& table = tasks_Table();
    for (int tries = 0; tries < 0x10000; ++tries) {
        const std::uint16_t h = next;
        next = next == 0xFFFF ? 32 : static_cast<std::uint16_t>(next + 1);
        if (!table.contains(h))
            return h;
    }
    return 0;
}

// Reaps a task that has ended; true while it still runs.
bool tasks_StillRunning(Task& task)
{
    int status = 0;
    // With WNOHANG, 0 means the child still runs. The pid comes back when this call reaped it, and
    // -1 with ECHILD when it was reaped before; both count as ended. An interrupted call counts as
    // running, so the next check decides.
    const pid_t r = ::waitpid(task.pid, &status, WNOHANG);
    if (r == 0)
        return true;
    if (r < 0 && errno == EINTR)
        return true;
    return false;
}

// The task must be reaped before this: erasing the entry loses the pid, and the child would stay a
// zombie. `it` is invalid afterwards.
void tasks_Forget(std::map<std::uint16_t, Task>::iterator it)
{
    if (it->second.pidfd >= 0)
        ::close(it->second.pidfd);
    tasks_Table().erase(it);
}

void tasks_ReapEnded()
{
    auto& table = tasks_Table();
    for (auto it = table.begin(); it != table.end();) {
        auto next = std::next(it);
        if (!tasks_StillRunning(it->second)) {
            qCDebug(lcTasks) << "task" << it->first << "ended";
            tasks_Forget(it);
        }
        it = next;
    }
}

bool tasks_HasExtension(const std::string& word)
{
    return !DosExtension(word).empty();
}

std::string tasks_WithBackslash(std::string dir)
{
    if (!dir.empty() && dir.back() != '\\')
        dir += '\\';
    return dir;
}

FoundProgram tasks_Found(const fs::path& host)
{
    return { 0, host, ProgramKindOf(host) };
}

std::vector<fs::path> tasks_SearchPath()
{
    std::vector<fs::path> folders;
    const char* path = std::getenv("PATH");
    if (!path)
        return folders;
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view part = rest.substr(0, colon);
        // An empty entry would mean the process's own folder, which is not the DOS one.
        if (!part.empty())
            folders.emplace_back(std::string(part));
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return folders;
}

std::map<std::string, std::optional<std::string>>& tasks_EnvironmentOverrides()
{
    static std::map<std::string, std::optional<std::string>> overrides;
    return overrides;
}

// This process's environment with the overrides applied.
std::vector<std::string> tasks_Environment()
{
    const auto& overrides = tasks_EnvironmentOverrides();
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        // An overridden name is dropped here whatever its new value. The loop below adds it back
        // when it has one, so a nullopt override removes the variable.
        if (!overrides.contains(entry.substr(0, entry.find('='))))
            env.push_back(entry);
    }
    for (const auto& [name, value] : overrides) {
        if (value)
            env.push_back(name + "=" + *value);
    }
    return env;
}

unsigned tasks_SpawnError(int err)
{
    switch (err) {
    case ENOENT:
        return kExecFileNotFound;
    case ENOTDIR:
        return kExecPathNotFound;
    case ENOMEM:
    case EAGAIN:
        return kExecOutOfMemory;
    default:
        return kExecNotAProgram;
    }
}

// An anonymous file holding `text`, read from its start; -1 when none can be made.
int tasks_InputFile(const std::string& text)
{
    const int fd = ::memfd_create("task-input", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may store only part of the text, so the loop resumes at `done`. A result of 0
        // fails as well, since repeating it could go on forever.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    // The task's copy of the descriptor shares this file offset; without the rewind it would start
    // at the end and read nothing.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The host file a DOS file name of a command line names, when it is a file.
std::optional<fs::path> tasks_TextFile(const std::string& word)
{
    DosNamespace& dos = DosNamespace::Instance();
    if (!dos.FileExists(word))
        return std::nullopt;
    return dos.ToHost(word);
}

ExecPlan tasks_TextViewerPlan(const fs::path& file)
{
    ExecPlan plan;
    TextViewerPlan viewer = PlanTextViewer(file);
    if (viewer.argv.empty()) {
        plan.error = kExecFileNotFound;
        return plan;
    }
    plan.kind = ProgramKind::Native;
    plan.argv = std::move(viewer.argv);
    plan.input = std::move(viewer.input);
    return plan;
}

} // namespace

// The first bytes decide, not the extension. Only native files need the execute permission,
// because the kernel starts those itself, while an MZ file is loaded by wine.
ProgramKind ProgramKindOf(const fs::path& host)
{
    std::error_code ec;
    if (!fs::is_regular_file(host, ec))
        return ProgramKind::Other;
    std::array<char, 4> head {};
    std::ifstream in(host, std::ios::binary);
    in.read(head.data(), head.size());
    const std::streamsize n = in.gcount();
    if (n >= 2 && head[0] == 'M' && head[1] == 'Z')
        return ProgramKind::Windows;
    // The literal is split after \x7f because the hex escape would otherwise take the E as another
    // digit.
    const bool elf = n == 4
        && std::memcmp(head.data(),
               "\x7f"
               "ELF",
               4)
            == 0;
    const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
    if ((elf || script) && ::access(host.c_str(), X_OK) == 0)
        return ProgramKind::Native;
    return ProgramKind::Other;
}

FoundProgram FindProgram(const std::string& programWord)
{
    DosNamespace& dos = DosNamespace::Instance();
    // "SETUP" is tried as SETUP and then as SETUP.EXE; "SETUP.EXE" only as itself.
    std::vector<std::string> names { programWord };
    if (!tasks_HasExtension(programWord))
        names.push_back(programWord + ".EXE");

    // A drive or folder in the word switches the search off: the program is there or nowhere. A
    // missing folder gives 3, a missing file 2.
    if (programWord.find_first_of("\\/:") != std::string::npos) {
        const std::string full = dos.FullPath(programWord);
        if (full.empty())
            return { kExecFileNotFound, {}, ProgramKind::Other };
        const std::string folder = ExtractFilePath(full);
        if (!dos.DirectoryExists(folder))
            return { kExecPathNotFound, {}, ProgramKind::Other };
        for (const std::string& name : names) {
            if (dos.FileExists(name)) {
                if (auto host = dos.ToHost(name))
                    return tasks_Found(*host);
            }
        }
        return { kExecFileNotFound, {}, ProgramKind::Other };
    }

    // Folders form the outer loop, so SETUP.EXE in the current directory wins over SETUP in the
    // Windows directory.
    for (const std::string& dir :
        { dos.CurrentDir(), GetWindowsDirectory(), GetSystemDirectory() }) {
        for (const std::string& name : names) {
            const std::string candidate = tasks_WithBackslash(dir) + name;
            if (dos.FileExists(candidate)) {
                if (auto host = dos.ToHost(candidate))
                    return tasks_Found(*host);
            }
        }
    }
    for (const fs::path& folder : tasks_SearchPath()) {
        for (const std::string& name : names) {
            std::error_code ec;
            const fs::path candidate = folder / name;
            if (fs::is_regular_file(candidate, ec))
                return tasks_Found(candidate);
        }
    }
    return { kExecFileNotFound, {}, ProgramKind::Other };
}

// Unlike the PATH step of FindProgram, this asks for the execute permission, so a plain file of
// that name does not hide a program in a later folder.
std::optional<fs::path> FindOnSearchPath(const std::string& name)
{
    for (const fs::path& folder : tasks_SearchPath()) {
        const fs::path candidate = folder / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> WineProgram()
{
    if (const char* wine = std::getenv("VELMORA_WINE")) {
        if (*wine == '\0')
            return std::nullopt;
        return fs::path(wine);
    }
    return FindOnSearchPath("wine");
}

ExecPlan PlanExec(const std::string& commandLine)
{
    ExecPlan plan;
    const std::vector<std::string> words = SplitCommandLine(commandLine);
    if (words.empty()) {
        plan.error = kExecFileNotFound;
        return plan;
    }
    const FoundProgram program = FindProgram(words.front());
    std::optional<fs::path> wine;
    if (program.error == 0 && program.kind == ProgramKind::Windows)
        wine = WineProgram();
    const bool runnable = program.error == 0
        && (program.kind == ProgramKind::Native || (program.kind == ProgramKind::Windows && wine));
    // Tried before the lookup error is returned, since the old viewer may not be found at all. The
    // line must be exactly the viewer and one file; with no file or with more arguments the
    // ordinary result stands.
    if (!runnable && IsOldTextViewer(words.front()) && words.size() == 2)
        if (const auto file = tasks_TextFile(words[1]))
            return tasks_TextViewerPlan(*file);
    if (program.error != 0) {
        plan.error = program.error;
        return plan;
    }
    // Set before the refusal, so a plan with kExecNotAProgram still tells what was found: Windows
    // then means that wine is missing.
    plan.kind = program.kind;
    if (!runnable) {
        plan.error = kExecNotAProgram;
        return plan;
    }
    const bool windows = program.kind == ProgramKind::Windows;
    if (windows) {
        plan.argv.push_back(wine->string());
        plan.argv.push_back(ToWinePath(program.host));
    } else {
        plan.argv.push_back(program.host.string());
    }
    for (std::size_t i = 1; i < words.size(); ++i)
        plan.argv.push_back(HostFormOfArgument(words[i], windows));
    return plan;
}

void SetTaskEnvironment(const std::string& name, std::optional<std::string> value)
{
    tasks_EnvironmentOverrides()[name] = std::move(value);
}

void ResetTaskEnvironment()
{
    tasks_EnvironmentOverrides().clear();
}

unsigned WinExec(const std::string& commandLine, int show)
{
    (void)show; // the started program places its own windows
    const ExecPlan plan = PlanExec(commandLine);
    if (plan.error != 0) {
        qCDebug(lcTasks) << "WinExec" << commandLine.c_str() << "refused:" << plan.error;
        return plan.error;
    }
    // Taken before the spawn, so a full table refuses the request before a process exists that no
    // handle could name.
    const std::uint16_t handle = tasks_NextHandle();
    if (handle == 0)
        return kExecOutOfMemory;

    // posix_spawn wants arrays of non-const pointers ended by a null pointer. These point into
    // `args` and `environment`, so neither vector may change or go away before the spawn.
    std::vector<char*> argv;
    std::vector<std::string> args = plan.argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = tasks_Environment();
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // What the task reads on its standard input, from memory: nothing lands on a disk.
    int input = -1;
    if (plan.input) {
        input = tasks_InputFile(*plan.input);
        if (input < 0) {
            posix_spawn_file_actions_destroy(&actions);
            return kExecOutOfMemory;
        }
        // The copy on descriptor 0 has no close-on-exec flag and survives into the task, while the
        // memfd itself closes at exec.
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    }
    // The task starts in the current DOS directory, as it did on the old platform. A disk
    // image has no host folder to start in: the task then starts where setup was started.
    const std::string current = DosNamespace::Instance().CurrentDir();
    const auto workDir = DosNamespace::Instance().IsImageDrive(current[0])
        ? std::nullopt
        : DosNamespace::Instance().ToHost(current);
    // Changes the folder in the child only; a chdir in this process would move setup itself.
    if (workDir)
        posix_spawn_file_actions_addchdir_np(&actions, workDir->c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The task gets the default signal handling whatever setup installed for itself.
    sigset_t none;
    // Blocked and ignored signals are inherited across exec. If setup ignored SIGPIPE, for
    // example, the task would start out ignoring it too.
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : { SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD, SIGQUIT })
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // argv[0] is used as a path, with no PATH search. The error number is the return value, not
    // errno.
    const int err = ::posix_spawn(&pid, argv.front(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (input >= 0)
        ::close(input);
    if (err != 0) {
        qCDebug(lcTasks) << "WinExec" << commandLine.c_str() << "failed:" << std::strerror(err);
        return tasks_SpawnError(err);
    }
    // The pid is valid even if the task has already ended, because nothing has reaped it yet. A
    // failed call gives -1, which sends WaitForTaskEnd to its 50 ms timer.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    tasks_Table()[handle] = Task { pid, pidfd };
    qCDebug(lcTasks) << "WinExec" << commandLine.c_str() << "started pid" << pid << "as" << handle;
    return handle;
}

bool TaskFirst(TASKENTRY* entry)
{
    if (!entry || entry->dwSize != kTaskEntrySize)
        return false;
    entry->hInst = 0;
    return TaskNext(entry);
}

bool TaskNext(TASKENTRY* entry)
{
    if (!entry || entry->dwSize != kTaskEntrySize)
        return false;
    tasks_ReapEnded();
    auto& table = tasks_Table();
    // hInst is the cursor. With tasks 32, 33 and 35, an entry at 33 moves on to 35 even if 33 was
    // reaped meanwhile, since upper_bound needs no exact match. At the end of the list the entry
    // is left as it was.
    const auto it = table.upper_bound(entry->hInst);
    if (it == table.end())
        return false;
    const std::uint32_t size = entry->dwSize;
    *entry = TASKENTRY {};
    // Put back after the reset, or the next TaskNext would reject the entry for its size.
    entry->dwSize = size;
    entry->hTask = it->first;
    entry->hInst = it->first;
    entry->hModule = it->first;
    const auto next = std::next(it);
    entry->hNext = next == table.end() ? 0 : next->first;
    return true;
}

namespace {
// The loop of the wait in progress, and whether it was told to stop.
QEventLoop* tasks_WaitLoop = nullptr;
bool tasks_WaitCancelled = false;
}

void CancelTaskWait()
{
    // With no wait running this has no effect, as WaitForTaskEnd clears the flag before its loop.
    // Among nested waits, the innermost loop is the one that quits.
    tasks_WaitCancelled = true;
    if (tasks_WaitLoop)
        tasks_WaitLoop->quit();
}

bool WaitForTaskEnd(std::uint16_t instance)
{
    auto& table = tasks_Table();
    auto it = table.find(instance);
    if (it == table.end())
        return true;
    Task& task = it->second;
    // Without an application object there is no event loop to run, so this blocks until the task
    // ends.
    if (!QCoreApplication::instance()) {
        int status = 0;
        while (::waitpid(task.pid, &status, 0) < 0 && errno == EINTR) { }
        tasks_Forget(it);
        return true;
    }
    if (!tasks_StillRunning(task)) {
        tasks_Forget(it);
        return true;
    }
    QEventLoop loop;
    tasks_WaitCancelled = false;
    // A handler run by the loop may start another wait. The previous pointer is kept, and Restore
    // puts it back on every return path before `loop` is destroyed.
    QEventLoop* const outer = tasks_WaitLoop;
    tasks_WaitLoop = &loop;
    struct Restore {
        QEventLoop* outer;
        ~Restore() { tasks_WaitLoop = outer; }
    } restore { outer };
    if (task.pidfd >= 0) {
        // A pidfd turns readable when the process ends: the loop sleeps in poll until then.
        QSocketNotifier notifier(task.pidfd, QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        // A loop refuses to run once the application is quitting; then block on the pidfd
        // rather than spin.
        if (loop.exec() < 0) {
            pollfd fd { task.pidfd, POLLIN, 0 };
            while (::poll(&fd, 1, -1) < 0 && errno == EINTR) { }
        }
    } else {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!tasks_StillRunning(task))
                loop.quit();
        });
        poll.start(50);
        loop.exec();
    }
    if (tasks_WaitCancelled) {
        tasks_WaitCancelled = false;
        return false;
    }
    // Looked up again because a handler may have erased the entry and left `it` invalid. If the
    // timer has already reaped the task, this second waitpid fails with ECHILD, which counts as
    // ended too, and the entry goes.
    it = table.find(instance);
    if (it != table.end() && !tasks_StillRunning(it->second))
        tasks_Forget(it);
    return true;
}

std::optional<int> TaskProcessId(std::uint16_t instance)
{
    // Reaping first keeps an ended task from being reported with a pid the system may since have
    // given to another process.
    tasks_ReapEnded();
    const auto it = tasks_Table().find(instance);
    if (it == tasks_Table().end())
        return std::nullopt;
    return it->second.pid;
}
