#pragma once
// The modeless progress dialog: disk number in the caption, the action, and a bar gauge.

#include "platform/graphics/color.h"

#include <QDialog>
#include <cstdint>
#include <string>

class QGroupBox;
class QLabel;
class QFrame;

// A horizontal bar gauge showing Progress as a percentage of MinValue to MaxValue.
class TGauge : public QWidget {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr);
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int Progress() const { return progress_; }
    // A maximum below the minimum is kept: every position is then out of range.
    void SetMaxValue(int value);
    // A position outside MinValue to MaxValue is ignored.
    void SetProgress(int value);
    // Whole per cent done, 0 for an empty or inverted range.
    int PercentDone() const;

    TColor ForeColor = clBlue;
    TColor BackColor = clBtnFace;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
};

// Width of the bar for `percent` of a gauge `width` pixels wide.
int GaugeBarWidth(int width, int percent);

class TfrmProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QLabel* labProgLabel = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* labAction = nullptr;
    QLabel* labAcLabel = nullptr;
    QFrame* Panel2 = nullptr;
    TGauge* TotalGauge = nullptr;

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    void reject() override;
};

// The dialog of this run (created at start; null when none exists).
extern TfrmProgress* frmProgress;

// Caption := MsgTable[23] + " " + DiskNumber.
void ShowDiskCaption();
// Caption, action text and gauge position, painted before returning.
void ShowProgress(const std::string& Text, std::int32_t Position);
