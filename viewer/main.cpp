// artvane: the picture, icon and font utility.
//   artvane [FILE | FOLDER]     the main window, on FILE's folder with FILE shown, or on FOLDER
//   artvane --convert FILE...   convert metafiles and icons to bitmaps beside them, no window
//   artvane --icons FILE [--save N OUT.ICO|OUT.BMP]
//                               count the icons of a file, or save icon N (0-based)
//   artvane --help

#include "platform/ui/application.h"
#include "platform/ui/first_paint_exit.h"
#include "platform/widgets/file_dialogs.h"
#include "platform/widgets/select_directory_dialog.h"
#include "viewer/conversion.h"
#include "viewer/help_windows.h"
#include "viewer/icons_command.h"
#include "viewer/main_window.h"
#include "viewer/start_path.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: artvane [--help] [FILE | FOLDER] [--convert FILE...]\n"
                               "               [--icons FILE [--save N OUT.ICO|OUT.BMP]]";

bool artvane_HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--help") {
        std::cout << kUsage << '\n';
        return 0;
    }
    if (!args.empty() && args[0] == "--convert") {
        // Painting needs a GUI application, but not a screen.
        if (!artvane_HasDisplay())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return RunConvertCommand({ args.begin() + 1, args.end() }, std::cout, std::cerr);
    }
    if (!args.empty() && args[0] == "--icons") {
        // Counting reads the file only; drawing the icon into a bitmap needs a GUI
        // application, but not a screen.
        const bool draws = args.size() > 2;
        if (!draws) {
            QCoreApplication app(argc, argv);
            return RunIconsCommand({ args.begin() + 1, args.end() }, std::cout, std::cerr);
        }
        if (!artvane_HasDisplay())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return RunIconsCommand({ args.begin() + 1, args.end() }, std::cout, std::cerr);
    }
    if (args.size() > 1 || (!args.empty() && args[0].starts_with("-"))) {
        std::cerr << "artvane: unknown option " << args[0] << '\n' << kUsage << '\n';
        return 2;
    }

    TApplication app(argc, argv);
    Application::SetTitle("Pictavine");
    InstallFileDialogs();
    InstallSelectDirectoryDialog();
    QGuiApplication::setWindowIcon(QIcon::fromTheme("works.velmora.artvane"));
    Tmain mainForm(nullptr, Tmain::Build::OnFirstUse);
    // The first screen shows none of the help windows: they are made once it is drawn.
    std::optional<THelpWindows> helpWindows;
    mainForm.AfterFirstPaint([&helpWindows] { helpWindows.emplace(); });
    FirstPaintExit::Install(mainForm);
    mainForm.show();
    if (!args.empty()) {
        std::string error;
        if (!OpenStartPath(mainForm, args[0], error)) {
            std::cerr << "artvane: " << error << '\n';
            return 1;
        }
    }
    return app.exec();
}
