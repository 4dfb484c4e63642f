#pragma once
// The select-directory dialog: a directory list and a drive box, OK, Cancel and Help. Like the
// old dialog it moves the current directory of the namespace as the user browses, also when
// the user then cancels.

#include <QDialog>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class TDirectoryListBox;
class TDriveComboBox;

class TSelectDirectoryDialog : public QDialog {
public:
    // Opens on `startDir` when it can be opened, else on the current directory.
    explicit TSelectDirectoryDialog(const std::string& startDir, QWidget* parent = nullptr);

    // The directory shown, in the host's letter case ("C:\", "C:\Clipart").
    std::string Directory() const;

    QLabel* DirLabel;
    TDirectoryListBox* DirList;
    TDriveComboBox* DriveCombo;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

private:
    void ShowPath();
};

// Runs the dialog through the UI service; the chosen directory, or none.
std::optional<std::string> SelectDirectory(const std::string& startDir);
// Makes the real UI service use this dialog for its select-directory requests.
void InstallSelectDirectoryDialog();
