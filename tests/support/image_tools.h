#pragma once
// Disk and CD images and archives made for a test by the tools made for them: mtools for FAT
// floppies, xorriso for ISO 9660, zip and 7zz for archives. A test whose tool is missing is
// skipped, saying which (scripts/install-deps.sh installs them all).
//
//     IMAGE_TOOL_OR_SKIP("mformat");
//     MakeFloppy(dir / "DISK1.IMG", sourceFolder, "DISK1");
//     MakeIso(dir / "CLIP.ISO", sourceFolder, "CLIPART");

#include <filesystem>
#include <string>
#include <vector>

// Whether a program is on PATH.
bool HaveImageTool(const std::string& program);
#define IMAGE_TOOL_OR_SKIP(program)                                                                \
    do {                                                                                           \
        if (!HaveImageTool(program))                                                               \
            GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";  \
    } while (0)

// Runs a tool by argument vector in `workDir`; fails the test (and returns false) when it
// does not exit 0.
bool RunImageTool(const std::vector<std::string>& argv,
    const std::filesystem::path& workDir = std::filesystem::path());

// A 1.44 MB FAT12 floppy (1.68 MB DMF with `dmf`) holding the tree of `folder` (if given).
void MakeFloppy(const std::filesystem::path& image, const std::filesystem::path& folder,
    const std::string& label, bool dmf = false);
// An ISO 9660 image of `folder`, with Joliet names unless `joliet` is false.
void MakeIso(const std::filesystem::path& image, const std::filesystem::path& folder,
    const std::string& label, bool joliet = true);
// A ZIP (by the name's extension .zip) or 7z archive of `members` (paths below `folder`,
// in this order: the archive's order).
void MakeArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
    const std::vector<std::string>& members);
