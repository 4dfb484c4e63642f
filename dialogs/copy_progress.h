#pragma once
// Old unit CCopy.
// The progress form of the copy box: the file being copied, a gauge for it, and Cancel.

#include "dialogs/copy_engine.h"

#include <QDialog>
#include <QElapsedTimer>

class QFrame;
class QLabel;
class QPushButton;
class TGauge;

class TCCopyBox : public QDialog, public TCopyProgress {
    Q_OBJECT
public:
    explicit TCCopyBox(QWidget* owner = nullptr);

    QFrame* Panel1;
    QLabel* Label1;
    QLabel* SourceLabel;
    QLabel* Label2;
    QLabel* TargetLabel;
    TGauge* Gauge;
    QPushButton* BitBtn1;
    // Set by the Cancel button; the copy loop reads and clears it between files.
    bool CancelPressed = false;

    void BitBtn1Click();

    // The labels and the gauge take the newest file and percentage at most every
    // kDrawInterval, drawn at once: thousands of small files are not held up by drawing each.
    void ShowFile(const std::string& source, const std::string& target) override;
    void SetProgress(int percent) override;
    void Flush() override;
    static constexpr int kDrawInterval = 40; // milliseconds
    bool CancelRequested() const override { return CancelPressed; }
    void ResetCancel() override { CancelPressed = false; }

    // Esc presses Cancel; it never closes the form.
    void reject() override;

protected:
    // The form has no close box and cannot be closed from its frame.
    void closeEvent(QCloseEvent* event) override;

private:
    void DrawWhenDue();

    std::string source_;
    std::string target_;
    int percent_ = 0;
    bool pending_ = false;
    QElapsedTimer sinceDraw_;
};
