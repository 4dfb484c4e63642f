#pragma once
// The file list box: the bare names of the files in one directory that match a mask
// ("*.wmf", or several joined by ';'), sorted case-blind. Several names may be selected with
// Ctrl-click and Shift-click. Every read makes its directory the namespace's current one.

#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

class TFileListBox : public QListWidget {
public:
    explicit TFileListBox(QWidget* parent = nullptr);

    const std::string& Mask() const { return mask_; }
    void SetMask(const std::string& mask); // re-reads when it changes
    const std::string& Directory() const { return directory_; }
    void SetDirectory(const std::string& dosDir); // re-reads
    // Reads the names again (a new file shows, a removed one goes).
    void Update();

    int Count() const { return count(); }
    std::string Item(int index) const;
    std::vector<std::string> Items() const;
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    int SelCount() const;
    // The current (focused) item, -1 when there is none.
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index);
    // The directory and the current item joined by a backslash; empty without a current item.
    std::string FileName() const;

    void SetItemHeight(int height);

    // A click on an item, or a move with the keyboard.
    std::function<void()> OnClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReadFileNames();

    std::string mask_ = "*.*";
    std::string directory_;
    int itemHeight_ = 13;
};
