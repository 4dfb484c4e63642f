#pragma once
// A run with the journal on and failed runs undone, for the journal's suites.

#include "setup/journal/journal.h"
#include "setup/journal/rollback.h"
#include "setup/stages/install_sequence.h"
#include "setup/view/silent_view.h"
#include "tests/setup/install_fixture.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

inline pid_t Start(const std::vector<std::string>& args, const fs::path& log)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (FILE* out = std::freopen(log.c_str(), "a", stderr))
            dup2(fileno(out), STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

inline int Wait(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace install_test
