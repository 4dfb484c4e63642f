/*
 * Builds a modal directory picker from a directory list and a drive box that point at each other,
 * with a label showing the current path. The list holds the chosen directory: its OnChange
 * refreshes the label through ShowPath, and Directory reads it back. SelectDirectory wraps one run
 * of the dialog, and InstallSelectDirectoryDialog registers that function with the UI service.
 */
#include "platform/widgets/select_directory_dialog.h"

#include "platform/text/text.h"
#include "platform/ui/ui_service.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/drive_combo_box.h"
#include "platform/widgets/minimize_name.h"

#include <QLabel>
#include <QPushButton>
#include <exception>

TSelectDirectoryDialog::TSelectDirectoryDialog(const std::string& startDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Select Directory"));
    setFixedSize(330, 290);

    auto* nameCaption = new QLabel(QStringLiteral("Directory Name:"), this);
    nameCaption->setGeometry(8, 8, 200, 16);
    DirLabel = new QLabel(this);
    DirLabel->setGeometry(8, 26, 220, 16);

    auto* dirCaption = new QLabel(QStringLiteral("&Directories:"), this);
    dirCaption->setGeometry(8, 48, 200, 16);
    DirList = new TDirectoryListBox(this);
    DirList->setGeometry(8, 66, 220, 160);
    dirCaption->setBuddy(DirList);

    auto* driveCaption = new QLabel(QStringLiteral("Dri&ves:"), this);
    driveCaption->setGeometry(8, 234, 200, 16);
    DriveCombo = new TDriveComboBox(this);
    DriveCombo->setGeometry(8, 252, 220, 24);
    driveCaption->setBuddy(DriveCombo);

    // Both links and the handler are set before SetDirectory below, so the first change already
    // finds them.
    DriveCombo->DirList = DirList;
    DirList->DriveCombo = DriveCombo;
    DirList->OnChange = [this] { ShowPath(); };

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(240, 66, 80, 27);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setGeometry(240, 100, 80, 27);
    HelpButton = new QPushButton(QStringLiteral("&Help"), this);
    HelpButton->setGeometry(240, 134, 80, 27);
    // Buttons in a QDialog are auto-default, so without this Enter on a focused Help would press
    // it instead of OK.
    HelpButton->setAutoDefault(false);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // No help file is attached: the button is there and does nothing.

    try {
        DirList->SetDirectory(startDir);
    } catch (const std::exception&) {
        // A start that cannot be opened leaves the dialog on the current directory.
    }
    // Called outright so that the drive box and label are also filled when the start directory
    // could not be opened.
    DriveCombo->ShowDrive(DirList->Drive());
    ShowPath();
}

std::string TSelectDirectoryDialog::Directory() const
{
    // In the host's letter case: upper-cased, a case-blind look-up could pick a sibling folder
    // that differs only in case.
    return DirList->Directory();
}

void TSelectDirectoryDialog::ShowPath()
{
    // Lower case is for display only. Going through QString also converts letters outside ASCII.
    const std::string path = QString::fromStdString(DirList->Directory()).toLower().toStdString();
    DirLabel->setText(QString::fromStdString(
        MinimizeName(path, DirLabel->fontMetrics(), DirLabel->contentsRect().width())));
}

std::optional<std::string> SelectDirectory(const std::string& startDir)
{
    TSelectDirectoryDialog dialog(startDir);
    // Any result but mrOk counts as no choice. The dialog is local, so its directory is copied out
    // before it is destroyed.
    if (Ui().ShowModal(dialog) != mrOk)
        return std::nullopt;
    return dialog.Directory();
}

void InstallSelectDirectoryDialog()
{
    SetSelectDirectoryDialog(&SelectDirectory);
}
