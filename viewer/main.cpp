// artvane: the picture, icon and font utility.
//   artvane [FILE | FOLDER | IMAGE]  the main window, on FILE's folder with FILE shown, on
//                               FOLDER, or on a disk or CD image as a drive of its own
//   artvane --convert [--to bmp|png|svg|pdf] [--size WxH] FILE...
//                               convert pictures beside them (to bitmaps by default), no window
//   artvane --icons FILE [--save N OUT.ICO|OUT.BMP|OUT.PNG [--all]]
//                               count the icons of a file, or save icon N (0-based); --all
//                               keeps every image of the icon in OUT.ICO
//   artvane --thumbnail SIZE IN OUT
//                               a PNG thumbnail for a file manager, no window, no screen
//   artvane --help

#include "platform/ui/application.h"
#include "platform/ui/first_paint_exit.h"
#include "platform/widgets/file_dialogs.h"
#include "platform/widgets/select_directory_dialog.h"
#include "viewer/conversion.h"
#include "viewer/icons_command.h"
#include "viewer/main_window.h"
#include "viewer/program_icon.h"
#include "viewer/start_path.h"
#include "viewer/thumbnail_command.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage
    = "usage: artvane [--help] [FILE | FOLDER | IMAGE]   (IMAGE::\\PATH\\FILE: a file inside one)\n"
      "               [--convert [--to bmp|png|svg|pdf] [--size WxH] FILE...]\n"
      "               [--icons FILE [--save N OUT.ICO|OUT.BMP|OUT.PNG [--all]]]\n"
      "               [--thumbnail SIZE IN OUT]";

using Args = std::vector<std::string>;

bool artvane_HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// What a command form needs of Qt: the core only, or painting (a GUI application, on the
// offscreen platform when there is no screen).
enum class artvane_Needs { Core, Painting };

// The command forms without a window: the option, what it needs for its arguments (those
// after the option), and the command.
struct artvane_Form {
    std::string_view option;
    artvane_Needs (*needs)(const Args& args);
    int (*run)(const Args& args, std::ostream& out, std::ostream& err);
};

const artvane_Form kForms[] = {
    { "--convert", [](const Args&) { return artvane_Needs::Painting; }, RunConvertCommand },
    // Counting reads the file only; saving draws the icon into a bitmap.
    { "--icons",
        [](const Args& a) { return a.size() > 1 ? artvane_Needs::Painting : artvane_Needs::Core; },
        RunIconsCommand },
};

int artvane_RunForm(const artvane_Form& form, int argc, char** argv, const Args& args)
{
    if (form.needs(args) == artvane_Needs::Core) {
        QCoreApplication app(argc, argv);
        return form.run(args, std::cout, std::cerr);
    }
    if (!artvane_HasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return form.run(args, std::cout, std::cerr);
}

// A file manager runs this once for every file it shows: shapes and icon images need no Qt
// application at all, a picture's text an offscreen GUI application, never the screen.
int artvane_Thumbnail(int& argc, char** argv, const Args& args)
{
    return RunThumbnailProcess(argc, argv, args);
}

// A start-up error: on standard error, and in the standard error box when there is a screen
// to show it on (a menu launch has no terminal).
void artvane_StartError(const std::string& message)
{
    std::cerr << "artvane: " << message << '\n';
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        Application::ShowException(std::runtime_error(message));
}

}

int main(int argc, char** argv)
{
    const Args args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--help") {
        std::cout << kUsage << '\n';
        return 0;
    }
    if (!args.empty() && args[0] == "--thumbnail")
        return artvane_Thumbnail(argc, argv, { args.begin() + 1, args.end() });
    for (const artvane_Form& form : kForms)
        if (!args.empty() && args[0] == form.option)
            return artvane_RunForm(form, argc, argv, { args.begin() + 1, args.end() });
    if (args.size() > 1 || (!args.empty() && args[0].starts_with("-"))) {
        std::cerr << "artvane: unknown option " << args[0] << '\n' << kUsage << '\n';
        return 2;
    }

    TApplication app(argc, argv);
    Application::SetTitle("Pictavine");
    std::optional<StartTarget> start;
    if (!args.empty()) {
        std::string error;
        start = ResolveStartPath(args[0], error);
        if (!start) {
            artvane_StartError(error);
            return 1;
        }
    }
    InstallFileDialogs();
    InstallSelectDirectoryDialog();
    Tmain mainForm(nullptr, Tmain::Build::OnFirstUse);
    // The first screen shows none of the help windows: they are made once it is drawn. Nor
    // does it wait for the program icon (the icon theme read, every size decoded for the
    // window manager): the title bar takes it a moment later.
    mainForm.AfterFirstPaint([&mainForm] {
        QGuiApplication::setWindowIcon(ProgramIcon());
        mainForm.HelpWindows().Make();
    });
    FirstPaintExit::Install(mainForm);
    mainForm.show();
    if (start)
        ShowStartPath(mainForm, *start);
    return app.exec();
}
