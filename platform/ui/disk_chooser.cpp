/*
 * Lets a person change the disk in a removable DOS drive, and offers the same change to code
 * without the dialog. ChooseDisk lists the drive's disk set and also takes a new folder or image,
 * which goes through InsertDiskFolder to be checked and added to the set. The drive's state stays
 * in DosNamespace; this code holds only two replaceable pickers. Disks are numbered from 1 for
 * people and from 0 in the set.
 */
#include "platform/ui/disk_chooser.h"

#include "platform/dos/dos_namespace.h"
#include "platform/images/disk_image.h"
#include "platform/ui/ui_service.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Once SetDiskFolderPicker has stored a picker here, chooser_PickFolder calls it and opens no file
// dialog. Image picking has its own slot, so each can be replaced alone.
DiskFolderPicker& chooser_Picker()
{
    static DiskFolderPicker picker;
    return picker;
}

DiskFolderPicker& chooser_ImagePicker()
{
    static DiskFolderPicker picker;
    return picker;
}

std::optional<fs::path> chooser_PickImage(QWidget* parent, const fs::path& start)
{
    if (chooser_ImagePicker())
        return chooser_ImagePicker()(parent);
    const ButtonCaptions& captions = CurrentButtonCaptions();
    const QString file = QFileDialog::getOpenFileName(parent,
        QString::fromStdString(captions.ChangeDiskTitle), QString::fromStdString(start.string()),
        QString::fromStdString(captions.DiskImageFilter));
    if (file.isEmpty())
        return std::nullopt;
    return fs::path(file.toStdString());
}

// A folder, or an image file that can be read.
bool chooser_IsDisk(const fs::path& disk)
{
    std::error_code ec;
    if (fs::is_directory(disk, ec))
        return true;
    if (!fs::is_regular_file(disk, ec))
        return false;
    // The image is opened only to see whether that works, and the result is dropped. An exception
    // other than ImageError passes on to the caller.
    try {
        (void)OpenImageDisk(disk);
        return true;
    } catch (const ImageError&) {
        return false;
    }
}

// `start`: where the drive's disks lie, so a sibling disk is one click away.
std::optional<fs::path> chooser_PickFolder(QWidget* parent, const fs::path& start)
{
    if (chooser_Picker())
        return chooser_Picker()(parent);
    const QString folder = QFileDialog::getExistingDirectory(parent,
        QString::fromStdString(CurrentButtonCaptions().ChangeDiskTitle),
        QString::fromStdString(start.string()), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return std::nullopt;
    return fs::path(folder.toStdString());
}

QString chooser_Text(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

bool DiskDriveChangeable(char drive)
{
    // The range check comes first because the letter becomes a drive index, 'A' giving 0 and 'C'
    // giving 2. Lower-case letters are refused.
    return drive >= 'A' && drive <= 'Z'
        && DosNamespace::Instance().GetDriveType(drive - 'A') == DRIVE_REMOVABLE;
}

bool InsertAskedDisk(char drive, int disk)
{
    DosNamespace& dos = DosNamespace::Instance();
    // Disk 2 is index 1. A number outside the set, 0 included, is refused, and a disk already in
    // the drive counts as success without being inserted again.
    const int index = disk - 1;
    if (index < 0 || index >= static_cast<int>(dos.DiskSet(drive).size()))
        return false;
    return dos.InsertedDisk(drive) == index || dos.InsertDisk(drive, index);
}

bool InsertDiskFolder(char drive, const fs::path& folder)
{
    std::error_code ec;
    DosNamespace& dos = DosNamespace::Instance();
    if (!DiskDriveChangeable(drive) || !chooser_IsDisk(folder))
        return false;
    std::vector<fs::path> disks = dos.DiskSet(drive);
    const fs::path wanted = fs::weakly_canonical(folder, ec);
    for (std::size_t i = 0; i < disks.size(); ++i) {
        std::error_code same;
        // Compares the files themselves, not the spelling, so a link to a known disk selects that
        // disk instead of adding a second entry. A listed disk that cannot be examined sets `same`
        // and simply does not match.
        if (fs::equivalent(disks[i], wanted, same))
            return dos.InsertDisk(drive, static_cast<int>(i));
    }
    // Kept as the set's last disk, so the chooser offers it again.
    disks.push_back(wanted);
    // The set must be stored before the insert, since the new index exists only in the longer set:
    // two disks become three, and index 2 goes in.
    dos.SetDiskSet(drive, disks);
    return dos.InsertDisk(drive, static_cast<int>(disks.size()) - 1);
}

void SetDiskFolderPicker(DiskFolderPicker picker)
{
    chooser_Picker() = std::move(picker);
}

void SetDiskImagePicker(DiskFolderPicker picker)
{
    chooser_ImagePicker() = std::move(picker);
}

bool ChooseDisk(QWidget* parent, char drive, int askedDisk)
{
    DosNamespace& dos = DosNamespace::Instance();
    const auto disks = dos.DiskSet(drive);
    const ButtonCaptions& captions = CurrentButtonCaptions();

    QDialog dialog(parent);
    dialog.setObjectName("diskChooser");
    dialog.setWindowTitle(chooser_Text(captions.ChangeDiskTitle));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(chooser_Text(captions.DiskInDrive).arg(QChar(drive)), &dialog);
    layout->addWidget(label);
    auto* list = new QComboBox(&dialog);
    // Rows follow the set's order, so a row number is also a disk index, and the "no disk" row
    // added last has the index disks.size().
    for (std::size_t i = 0; i < disks.size(); ++i)
        list->addItem(chooser_Text(captions.DiskItem)
                          .arg(i + 1)
                          .arg(QString::fromStdString(disks[i].filename().string())));
    list->addItem(chooser_Text(captions.NoDisk));
    label->setBuddy(list);
    layout->addWidget(list);
    // The disk asked for is what a person means to put in; without it, the one in the drive.
    const int asked = askedDisk - 1;
    const int inserted = dos.InsertedDisk(drive);
    // With three disks, askedDisk 2 selects row 1. An askedDisk of 0 selects the disk in the
    // drive, or row 3, "no disk", when the drive is empty.
    const int chosen = asked >= 0 && asked < static_cast<int>(disks.size()) ? asked
        : inserted >= 0                                                     ? inserted
                                                                            : int(disks.size());
    list->setCurrentIndex(chosen);

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(chooser_Text(captions.OK), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(chooser_Text(captions.Cancel), QDialogButtonBox::RejectRole);
    // Buttons with ActionRole emit neither accepted nor rejected, so the dialog stays open while a
    // picker runs.
    QPushButton* folder
        = buttons->addButton(chooser_Text(captions.DiskFolder), QDialogButtonBox::ActionRole);
    QPushButton* image
        = buttons->addButton(chooser_Text(captions.DiskImage), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Tells a picked disk from a plain OK. Both end as Accepted, and without the flag the row
    // still selected in the list would replace the disk just inserted.
    bool folderInserted = false;
    // Where the drive's disks lie (the folder holding an image, not the image), so a sibling
    // disk is one click away.
    fs::path start = disks.empty()
        ? fs::path()
        : disks[static_cast<std::size_t>(std::max(inserted, 0))].parent_path();
    // Climbs to the nearest folder that exists. At the root there is no relative part left, so
    // `start` becomes empty and the loop ends.
    for (std::error_code ec; !start.empty() && !fs::is_directory(start, ec);)
        start = start.has_relative_path() ? start.parent_path() : fs::path();
    const auto pickWith = [&](std::optional<fs::path> (*pick)(QWidget*, const fs::path&)) {
        const std::optional<fs::path> picked = pick(&dialog, start);
        // A cancelled pick or a refused disk leaves the dialog open for another try.
        if (picked && InsertDiskFolder(drive, *picked)) {
            folderInserted = true;
            dialog.accept();
        }
    };
    QObject::connect(folder, &QPushButton::clicked, &dialog, [&] { pickWith(chooser_PickFolder); });
    QObject::connect(image, &QPushButton::clicked, &dialog, [&] { pickWith(chooser_PickImage); });

    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (folderInserted)
        return true;
    const int index = list->currentIndex();
    if (index >= 0 && index < static_cast<int>(disks.size()))
        return dos.InsertDisk(drive, index);
    dos.EjectDisk(drive);
    return true;
}
