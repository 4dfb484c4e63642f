#pragma once
// The open and save dialogs over the DOS namespace. TOpenDialog and TSaveDialog keep their
// settings and last file name between uses and ask the UI service for the name, so a test's
// script can answer; the real service draws TFileDialog once InstallFileDialogs() has run.
//
// Like the old dialogs they leave the current directory where the user browsed to, and after
// a confirmed choice on the chosen file's folder.

#include "platform/dos/dos_path.h" // ExtractFileName, for the dialogs' callers
#include "platform/ui/ui_service.h"

#include <QDialog>
#include <cstddef>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TFilterComboBox;

// The old dialogs' name buffer held 79 characters and a terminating zero.
inline constexpr std::size_t kMaxDialogFileName = 79;

// `name` with ".EXT" of `defaultExt` added when its last component has no extension.
std::string AddDefaultExtension(const std::string& name, const std::string& defaultExt);
// The extension a typed name without one gets: that of the chosen file type when its mask is
// one plain "*.EXT" (so choosing "PNG files" in a dialog defaulting to ICO gives .PNG), else
// `defaultExt`; none when `defaultExt` is empty. `index` is 1-based.
std::string DefaultExtensionFor(
    const std::string& filter, int index, const std::string& defaultExt);

// A non-visual component: the form that owns it frees it.
class TCommonFileDialog : public QObject {
public:
    std::string FileName; // initial name (may be a mask like "*.ICO"); the choice afterwards
    std::string Filter; // "EXE files|*.EXE|All files|*.*"
    int FilterIndex = 1; // 1-based
    std::string DefaultExt; // "ICO", without the dot
    std::string InitialDir;
    std::string Title;

    // Shows the dialog; true with FileName set to the chosen full name. A name longer than
    // kMaxDialogFileName does not fit the old buffer and counts as no choice.
    bool Execute();

protected:
    TCommonFileDialog(bool save, QObject* owner)
        : QObject(owner)
        , save_(save)
    {
    }

private:
    bool save_;
};

class TOpenDialog : public TCommonFileDialog {
public:
    explicit TOpenDialog(QObject* owner = nullptr)
        : TCommonFileDialog(false, owner)
    {
    }
};

class TSaveDialog : public TCommonFileDialog {
public:
    explicit TSaveDialog(QObject* owner = nullptr)
        : TCommonFileDialog(true, owner)
    {
    }
};

// The real dialog in the classic look: file name edit over the file list, the directory list
// with its path, the file type and drive boxes, OK and Cancel.
class TFileDialog : public QDialog {
public:
    explicit TFileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);

    // The chosen full DOS name once the dialog was accepted.
    const std::string& Result() const { return result_; }
    // What OK does with the typed text: a mask filters the list, a folder opens, a file name
    // ends the dialog.
    void accept() override;

    QLineEdit* FileNameEdit;
    TFileListBox* FileList;
    QLabel* DirLabel;
    TDirectoryListBox* DirList;
    TFilterComboBox* FilterCombo;
    TDriveComboBox* DriveCombo;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    void ShowPath();
    void SetMask(const std::string& mask);
    void OpenFolder(const std::string& dosPath);

    FileDialogRequest request_;
    std::string mask_ = "*.*";
    std::string result_;
};

// Runs TFileDialog through the UI service; the chosen name, or none when cancelled.
std::optional<std::string> RunFileDialog(const FileDialogRequest& request);
// Makes the real UI service draw TFileDialog for its open and save requests.
void InstallFileDialogs();
