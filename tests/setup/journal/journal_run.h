#pragma once
// A run with the journal on and failed runs undone, for the journal's suites.

#include "setup/journal/journal.h"
#include "setup/journal/rollback.h"
#include "setup/stages/install_sequence.h"
#include "setup/view/silent_view.h"
#include "tests/setup/install_fixture.h"

#include <map>
#include <sstream>
#include <string>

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

} // namespace install_test
