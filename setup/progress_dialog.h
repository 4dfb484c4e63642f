#pragma once
// The modeless progress dialog (the old Progress unit): disk number in the caption, the action, and
// a bar gauge.

#include "platform/widgets/gauge.h"

#include <QDialog>
#include <cstdint>
#include <string>

class QGroupBox;
class QLabel;
class QFrame;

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

struct SetupRun;

// Caption of the run's progress dialog := MsgTable[Msg::ProgressCaption] + " " + DiskNumber.
void ShowDiskCaption(const SetupRun& run);
// Caption, action text and gauge position, painted before returning.
void ShowProgress(const SetupRun& run, const std::string& Text, std::int32_t Position);
