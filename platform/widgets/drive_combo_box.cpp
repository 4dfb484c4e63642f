/*
 * Lists the mapped drives and moves the linked directory list when one is chosen. Each item
 * carries its letter as data, so lookups go by letter and not by row. SetDrive moves the directory
 * list before marking the new drive, while ShowDrive only updates drive_ and the selection, which
 * lets the directory list report its own moves without starting a loop.
 */
#include "platform/widgets/drive_combo_box.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/ui/application.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/widget_accessibility.h"

#include <cctype>

TDriveComboBox::TDriveComboBox(QWidget* parent)
    : QComboBox(parent)
{
    InstallWidgetAccessibility();
    setEditable(false);
    BuildList();
    ShowDrive(DosNamespace::Instance().CurrentDrive());
    connect(this, &QComboBox::activated, this, [this](int index) {
        const char letter = itemData(index).toChar().toLatin1();
        // Qt has already selected the new row when this runs, so a failed change must put the old
        // letter back before the exception goes on.
        const char before = drive_;
        Application::Guard([&] {
            try {
                SetDrive(letter);
            } catch (...) {
                ShowDrive(before);
                throw;
            }
        });
    });
}

std::string TDriveComboBox::DriveText(char letter)
{
    std::string text { char(std::tolower(static_cast<unsigned char>(letter))), ':' };
    const auto root = DosNamespace::Instance().DriveRoot(letter);
    if (!root)
        return text;
    // A disk image has a label of its own, as a real disk does.
    std::string volume = DosNamespace::Instance().VolumeLabel(letter);
    // Without a label the root's last folder name serves; a root such as "/" has none, so its
    // whole path is shown.
    if (volume.empty())
        volume = root->filename().string();
    if (volume.empty())
        volume = root->string(); // the host root
    return text + " [" + volume + "]";
}

void TDriveComboBox::BuildList()
{
    const QSignalBlocker quiet(this);
    clear();
    const DosNamespace& ns = DosNamespace::Instance();
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (ns.IsMapped(letter))
            addItem(QString::fromStdString(DriveText(letter)), QChar(letter));
    // Refilling loses the selection, so it is found again by letter. During construction drive_ is
    // still 0 and matches nothing; ShowDrive selects afterwards.
    const int index = IndexOf(drive_);
    if (index >= 0)
        setCurrentIndex(index);
}

int TDriveComboBox::IndexOf(char letter) const
{
    return findData(QChar(letter));
}

void TDriveComboBox::ShowDrive(char letter)
{
    drive_ = letter;
    const QSignalBlocker quiet(this);
    setCurrentIndex(IndexOf(letter));
}

void TDriveComboBox::SetDrive(char letter)
{
    letter = char(std::toupper(static_cast<unsigned char>(letter)));
    if (letter == drive_)
        return;
    if (DirList) {
        DirList->SetDrive(letter); // throws, changing nothing, when not ready
    } else if (!DosNamespace::Instance().DriveRoot(letter)) {
        throw EInOutError(std::string("Drive ") + letter + ": is not ready", ERROR_NOT_READY);
    }
    // Still needed with a linked list, which returns early, without calling ShowDrive, when it is
    // already on this drive.
    ShowDrive(letter);
    if (OnChange)
        OnChange();
}
