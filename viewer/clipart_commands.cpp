// The Clipart page's copy and conversion commands.

#include "dialogs/copy_box.h"
#include "platform/text/text.h"
#include "platform/ui/ui_service.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/panel.h"
#include "viewer/conversion.h"
#include "viewer/main_window.h"

#include <optional>
#include <string>

namespace {

TCCopyBoxDlg& commands_CopyBox(Tmain* form)
{
    if (form->CCopyBoxDlg1 == nullptr)
        form->CCopyBoxDlg1 = new TCCopyBoxDlg(form);
    return *form->CCopyBoxDlg1;
}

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

// Back on the Clipart directory, re-read (which makes it the current directory again, undoing
// the directory dialog's move of it), with the focus in the file list.
void commands_Restore(Tmain* form)
{
    form->direct1->SetDirectory(savedir);
    form->file1->Update();
    form->file1->setFocus();
}

void commands_Copy(Tmain* form, bool allFiles)
{
    TCCopyBoxDlg& copyBox = commands_CopyBox(form);
    savedir = form->direct1->Directory();
    const std::string proposed = "c:\\";
    if (!allFiles) {
        for (int i = 0; i < form->file1->Count(); ++i)
            if (form->file1->Selected(i))
                copyBox.FileList.push_back(form->file1->Item(i));
    }

    try {
        const std::optional<std::string> chosen = Ui().SelectDirectory(proposed);
        if (chosen) {
            copyBox.Overwrite = "No";
            // The folders as shown, in their own letter case: an upper-cased copy would let a
            // case-blind look-up pick a sibling such as "Pics" for "pics".
            copyBox.SourceDir = form->direct1->Directory();
            copyBox.TargetDir = *chosen;
            if (allFiles)
                copyBox.FileList = form->file1->Items();
            if (SameDirectory(copyBox.TargetDir, copyBox.SourceDir)) {
                ShowMessage("Source and target directories must be different");
            } else {
                TCopyResult result;
                {
                    commands_DisabledWhile disabled(form);
                    result = copyBox.Execute();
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
            commands_Restore(form);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    copyBox.FileList.clear();
    commands_Restore(form);
}

void commands_Convert(Tmain* form)
{
    form->infopanel->show();
    struct HidePanel {
        TPanel* panel;
        ~HidePanel() { panel->hide(); }
    } hide { form->infopanel };

    if (MessageDlg("Click on yes to confirm creation of BMP copies?", TMsgDlgType::mtConfirmation,
            { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo })
        != mrYes)
        return;
    form->repaint();
    for (int i = 0; i < form->file1->Count(); ++i) {
        if (!form->file1->Selected(i))
            continue;
        // A bare name: the bitmap goes beside its source in the current (Clipart) directory.
        ConvertToBitmap(form->file1->Item(i));
        ShowMessage("File(s) converted");
    }
}

} // namespace

void Tmain::copysomeClick()
{
    commands_Copy(this, false);
}

void Tmain::copyallClick()
{
    commands_Copy(this, true);
}

void Tmain::wmftobmpClick()
{
    commands_Convert(this);
}

void Tmain::icotobmpClick()
{
    commands_Convert(this);
}
