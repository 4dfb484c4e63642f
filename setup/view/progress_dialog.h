#pragma once
// The modeless progress dialog (the old Progress unit): disk number in the caption, the action, and
// a bar gauge.

#include "platform/widgets/gauge.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QFrame;
class TMessageTable;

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
    // The labels' texts from the run's message table (entries 24 and 25).
    void ApplyCaptions(const TMessageTable& table);
    // The caption for disk `disk`: entry 23, a blank and the number.
    void ShowDisk(const TMessageTable& table, int disk);
    // Caption, action text and gauge position, painted before returning.
    void ShowProgress(
        const TMessageTable& table, int disk, const std::string& text, std::int32_t position);

    // While a task runs the dialog gets a close box: closing it (or Alt+F4, Esc) calls
    // `onClose`. Null takes the close box away again.
    void AllowClose(std::function<void()> onClose);

    void reject() override;

private:
    std::function<void()> onClose_;
};
