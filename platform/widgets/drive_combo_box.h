#pragma once
// The drive combo box: the mapped drives as "c: [volume]", the current drive selected. A
// linked directory list follows its drive.

#include <QComboBox>
#include <functional>
#include <string>

class TDirectoryListBox;

class TDriveComboBox : public QComboBox {
public:
    explicit TDriveComboBox(QWidget* parent = nullptr);

    char Drive() const { return drive_; } // 'A'..'Z'
    // Selects a drive; the linked directory list moves to that drive's current directory
    // first, then OnChange runs. Throws EInOutError for a drive that is not ready, leaving
    // everything as it was.
    void SetDrive(char letter);
    // Re-reads the drive letters from the namespace.
    void BuildList();

    TDirectoryListBox* DirList = nullptr;
    std::function<void()> OnChange;

    // Shows `letter` as selected without telling anyone (the directory list's own moves).
    void ShowDrive(char letter);
    // "c: [drive_c]"; just "a:" for a drive without a disk.
    static std::string DriveText(char letter);

private:
    int IndexOf(char letter) const;
    char drive_ = 0;
};
