#include "platform/dos/interrupt.h"
#include "platform/tasks/win_exec.h"
#include "platform/ui/application.h"
#include "platform/ui/first_paint_exit.h"
#include "platform/ui/ui_service.h"
#include "setup/backdrop.h"
#include "setup/command_line.h"
#include "setup/destination_dialog.h"
#include "setup/journal.h"
#include "setup/progress_dialog.h"
#include "setup/rollback.h"
#include "setup/setup_run.h"
#include "setup/silent_ui.h"
#include "setup/stage_log.h"
#include "setup/uninstall.h"

#include <QGuiApplication>
#include <QScreen>
#include <fstream>
#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    const SetupOptions options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
        std::cout << UsageText();
        return 0;
    }
    if (!options.error.empty()) {
        std::cerr << "setup: " << options.error << "\n\n" << UsageText();
        return 1;
    }
    if (options.listInstalled) {
        ListInstalled(std::cout);
        return 0;
    }
    // Unattended runs draw nothing, whatever display there is.
    if (options.silent) {
        // The programs of the task stage still show their windows where setup would have.
        SetTaskEnvironment("QT_QPA_PLATFORM",
            qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
                ? std::optional<std::string>(qgetenv("QT_QPA_PLATFORM").toStdString())
                : std::nullopt);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        SilenceQtMessages();
    }

    TApplication app(argc, argv);
    // Stopped by a signal, the install removes the file it is writing and exits 128 + N.
    InstallInterruptCleanup();
    Application::SetTitle("Zorvane Setup Program");

    if (options.uninstall)
        return UninstallApplication(*options.uninstall, !options.silent, std::cout);
    EnableInstallJournal(true);
    SetUndoPolicy(!options.silent ? UndoPolicy::Ask
            : options.keepPartial ? UndoPolicy::Keep
                                  : UndoPolicy::Undo);

    std::string error;
    if (PlaceDistribution(options, error) == 0) {
        std::cerr << "setup: " << error << '\n';
        return 1;
    }

    std::ofstream logFile;
    std::unique_ptr<SilentUi> silent;
    if (options.silent) {
        if (options.logFile) {
            logFile.open(*options.logFile, std::ios::out | std::ios::trunc);
            if (!logFile) {
                std::cerr << "setup: cannot write the log " << options.logFile->string() << '\n';
                return 1;
            }
        }
        silent = std::make_unique<SilentUi>(
            options.logFile ? static_cast<std::ostream&>(logFile) : std::cerr, options.destination);
        SetUiService(silent.get());
        SetStageLog(options.logFile ? static_cast<std::ostream*>(&logFile) : &std::cerr);
    }

    int status = 1;
    {
        // The run outlives its windows: the backdrop empties its lists as it goes.
        SetupRun run;
        TfrmMain mainForm(run);
        run.frmMain = &mainForm;
        TfrmDirSelect dirSelect(run);
        run.frmDirSelect = &dirSelect;
        TfrmProgress progress;
        run.frmProgress = &progress;

        if (QScreen* screen = QGuiApplication::primaryScreen())
            mainForm.setGeometry(screen->geometry());
        FirstPaintExit::Install(mainForm);
        mainForm.showMaximized();
        app.exec();
        status = ExitStatus(run.RunOutcome);

        run.frmProgress = nullptr;
        run.frmDirSelect = nullptr;
    }
    SetUiService(nullptr);
    SetStageLog(nullptr);
    return status;
}
