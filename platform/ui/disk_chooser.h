#pragma once
// What a person can do at a prompt for another disk in a removable drive: the disk asked for
// goes in when the drive's set holds it, and a chooser puts in any disk of the set or a folder
// the person picks as the drive's disk.

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

// Whether `drive` is a removable drive, whose disk a person can change.
bool DiskDriveChangeable(char drive);

// Puts disk `disk` (1-based) of the drive's set in; false when the set does not hold it.
bool InsertAskedDisk(char drive, int disk);

// Makes the host folder `folder` (or a disk image: a host file an image reader takes) the disk
// in `drive`, added to the drive's set when it is not one of its disks; false when it is
// neither.
bool InsertDiskFolder(char drive, const std::filesystem::path& folder);

// How the chooser asks for a folder: the real one is a folder dialog; tests answer in its
// place. Returns the host folder, or none when the person gave up.
using DiskFolderPicker = std::function<std::optional<std::filesystem::path>(QWidget* parent)>;
void SetDiskFolderPicker(DiskFolderPicker picker);
// The same for a disk image file.
void SetDiskImagePicker(DiskFolderPicker picker);

// The chooser: the disks of the drive's set with disk `askedDisk` (1-based) chosen, "No disk",
// and buttons for a folder and for a disk image. True when the person put a disk in (or took it
// out) and pressed OK; false when they cancelled, the drive as it was.
bool ChooseDisk(QWidget* parent, char drive, int askedDisk);
