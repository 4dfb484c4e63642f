#include "setup/journal/uninstall.h"

#include "platform/dos/dos_file.h"
#include "platform/profile/profile_file.h"
#include "platform/progman/program_manager.h"
#include "platform/ui/ui_service.h"
#include "setup/journal/journal.h"
#include "setup/journal/rollback.h"
#include "setup/run/messages.h"
#include "setup/run/setup_run.h"

#include <vector>

namespace fs = std::filesystem;

void AddUninstallItem(const SetupRun& run)
{
    if (!InstallJournalEnabled() || !RunJournalOpen())
        return;
    std::error_code ec;
    // The item starts this very program, wherever it was installed.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (program.empty())
        return;
    // Filed as the group's own items are, so the group shows it and takes it away.
    ProgramManager::AddHostItem(run.AppName, "uninstall", UninstallItemCaption(run.AppName),
        { program.string(), "--uninstall", run.AppName });
}

int UninstallApplication(const std::string& appName, bool ask, std::ostream& out)
{
    const std::vector<InstallRecord> installs = FindInstalls(appName);
    if (installs.empty()) {
        out << "setup: " << appName << " is not installed\n";
        return 1;
    }
    const int base = ChooseLanguageBase();
    if (ask
        && MessageDlg(FillMessage(UndoText(UndoMsg::UninstallQuestion, base), appName, ""),
               TMsgDlgType::mtConfirmation, { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo })
            != mrYes)
        return 10;
    UninstallReport all;
    for (const InstallRecord& install : installs) {
        // One setup at a time per destination: a setup still installing it holds its
        // journal, and this uninstall holds it while it works.
        const JournalLock lock(install.journal);
        if (!lock.Held()) {
            all.left.push_back(install.destination + " (an install into it is running)");
            all.failed = true;
            continue;
        }
        // A killed run is put back first; what earlier runs installed goes by their lines.
        if (install.interrupted)
            UndoInterruptedRun(install.journal);
        UninstallReport one = UninstallByJournal(install.journal);
        all.removed.insert(all.removed.end(), one.removed.begin(), one.removed.end());
        all.left.insert(all.left.end(), one.left.begin(), one.left.end());
        all.failed = all.failed || one.failed;
    }
    for (const std::string& line : all.removed)
        out << "removed: " << line << '\n';
    for (const std::string& line : all.left)
        out << "left: " << line << '\n';
    if (ask) {
        std::string text = FillMessage(UndoText(UndoMsg::Uninstalled, base), appName, "");
        if (!all.left.empty()) {
            text += "\n\n" + UndoText(UndoMsg::LeftInPlace, base);
            for (const std::string& line : all.left)
                text += "\n" + line;
        }
        MessageDlg(text, all.failed ? TMsgDlgType::mtWarning : TMsgDlgType::mtInformation,
            { TMsgDlgBtn::mbOK });
    }
    // Something of the application is still there: its journal is kept for another try.
    return all.failed ? 2 : 0;
}

void ListInstalled(std::ostream& out)
{
    for (const InstallRecord& install : FindInstalls())
        out << install.appName << '\t' << install.destination
            << (install.interrupted ? "\t(interrupted)" : "") << '\n';
}
