#include "platform/dos/interrupt.h"
#include "platform/tasks/win_exec.h"
#include "platform/ui/application.h"
#include "platform/ui/first_paint_exit.h"
#include "platform/ui/session_bus.h"
#include "platform/ui/ui_service.h"
#include "setup/journal/journal.h"
#include "setup/journal/rollback.h"
#include "setup/journal/uninstall.h"
#include "setup/run/command_line.h"
#include "setup/run/setup_run.h"
#include "setup/run/stage_log.h"
#include "setup/stages/install_sequence.h"
#include "setup/view/backdrop.h"
#include "setup/view/destination_dialog.h"
#include "setup/view/progress_dialog.h"
#include "setup/view/qt_view.h"
#include "setup/view/silent_view.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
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
        // The minimal platform reads no fonts: nothing of an unattended run is seen.
        qputenv("QT_QPA_PLATFORM", "minimal");
        SilenceQtMessages();
    }

    TApplication app(argc, argv);
    // Made while the backdrop is built, not when its first label holds the build up.
    const SessionBusWarmUp sessionBus;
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
    std::unique_ptr<SilentView> silent;
    if (options.silent) {
        if (options.logFile) {
            logFile.open(*options.logFile, std::ios::out | std::ios::trunc);
            if (!logFile) {
                std::cerr << "setup: cannot write the log " << options.logFile->string() << '\n';
                return 1;
            }
        }
        silent = std::make_unique<SilentView>(
            options.logFile ? static_cast<std::ostream&>(logFile) : std::cerr, options.destination);
        SetUiService(silent.get());
        SetStageLog(options.logFile ? static_cast<std::ostream*>(&logFile) : &std::cerr);
    }

    int status = 1;
    {
        // The run outlives its windows: the backdrop empties its lists as it goes.
        SetupRun run;
        TfrmMain mainForm(run);
        // One view answers the run: the silent one, or the dialogs a person sees.
        std::unique_ptr<TfrmDirSelect> dirSelect;
        std::unique_ptr<TfrmProgress> progress;
        std::unique_ptr<QtView> windows;
        if (silent)
            silent->OnFinish = [&mainForm] { mainForm.close(); };
        // None of the dialogs is on the first screen: they are made while the window system
        // shows the backdrop, or when the run starts once it is drawn.
        const auto makeWindows = [&] {
            if (silent || windows)
                return;
            dirSelect = std::make_unique<TfrmDirSelect>();
            FirstPaintExit::Install(*dirSelect, "dialog");
            progress = std::make_unique<TfrmProgress>();
            windows = std::make_unique<QtView>(&mainForm, dirSelect.get(), progress.get());
        };
        // Qt's headless platforms expose a window as it is shown: there is no wait to use.
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            mainForm.OnPrepare = [&] {
                // What the first paint does anyway, done now.
                mainForm.DrawTitlesAhead();
                // Extra work: in steps of their own, so that the backdrop's exposure, when it
                // comes first, is handled and drawn before them.
                QTimer::singleShot(0, &mainForm, [&] {
                    makeWindows();
                    QTimer::singleShot(0, &mainForm, [&] {
                        if (dirSelect)
                            dirSelect->Prepare();
                    });
                });
            };
        mainForm.OnStart = [&] {
            makeWindows();
            StartSetup(run, silent ? static_cast<SetupView&>(*silent) : *windows);
        };

        if (QScreen* screen = QGuiApplication::primaryScreen())
            mainForm.setGeometry(screen->geometry());
        FirstPaintExit::Install(mainForm);
        mainForm.showMaximized();
        app.exec();
        status = ExitStatus(run);
    }
    SetUiService(nullptr);
    SetStageLog(nullptr);
    return status;
}
