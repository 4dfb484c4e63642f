#include "viewer/start_path.h"

#include "platform/dos/dos_namespace.h"
#include "platform/images/disk_image.h"
#include "platform/pictures/picture_formats.h"
#include "platform/text/text.h"
#include "platform/ui/application.h"
#include "viewer/clipart_page.h"
#include "viewer/icons_page.h"
#include "viewer/image_argument.h"
#include "viewer/main_window.h"

#include <QTabWidget>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kIconsPageIndex = 1;

// The type filter's row that lists the file, -1 when the Clipart page does not show it (icon
// files and modules open on the Icons page).
int start_FilterIndex(const std::string& fileName)
{
    const PictureFormat* format = PictureFormatForName(fileName);
    if (!format || format->kind == PictureKind::Icon)
        return -1;
    return PictureFormatIndex(format);
}

// A disk or CD image (or an archive), by its name.
bool start_IsImageFile(const fs::path& host)
{
    std::error_code ec;
    return fs::is_regular_file(host, ec) && (HasImageExtension(host) || HasArchiveExtension(host));
}

} // namespace

StartPage StartPageFor(const std::string& fileName)
{
    return start_FilterIndex(fileName) >= 0 ? StartPage::Clipart : StartPage::Icons;
}

std::optional<StartTarget> ResolveStartPath(const fs::path& host, std::string& error)
{
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(fs::absolute(host, ec), ec);
    const fs::file_status status = fs::status(full, ec);
    if (ec || !fs::exists(status)) {
        error = host.string() + ": No such file or folder";
        return std::nullopt;
    }
    // A disk or CD image is browsed as a drive of its own.
    if (start_IsImageFile(full)) {
        const char letter = PlaceImageDrive(full, error);
        if (!letter) {
            error = host.string() + ": " + error;
            return std::nullopt;
        }
        StartTarget target;
        target.dosPath = std::string(1, letter) + ":\\";
        target.dosFolder = target.dosPath;
        return target;
    }
    const bool folder = fs::is_directory(status);
    // Refused here rather than met as an empty folder or an unreadable picture later.
    if (::access(full.c_str(), folder ? R_OK | X_OK : R_OK) != 0) {
        error = host.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    DosNamespace& dos = DosNamespace::Instance();
    StartTarget target;
    target.dosPath = dos.ToDos(full);
    if (target.dosPath.empty()) {
        error = host.string() + ": not on any drive of the drive map";
        return std::nullopt;
    }
    target.dosFolder = folder ? target.dosPath : dos.ToDos(full.parent_path());
    if (!folder)
        target.bareName = full.filename().string();
    return target;
}

void ShowStartPath(Tmain& w, const StartTarget& target)
{
    ClipartPage& clipart = *w.clipartpage;
    // Each step is one the person could take by hand, and fails as that would: the error box,
    // then the rest of the start.
    Application::Guard([&] { clipart.BrowseFolder(target.dosFolder); });
    clipart.savedir = clipart.ShownDirectory();
    if (target.bareName.empty())
        return;
    if (StartPageFor(target.bareName) == StartPage::Icons) {
        w.TabbedNotebook1->setCurrentIndex(kIconsPageIndex);
        Application::Guard([&] { w.iconspage->OpenIconFile(target.dosPath); });
        return;
    }
    Application::Guard([&] { clipart.ChooseFileType(start_FilterIndex(target.bareName)); });
    Application::Guard([&] { clipart.ClickListedFile(target.bareName); });
}

bool OpenStartPath(Tmain& w, const fs::path& host, std::string& error)
{
    const std::optional<StartTarget> target = ResolveStartPath(host, error);
    if (!target)
        return false;
    ShowStartPath(w, *target);
    return true;
}
