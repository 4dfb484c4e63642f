// The Clipart page's copy and conversion commands.

#include "dialogs/copy_box.h"
#include "platform/dos/dos_namespace.h"
#include "platform/text/text.h"
#include "platform/ui/ui_service.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/panel.h"
#include "viewer/clipart_page.h"
#include "viewer/conversion.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// The copy run pumps messages between files: with the window disabled no second command, no
// page change and no browsing can start meanwhile. The progress form and the boxes are
// windows of their own and stay usable.
class commands_DisabledWhile {
public:
    explicit commands_DisabledWhile(QWidget* window)
        : window_(window)
        , wasEnabled_(window->isEnabled())
    {
        window_->setEnabled(false);
    }
    ~commands_DisabledWhile() { window_->setEnabled(wasEnabled_); }
    commands_DisabledWhile(const commands_DisabledWhile&) = delete;
    commands_DisabledWhile& operator=(const commands_DisabledWhile&) = delete;

private:
    QWidget* window_;
    bool wasEnabled_;
};

// A command on the selection with none: said, not run.
constexpr const char* kNothingSelected = "No files are selected";

} // namespace

TCCopyBoxDlg& ClipartPage::CopyBox()
{
    if (CCopyBoxDlg1 == nullptr) {
        CCopyBoxDlg1 = new TCCopyBoxDlg(this);
        CCopyBoxDlg1->setObjectName("CCopyBoxDlg1");
    }
    return *CCopyBoxDlg1;
}

void ClipartPage::Copy(bool allFiles)
{
    TCCopyBoxDlg& copyBox = CopyBox();
    savedir = direct1->Directory();
    const std::string proposed = "c:\\";
    if (!allFiles) {
        for (int i = 0; i < file1->Count(); ++i)
            if (file1->Selected(i))
                copyBox.FileList.push_back(file1->Item(i));
        // A run on an empty list would end in "Files have been copied" for nothing.
        if (copyBox.FileList.empty()) {
            ShowMessage(kNothingSelected);
            return;
        }
    }

    try {
        const std::optional<std::string> chosen = Ui().SelectDirectory(proposed);
        if (chosen) {
            // The folders as shown, in their own letter case: an upper-cased copy would let a
            // case-blind look-up pick a sibling such as "Pics" for "pics".
            copyBox.SourceDir = direct1->Directory();
            copyBox.TargetDir = *chosen;
            if (allFiles)
                copyBox.FileList = file1->Items();
            if (SameDirectory(copyBox.TargetDir, copyBox.SourceDir)) {
                ShowMessage("Source and target directories must be different");
            } else {
                TCopyResult result;
                {
                    commands_DisabledWhile disabled(window_);
                    // Ask before an existing file is replaced.
                    result = copyBox.Execute(TOverwrite::Ask);
                }
                // A cancelled or refused run has told the user why already.
                if (result == TCopyResult::Completed)
                    ShowMessage("Files have been copied");
            }
        }
    } catch (...) {
        // The error box follows; the page still goes back to its own directory, or its
        // bare-name loads would read from wherever the dialog left the current directory.
        copyBox.FileList.clear();
        try {
            ReturnToPage();
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    copyBox.FileList.clear();
    ReturnToPage();
}

void ClipartPage::Convert()
{
    if (file1->SelCount() == 0) {
        ShowMessage(kNothingSelected);
        return;
    }
    infopanel->show();
    struct HidePanel {
        TPanel* panel;
        ~HidePanel() { panel->hide(); }
    } hide { infopanel };

    if (MessageDlg("Click on yes to confirm creation of BMP copies?", TMsgDlgType::mtConfirmation,
            { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo })
        != mrYes)
        return;
    window_->repaint();
    // Nothing can be written beside a picture on a disk image: the bitmaps go to a folder
    // the person chooses, as a copy's target is chosen.
    const std::string folder = direct1->Directory();
    if (!folder.empty() && DosNamespace::Instance().IsImageDrive(folder[0])) {
        std::vector<std::string> names;
        for (int i = 0; i < file1->Count(); ++i)
            if (file1->Selected(i))
                names.push_back(file1->Item(i));
        if (names.empty())
            return;
        savedir = folder;
        std::optional<std::string> chosen;
        try {
            chosen = Ui().SelectDirectory("c:\\");
            // Full names: the dialog may have moved the current directory.
            for (std::size_t i = 0; chosen && i < names.size(); ++i) {
                ConvertToBitmap(
                    folder + (folder.back() == '\\' ? "" : "\\") + names[i], false, *chosen);
                ShowMessage("File(s) converted");
            }
        } catch (...) {
            ReturnToPage();
            throw;
        }
        ReturnToPage();
        return;
    }
    for (int i = 0; i < file1->Count(); ++i) {
        if (!file1->Selected(i))
            continue;
        // A bare name: the bitmap goes beside its source in the current (Clipart) directory.
        ConvertToBitmap(file1->Item(i));
        ShowMessage("File(s) converted");
    }
}

void ClipartPage::copysomeClick()
{
    Copy(false);
}

void ClipartPage::copyallClick()
{
    Copy(true);
}

void ClipartPage::wmftobmpClick()
{
    Convert();
}

void ClipartPage::icotobmpClick()
{
    Convert();
}
