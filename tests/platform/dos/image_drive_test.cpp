// Drives whose disks are images: everything that reads works as on a folder, every write is
// refused as a write-protected disk refuses it.

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_folder.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/file_time.h"
#include "tests/support/image_tools.h"
#include "tests/support/temp_drives.h"

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

DosNamespace& Ns()
{
    return DosNamespace::Instance();
}

// The parent folders are made first, since an ofstream creates only the file. The stream is a
// temporary that closes at the end of the statement, so the bytes are written out before an image
// tool or a drive reads them.
void WriteHost(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Reads a whole file through DosFile. A failed open comes back as the text "(cannot open)", so the
// caller's comparison fails and shows why.
std::string ReadDos(const std::string& name)
{
    DosFile file;
    if (!file.Open(name, DosFile::Mode::Read))
        return "(cannot open)";
    std::string bytes(file.Size(), '\0');
    // Cut to the count Read returns, so that a short read shows as a shorter string, not as
    // trailing NULs.
    bytes.resize(file.Read(std::as_writable_bytes(std::span(bytes))));
    return bytes;
}

} // namespace

TEST(ImageDrives, CdImageIsADriveThatReads)
{
    IMAGE_TOOL_OR_SKIP("xorriso");
    TempDrives drives;
    const fs::path src = drives.Base() / "src";
    // 3000 bytes are more than one 2048-byte CD sector, so reading the file back has to go on into
    // a second one.
    WriteHost(src / "CLIPART" / "Animals" / "Big Cat.wmf", std::string(3000, 'c'));
    WriteHost(src / "CLIPART" / "README.TXT", "read me");
    MakeIso(drives.Base() / "clip.iso", src, "CLIPART");
    drives.Map('C');
    drives.MapImages('D', DRIVE_CDROM, { drives.Base() / "clip.iso" });

    EXPECT_TRUE(Ns().IsImageDrive('D'));
    EXPECT_FALSE(Ns().IsImageDrive('C'));
    // Drive numbers count from A as 0, so 3 is D.
    EXPECT_EQ(Ns().GetDriveType(3), DRIVE_CDROM);
    EXPECT_EQ(Ns().VolumeLabel('D'), "CLIPART");
    EXPECT_TRUE(Ns().DirectoryExists("D:\\"));
    EXPECT_TRUE(Ns().DirectoryExists("d:\\clipart\\ANIMALS"));
    EXPECT_TRUE(Ns().FileExists("D:\\CLIPART\\ANIMALS\\BIG CAT.WMF"));
    EXPECT_FALSE(Ns().FileExists("D:\\CLIPART"));
    EXPECT_FALSE(Ns().FileExists("D:\\CLIPART\\NONE.WMF"));
    const auto listed = Ns().ListDirectory("D:\\CLIPART", "*.*");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "Animals");
    EXPECT_TRUE(listed[0].isDirectory);
    EXPECT_EQ(listed[1].name, "README.TXT");
    EXPECT_EQ(listed[1].size, 7u);
    EXPECT_EQ(Ns().ListDirectory("D:\\CLIPART\\ANIMALS", "*.WMF").size(), 1u);
    EXPECT_EQ(Ns().FileSize("D:\\CLIPART\\README.TXT"), 7u);
    EXPECT_EQ(Ns().GetFileDateTime("D:\\CLIPART\\README.TXT"), listed[1].dosDateTime);
    EXPECT_NE(listed[1].dosDateTime, 0u);
    EXPECT_TRUE(GetHostFileTime("D:\\CLIPART\\README.TXT").has_value());
    EXPECT_EQ(ReadDos("D:\\CLIPART\\ANIMALS\\big cat.wmf"), std::string(3000, 'c'));
    EXPECT_EQ(Ns().DiskFree('D'), 0u);
    EXPECT_EQ(Ns().DiskSize('D'), fs::file_size(drives.Base() / "clip.iso"));
    // The current directory may be on it; a host path never opens.
    ASSERT_TRUE(Ns().SetCurrentDir("D:\\CLIPART"));
    EXPECT_EQ(Ns().CurrentDir('D'), "D:\\CLIPART");
    // No backslash after the colon: the name is resolved against the current directory of D, set
    // just above, and means D:\CLIPART\README.TXT.
    EXPECT_EQ(ReadDos("D:README.TXT"), "read me");
    const auto host = Ns().ToHost("D:\\CLIPART\\README.TXT");
    ASSERT_TRUE(host);
    EXPECT_EQ(Ns().ToDos(*host), "D:\\CLIPART\\README.TXT");
    EXPECT_FALSE(fs::exists(*host));

    DosFolder folder;
    ASSERT_TRUE(folder.Open("D:\\CLIPART"));
    const auto entry = folder.Find("readme.txt");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isFile);
    EXPECT_FALSE(folder.CanWrite(*entry));
    DosFile opened;
    DosFolder::Entry info;
    ASSERT_TRUE(folder.OpenRead("README.TXT", opened, &info));
    EXPECT_EQ(info.size, 7u);
    // The refusal comes from the writer's constructor, before any bytes are handed over.
    EXPECT_THROW(FolderFileWriter(folder, "NEW.TXT", std::nullopt), EInOutError);
}

TEST(ImageDrives, EveryWriteIsRefusedAsOnAWriteProtectedDisk)
{
    IMAGE_TOOL_OR_SKIP("mformat");
    TempDrives drives;
    WriteHost(drives.Base() / "src" / "SETUP.LST", "[Options]\r\n");
    MakeFloppy(drives.Base() / "DISK1.IMG", drives.Base() / "src", "DISK1");
    drives.Map('C');
    drives.MapImages('A', DRIVE_REMOVABLE, { drives.Base() / "DISK1.IMG" });
    // Size and time of the image file are taken before the first attempt and compared after the
    // last, so a write that reports failure but still touches the image is caught.
    const auto before = fs::file_size(drives.Base() / "DISK1.IMG");
    const auto stamp = fs::last_write_time(drives.Base() / "DISK1.IMG");

    DosFile file;
    for (const auto mode :
        { DosFile::Mode::ReadWrite, DosFile::Mode::Create, DosFile::Mode::CreateNew }) {
        // Cleared in each pass, or the EROFS left by one mode would satisfy the check for the
        // next.
        errno = 0;
        EXPECT_FALSE(file.Open("A:\\SETUP.LST", mode));
        EXPECT_EQ(errno, EROFS);
    }
    errno = 0;
    EXPECT_EQ(Ns().CreateDirectory("A:\\NEWDIR"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(errno, EROFS);
    EXPECT_FALSE(Ns().DeleteFile("A:\\SETUP.LST"));
    EXPECT_FALSE(Ns().RenameFile("A:\\SETUP.LST", "A:\\OTHER.LST"));
    EXPECT_FALSE(Ns().SetFileDateTime("A:\\SETUP.LST", 0x21000000));
    try {
        WriteWholeFileAtomic("A:\\NEW.TXT", "x");
        // Reached only when nothing was thrown. EXPECT_THROW would check the exception's type but
        // not its error code.
        ADD_FAILURE() << "written";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.errorCode, 3) << e.what();
    }
    ASSERT_TRUE(file.Open("A:\\SETUP.LST", DosFile::Mode::Read));
    // Opening for reading succeeded, so here the refusal has to come from Write itself.
    EXPECT_THROW(file.Write(std::as_bytes(std::span("x", 1))), EInOutError);
    EXPECT_EQ(fs::file_size(drives.Base() / "DISK1.IMG"), before);
    EXPECT_EQ(fs::last_write_time(drives.Base() / "DISK1.IMG"), stamp);
    EXPECT_TRUE(Ns().FileExists("A:\\SETUP.LST"));
    EXPECT_EQ(Ns().VolumeLabel('A'), "DISK1");
    EXPECT_GT(*Ns().DiskFree('A'), 1000000u);
}

TEST(ImageDrives, DamagedImageIsADiskThatIsNotReady)
{
    TempDrives drives;
    WriteHost(drives.Base() / "BAD.IMG", std::string(2048, 'z'));
    drives.Map('C');
    drives.MapImages('A', DRIVE_REMOVABLE, { drives.Base() / "BAD.IMG" });
    EXPECT_FALSE(Ns().DirectoryExists("A:\\"));
    EXPECT_FALSE(Ns().FileExists("A:\\SETUP.LST"));
    EXPECT_TRUE(Ns().ListDirectory("A:\\").empty());
    // No value, as opposed to the 0 of the CD image: the space is unknown, not used up.
    EXPECT_EQ(Ns().DiskFree('A'), std::nullopt);
    EXPECT_NE(Ns().ImageFault('A').find("BAD.IMG"), std::string::npos) << Ns().ImageFault('A');
}
