/*
 * Checks the functions that split a DOS name purely as text, using names and their expected parts,
 * with no drive or file involved.
 */
#include "platform/dos/dos_path.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// Every program splits DOS names here: "\", "/" and ":" all end a folder part.
TEST(DosNameParts, FolderNameAndExtension)
{
    // In each row folder and file joined give the name again. A lone final dot counts as the
    // extension ".", no dot as none.
    const struct {
        const char* name;
        const char* folder;
        const char* file;
        const char* extension;
    } cases[] = {
        { "C:\\A\\B.TXT", "C:\\A\\", "B.TXT", ".TXT" },
        { "C:\\B.TXT", "C:\\", "B.TXT", ".TXT" },
        { "A:SETUP.LST", "A:", "SETUP.LST", ".LST" },
        { "SUB/FILE.DAT", "SUB/", "FILE.DAT", ".DAT" },
        { "NAME", "", "NAME", "" },
        { "C:\\DIR.X\\NAME", "C:\\DIR.X\\", "NAME", "" }, // a dot in a folder is no extension
        { "A.TAR.GZ", "", "A.TAR.GZ", ".GZ" },
        { "FILE.", "", "FILE.", "." },
        { "C:\\A\\", "C:\\A\\", "", "" },
        { "", "", "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.folder) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(DosExtension(c.name), c.extension) << c.name;
        // The start equals the folder part's length: 5 for C:\A\B.TXT, 0 without a folder.
        EXPECT_EQ(DosNameStart(c.name), std::string(c.folder).size()) << c.name;
    }
}

TEST(DosNameParts, ParentFolderOfAFullPath)
{
    EXPECT_EQ(DosParentFolder("C:\\A\\B.TXT"), "C:\\A");
    // The root keeps its backslash; other parents lose it.
    EXPECT_EQ(DosParentFolder("C:\\B.TXT"), "C:\\");
    EXPECT_EQ(DosParentFolder("C:\\A\\"), "C:\\A");
    EXPECT_EQ(DosParentFolder("B.TXT"), "");
}
}
