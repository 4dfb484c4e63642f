#pragma once
// The destination directory dialog (the old Dirsel unit). The text of its edit box is the
// destination for the rest of the run.

#include "setup/setup_run.h"

#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QPushButton;

// Upper-cases what is typed, holds at most 128 characters and drops typed blanks.
class TDestDirEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDestDirEdit(QWidget* parent = nullptr);
    std::string Text() const;
    void SetText(const std::string& text);
    // Asked for every typed character; false drops it.
    std::function<bool(char32_t)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

inline constexpr int kMaxDestDirChars = 128;

class TfrmDirSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDirSelect(SetupRun& run, QWidget* parent = nullptr);

    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* labCaption = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    TDestDirEdit* edtDestDir = nullptr;

    void btnCancelClick();
    // Ends the run from the dialog for `why`: the backdrop closes, the dialog returns Cancel.
    void Abandon(SetupOutcome why);
    void FormShow();
    void btnOKClick();
    // False when the typed character is dropped.
    bool edtDestDirKeyPress(char32_t key);

    bool CheckDestination();
    bool CreateSubdirs();

    // Esc and the close box answer as Cancel does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    SetupRun& run_;
};

// The destination directory: the text of the run's dialog, empty when there is none.
std::string DestinationDir(const SetupRun& run);
// %I (destination without a trailing "\"), %W (Windows directory), %S (system directory):
// the first of each, case-blind, in that order; cut at 255 characters.
std::string ExpandPath(const SetupRun& run, const std::string& Text);
