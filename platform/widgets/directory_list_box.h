#pragma once
// The directory list box in its classic look: the open folders of the path from the root
// down, then the closed subfolders of the current one. Double-clicking an entry opens it. A
// directory change makes that directory the current directory of the namespace.

#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

class TDriveComboBox;
class TFileListBox;

class TDirectoryListBox : public QListWidget {
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    // The full DOS path shown: "C:\" or "C:\CLIPART\ICONS" (in the host's letter case).
    const std::string& Directory() const { return directory_; }
    // Opens `dosPath` (full or relative). Nothing happens when it is the directory shown.
    // Otherwise it becomes the current directory, the list and the linked file list follow,
    // then OnChange runs. Throws EInOutError when it cannot be opened.
    void SetDirectory(const std::string& dosPath);
    char Drive() const { return directory_.empty() ? 0 : directory_[0]; }
    // Moves to the current directory of `letter`; throws EInOutError when it is not ready.
    void SetDrive(char letter);

    void SetItemHeight(int height);
    int ItemHeight() const { return itemHeight_; }

    // One line of the list: its folder, how deep it sits and whether it is on the path.
    struct Entry {
        std::string text;
        std::string path;
        int depth = 0;
        bool open = false;
    };
    const std::vector<Entry>& Entries() const { return entries_; }

    TFileListBox* FileList = nullptr;
    TDriveComboBox* DriveCombo = nullptr;
    std::function<void()> OnChange;

protected:
    // The row of the open folder is the current one only while the list has the focus: Qt
    // tells screen readers its current row is focused wherever the focus is. The selection
    // stays, so the row stays marked.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ReadEntries();
    void PutCurrentRowAway();
    void OpenEntry(int row);

    std::string directory_;
    std::vector<Entry> entries_;
    int itemHeight_ = 16;
};
