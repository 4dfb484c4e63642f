#pragma once
// The destination directory dialog (the old Dirsel unit). What the person types is handed
// to the engine's check on OK; the dialog keeps no run state.

#include "setup/run/install_paths.h"
#include "setup/view/setup_view.h"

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

class TMessageTable;

class TfrmDirSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDirSelect(QWidget* parent = nullptr);

    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* labCaption = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    TDestDirEdit* edtDestDir = nullptr;

    // Opens the question: FormShow puts `suggested` into the edit, OK hands each choice to
    // `check` (unset: every choice is taken).
    void Offer(std::string suggested, std::function<DestinationCheck(const std::string&)> check);

    // Caption, prompt and the language's OK and Cancel (entries 26 and 27).
    void ApplyCaptions(const TMessageTable& table);
    void btnCancelClick();
    void FormShow();
    // Accepted closes with OK, Again keeps the dialog open, Failed closes with Cancel.
    void btnOKClick();
    // How the dialog was left (Cancelled until a choice is accepted or fails).
    DestinationAnswer Answer() const { return answer_; }
    // False when the typed character is dropped.
    bool edtDestDirKeyPress(char32_t key);

    // Esc and the close box answer as Cancel does.
    void reject() override;
    // What the first show does before the window is mapped, done ahead: OK's and Cancel's
    // icons, the style's polish and the native window, whose making waits on the window
    // system's answers.
    void Prepare();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadIcons();

    std::string suggested_;
    std::function<DestinationCheck(const std::string&)> check_;
    DestinationAnswer answer_ = DestinationAnswer::Cancelled;
};
