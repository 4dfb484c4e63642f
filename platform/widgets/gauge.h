#pragma once
// TGauge, the horizontal bar gauge (was part of setup's Progress unit).

#include "platform/graphics/color.h"

#include <QWidget>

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
