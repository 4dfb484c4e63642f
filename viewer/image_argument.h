#pragma once
// Disk and CD images named on artvane's command line. `artvane clipart.iso` browses the image
// as a drive of its own; the command forms name a file inside one as IMAGE::\PATH\FILE
// (`artvane --convert clipart.iso::\CLIPART\CAT.WMF`). The drive is this process's only:
// the drive map is not changed.

#include <filesystem>
#include <string>

// The drive that holds `image`: the one that already does, else a new one (a floppy image
// takes A: or B: when free, anything else the first free letter from D:; a CD image is a
// CD-ROM drive, others removable). 0, with `error` saying why, when it cannot be read.
char PlaceImageDrive(const std::filesystem::path& image, std::string& error);

// Whether a command-line name is IMAGE::\PATH (IMAGE an existing host file).
bool NamesFileInImage(const std::string& typed);

// The DOS name of a file named on the command line: IMAGE::\PATH on the image's drive,
// any other host path on the drive that holds it. Empty, with `error` set, when none does.
std::string DosNameOfArgument(const std::string& typed, std::string& error);
