#pragma once
// A sorted list box whose items the owner measures and draws, each with a height of its own.
// It scrolls by whole items, as such lists always have, so only the items on the screen (and
// the last screenful, for the scroll range) are ever measured: filling it with ten thousand
// names costs the sort and one screen of measuring.

#include "platform/graphics/canvas.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QScrollBar;

// odSelected and odFocused of the old owner-draw state.
enum TOwnerDrawState : unsigned { odSelected = 1, odFocused = 2 };

class TOwnerDrawListBox : public QWidget {
public:
    explicit TOwnerDrawListBox(QWidget* parent = nullptr);
    ~TOwnerDrawListBox() override;

    // Replaces the items, sorted without regard to case; heights are asked for afresh.
    void SetItems(std::vector<std::string> items);
    const std::vector<std::string>& Items() const { return items_; }
    int Count() const { return int(items_.size()); }

    int ItemIndex() const { return itemIndex_; }
    // Selects by position (an index out of range selects nothing) and scrolls it into view;
    // raises no OnClick.
    void SetItemIndex(int index);
    // Chooses a row as a click on it does (and a screen reader's action), raising OnClick.
    void SelectByUser(int index);
    int TopIndex() const { return topIndex_; }
    void SetTopIndex(int index);

    // The height of an item, measured on first need and kept until the items are replaced.
    int ItemHeight(int index);
    // How many items have been measured since the items were last replaced.
    int MeasuredCount() const { return measured_; }
    // The rectangle of an item in client coordinates, or an empty one when it is not shown.
    TRect ItemRect(int index);

    TColor FontColor = clBlack;
    // The canvas used for measuring and, during a paint, for drawing.
    TCanvas& Canvas();

    std::function<void(TOwnerDrawListBox*, int index, int& height)> OnMeasureItem;
    std::function<void(TOwnerDrawListBox*, int index, const TRect& rect, unsigned state)>
        OnDrawItem;
    std::function<void(TOwnerDrawListBox*)> OnClick;

    QSize sizeHint() const override { return { 121, 97 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static constexpr int kBorder = 2;
    TRect ClientArea() const;
    int ItemAt(int y);
    // The highest top index that still fills the view, found from the end.
    int MaxTopIndex();
    // How many rows from `top` are wholly on the screen (at least one).
    int FullItemsFrom(int top);
    // The top index that shows the rows just above `index`, as many as wholly fit.
    int TopShowingAbove(int index);
    void UpdateScrollBar();
    void EnsureVisible(int index);

    std::vector<std::string> items_;
    std::vector<int> heights_; // 0 until measured
    int measured_ = 0;
    int itemIndex_ = -1;
    int topIndex_ = 0;
    QScrollBar* scrollBar_ = nullptr;
    QImage measureImage_;
    std::unique_ptr<TCanvas> measureCanvas_;
    TCanvas* paintCanvas_ = nullptr;
};
