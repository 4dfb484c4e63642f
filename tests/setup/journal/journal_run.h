#pragma once
// A run with the journal on and failed runs undone, for the journal's suites.

#include "setup/journal/journal.h"
#include "setup/journal/rollback.h"
#include "setup/stages/install_sequence.h"
#include "setup/view/silent_view.h"
#include "tests/setup/install_fixture.h"

#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace install_test {

class JournalRun : public InstallRun {
protected:
    void SetUp() override
    {
        InstallRun::SetUp();
        EnableInstallJournal(true);
        SetUndoPolicy(UndoPolicy::Undo);
    }
    void TearDown() override
    {
        EnableInstallJournal(false);
        SetUndoPolicy(UndoPolicy::Ask);
        InstallRun::TearDown();
    }

    // The whole run unattended, into `destination`.
    std::string RunSilently(const std::string& destination = "C:\\VELDEMO")
    {
        std::ostringstream log;
        SilentView silent(log, destination);
        UiService* previous = SetUiService(&silent);
        StartSetup(run, silent);
        SetUiService(previous);
        return log.str();
    }

    // Every folder and file below `root` with the bytes of each file.
    static std::map<std::string, std::string> Tree(const fs::path& root)
    {
        std::map<std::string, std::string> tree;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string rel = fs::relative(e.path(), root).generic_string();
            tree[rel] = e.is_directory() ? std::string("<folder>") : ReadHost(e.path());
        }
        return tree;
    }

    std::map<std::string, std::string> Everything() const { return Tree(drives.Base()); }
};

// The built program, beside this test program's folder.
inline fs::path SetupProgram()
{
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path program = self.parent_path().parent_path() / "setup" / "setup";
    if (!fs::exists(program))
        throw std::runtime_error("the setup program is not built: " + program.string());
    return program;
}

// Starts the program with its output appended to `log`, by posix_spawn: nothing of this
// process runs in the child before the program does, so a kill always hits the program.
inline pid_t Start(const std::vector<std::string>& args, const fs::path& log)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return err == 0 ? pid : -1;
}

inline int Wait(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace install_test
