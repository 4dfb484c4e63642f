#include "viewer/start_path.h"

#include "platform/dos/dos_namespace.h"
#include "platform/pictures/picture_formats.h"
#include "platform/text/text.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/filter_combo_box.h"
#include "viewer/clipart_page.h"
#include "viewer/icons_page.h"
#include "viewer/main_window.h"

#include <QTabWidget>
#include <system_error>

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

void start_SelectListedFile(Tmain& w, const std::string& bareName)
{
    const std::string key = DosCaseKey(bareName);
    for (int i = 0; i < w.clipartpage->file1->Count(); ++i) {
        if (DosCaseKey(w.clipartpage->file1->Item(i)) != key)
            continue;
        for (int j = 0; j < w.clipartpage->file1->Count(); ++j)
            w.clipartpage->file1->SetSelected(j, j == i);
        w.clipartpage->file1->SetItemIndex(i);
        w.clipartpage->file1Click();
        return;
    }
}

} // namespace

StartPage StartPageFor(const std::string& fileName)
{
    return start_FilterIndex(fileName) >= 0 ? StartPage::Clipart : StartPage::Icons;
}

bool OpenStartPath(Tmain& w, const fs::path& host, std::string& error)
{
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(fs::absolute(host, ec), ec);
    if (ec || !fs::exists(full, ec)) {
        error = "no such file or folder: " + host.string();
        return false;
    }
    DosNamespace& dos = DosNamespace::Instance();
    const bool folder = fs::is_directory(full, ec);
    const std::string dosPath = dos.ToDos(full);
    if (dosPath.empty()) {
        error = "not on any drive of the drive map: " + host.string();
        return false;
    }
    const std::string dosFolder = folder ? dosPath : dos.ToDos(full.parent_path());
    w.clipartpage->direct1->SetDirectory(dosFolder);
    w.clipartpage->savedir = w.clipartpage->direct1->Directory();
    if (folder)
        return true;

    const std::string bareName = full.filename().string();
    if (StartPageFor(bareName) == StartPage::Icons) {
        w.TabbedNotebook1->setCurrentIndex(kIconsPageIndex);
        w.iconspage->OpenIconFile(dosPath);
        return true;
    }
    w.clipartpage->filter1->SetItemIndex(start_FilterIndex(bareName));
    start_SelectListedFile(w, bareName);
    return true;
}
