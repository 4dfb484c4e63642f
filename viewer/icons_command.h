#pragma once
// The Icons page's save steps and status text, shared by its buttons and by
// `artvane --icons FILE [--save N OUT]`.

#include <ostream>
#include <string>
#include <vector>

class TIcon;

// Whether the name's extension (from its last ".") is `ext` (".ICO"), in any letter case:
// names of the DOS namespace are case-blind, so face.ico and FACE.ICO are one file.
bool HasExtension(const std::string& name, const std::string& ext);

// Writes `icon` as a 16-colour icon file with its mask when `fileName` ends in .ICO; false,
// with nothing written, for any other extension. Throws the writer's error.
bool SaveIconAsIco(const TIcon& icon, const std::string& fileName);
// Writes icon `index` of the file `sourceDos` as an icon file holding its whole group as the
// file holds it (every size and depth, PNG images kept) when `fileName` ends in .ICO; false,
// with nothing written, for any other extension. Throws EInvalidGraphic when the icon cannot
// be read, and the writer's error.
bool SaveIconGroupAsIco(const std::string& sourceDos, int index, const std::string& fileName);
// Writes a bitmap of the system icon size, white, with the icon drawn at 0,0, when
// `fileName` ends in .BMP; false, with nothing written, for any other extension.
bool SaveIconAsBmp(const TIcon& icon, const std::string& fileName);

// The status line after a load: "No icons have been found", or the count, then
// " icon(s) have been found in ", then the file name part of `fileName`.
std::string IconsStatusText(int count, const std::string& fileName);

// `artvane --icons FILE [--save N OUT [--all]]` (host names): prints the number of icons, or
// writes icon N (0-based) to OUT.ICO, OUT.BMP or OUT.PNG (the image at its own size, with its
// transparency); with --all, OUT.ICO holds every image of the icon as the file has them. 0 on
// success, 1 when the file cannot be read or N is out of range, 2 for a malformed command.
int RunIconsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
