#pragma once
// The file type filter combo box: descriptions from a filter text such as
// "Windows meta file wmf|*.wmf|Bitmap files bmp|*.bmp"; choosing one sets the linked file
// list's mask.

#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

class TFileListBox;

class TFilterComboBox : public QComboBox {
public:
    explicit TFilterComboBox(QWidget* parent = nullptr);

    // Description|mask pairs; the first entry is selected (without telling anyone).
    void SetFilter(const std::string& filter);
    const std::string& Filter() const { return filter_; }
    // The mask of the selected entry ("*.*" with no entries).
    std::string Mask() const;
    int ItemIndex() const { return currentIndex(); }
    // Selects an entry as the user would: the file list's mask follows, then OnChange runs.
    void SetItemIndex(int index);

    TFileListBox* FileList = nullptr;
    std::function<void()> OnChange;

    // Where the selected description is drawn: all of the face but its border and the
    // arrow button, as the old box had it (the style's own margins clip "Windows meta file
    // wmf" at the designed width).
    QRect TextRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Change();

    std::string filter_;
    std::vector<std::string> masks_;
};
