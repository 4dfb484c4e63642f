/*
 * Checks that metafiles and icons are turned into bitmaps beside their sources, both through the
 * conversion function and through the command-line entry points. Each test maps a temporary T:
 * drive, writes its input there, runs the conversion and then reads the result by host path, which
 * shows the exact letter case of the names written. The commands take their output and error
 * streams as arguments, so printed paths, error lines and exit status can be compared directly.
 * The remaining tests cover the rules for writing output files and the wording of errors.
 */
#include "platform/dos/dos_file.h"
#include "platform/pictures/bmp_format.h"
#include "tests/platform/pictures/picture_builders.h"
#include "tests/support/temp_drives.h"
#include "viewer/command_messages.h"
#include "viewer/conversion.h"
#include "viewer/icons_command.h"
#include "viewer/output_file.h"

#include <QImage>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

using namespace testpic;

namespace {

// Reads by host path, so DOS name matching cannot pick a file whose case differs. A file that
// cannot be opened reaches the decoder as empty data.
QImage ReadBmp(const std::filesystem::path& host)
{
    std::ifstream in(host, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    return DecodeBmp(bytes, host.string());
}

} // namespace

TEST(Conversion, BitmapNameReplacesTheLastExtension)
{
    // Only a dot after the last backslash counts, so the one in DIR.X is left alone and .bmp is
    // appended. The stem keeps its letter case while the new extension is always lower case.
    const std::pair<const char*, const char*> cases[] = {
        { "picture.wmf", "picture.bmp" },
        { "ICON.ICO", "ICON.bmp" },
        { "a.b.wmf", "a.b.bmp" },
        { "noext", "noext.bmp" },
        { "C:\\DIR.X\\NOEXT", "C:\\DIR.X\\NOEXT.bmp" },
        { "C:\\ART\\VAN.WMF", "C:\\ART\\VAN.bmp" },
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(BitmapNameFor(in), out) << in;
}

TEST(Conversion, MetafileAndIconBecomeBitmapsBesideThem)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "ART/VAN.WMF", AsString(RedBlueWmf()));
    std::vector<std::uint32_t> pal(16, 0);
    pal[12] = 0x0000FF;
    // At 4 bits a pixel one byte holds two pixels, so 0xCC sets both to colour 12, the blue
    // defined above, and 32 x 32 pixels take 512 bytes.
    Bytes bits(32 * 32 / 2, 0xCC);
    // The mask follows the colours at one bit a pixel, 4 bytes a row. This is why the DIB is
    // declared 64 high for an icon of 32: it counts both parts.
    for (int row = 0; row < 32; ++row)
        bits.insert(bits.end(), { 0xF0, 0, 0, 0 }); // four transparent columns on the left
    drives.Write('T', "ART/ICON.ICO", AsString(Ico({ { 32, 32, 4, Dib(32, 64, 4, pal, bits) } })));

    EXPECT_EQ(ConvertToBitmap("T:\\ART\\VAN.WMF"), "T:\\ART\\VAN.bmp");
    const QImage van = ReadBmp(drives.Host('T') / "ART" / "VAN.bmp");
    ASSERT_EQ(van.size(), QSize(96, 64));
    EXPECT_EQ(van.pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(van.pixel(72, 32), 0xFF0000FFu);
    EXPECT_EQ(van.pixel(95, 0), 0xFFFFFFFFu);

    ConvertToBitmap("T:\\ART\\ICON.ICO");
    const QImage icon = ReadBmp(drives.Host('T') / "ART" / "ICON.bmp");
    ASSERT_EQ(icon.size(), QSize(32, 32));
    // Column 1 is under the mask and comes out white although its colour bits say blue; column 10
    // is outside it and stays blue.
    EXPECT_EQ(icon.pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(icon.pixel(10, 10), 0xFF0000FFu);

    // A second conversion replaces the bitmap without a word.
    // No placeable header: the window extent counts at 1440 units per inch, 75 units 5 pixels.
    drives.Write(
        'T', "ART/VAN.WMF", AsString(Wmf().WindowExt(75, 75).Rec(0x041F, { 0, 0, 1, 1 }).Build()));
    ConvertToBitmap("T:\\ART\\VAN.WMF");
    // The first bitmap was 96 x 64, so 5 x 5 proves that it was replaced.
    EXPECT_EQ(ReadBmp(drives.Host('T') / "ART" / "VAN.bmp").size(), QSize(5, 5));
}

TEST(Conversion, CommandLineGoesOnPastAFailure)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "ONE.WMF", AsString(RedBlueWmf()));
    // The bad file stands between two good ones, so the bitmap made from the third shows that the
    // command carried on.
    drives.Write('T', "BAD.WMF", "garbage");
    // The smallest icon: one pixel, with one colour row and one mask row. DIB rows are padded to 4
    // bytes, which makes the 8 bytes of bits.
    drives.Write(
        'T', "TWO.ico", AsString(Ico({ { 1, 1, 1, Dib(1, 2, 1, { 0, 0xFFFFFF }, Bytes(8, 0)) } })));
    std::ostringstream out, err;
    const int status = RunConvertCommand(
        { (root / "ONE.WMF").string(), (root / "BAD.WMF").string(), (root / "TWO.ico").string() },
        out, err);
    // One failure is enough for status 1, even though the other two files were converted and
    // printed.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.str(), (root / "ONE.bmp").string() + "\n" + (root / "TWO.bmp").string() + "\n");
    EXPECT_NE(err.str().find("BAD.WMF"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("BAD.WMF: metafile header runs past the end"), std::string::npos)
        << err.str();
    EXPECT_FALSE(std::filesystem::exists(root / "BAD.bmp"));
    EXPECT_TRUE(std::filesystem::exists(root / "TWO.bmp"));

    std::ostringstream out2, err2;
    EXPECT_EQ(RunConvertCommand({ (root / "ONE.WMF").string() }, out2, err2), 0);
    EXPECT_EQ(err2.str(), "");
}

TEST(Conversion, BitmapIsRefusedAndLeftAsItWas)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    // An 8-bit bitmap: rewriting it would make it a 24-bit one.
    QImage image(4, 2, QImage::Format_Indexed8);
    // Index 1 is white, so the fill below gives a plain white picture.
    image.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    image.fill(1);
    const auto pic = root / "PIC.BMP";
    ASSERT_TRUE(image.save(QString::fromStdString(pic.string()), "BMP"));
    // The raw bytes are kept, because a rewritten bitmap could show the same pixels and still be a
    // different file.
    const std::string before = drives.Read(pic);
    std::ostringstream out, err;
    EXPECT_EQ(RunConvertCommand({ pic.string() }, out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("PIC.BMP: bitmaps are not converted"), std::string::npos) << err.str();
    EXPECT_EQ(drives.Read(pic), before);
    // Counting entries also catches a stray PIC.bmp, which would be a second file on a host that
    // tells letter case apart.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1);
}

// A name typed or made for a new file is the file written; a file whose name differs only in
// letter case belongs to someone else and stays as it was.
TEST(Conversion, CaseTwinsAreNeverReplaced)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "case/van.wmf", AsString(RedBlueWmf()));
    // The converted name is van.bmp, which differs from this one only in case. Both can exist only
    // where the host file system tells case apart, and this test depends on that.
    drives.Write('T', "case/VAN.BMP", "unrelated");
    drives.Write('T', "case/keep.ICO", "unrelated icon");
    drives.Write('T', "case/ONE.ICO",
        AsString(Ico({ { 1, 1, 1, Dib(1, 2, 1, { 0, 0xFFFFFF }, Bytes(8, 0)) } })));

    std::ostringstream out, err;
    EXPECT_EQ(RunConvertCommand({ (root / "case" / "van.wmf").string() }, out, err), 0)
        << err.str();
    EXPECT_EQ(out.str(), (root / "case" / "van.bmp").string() + "\n");
    EXPECT_EQ(drives.Read(root / "case" / "VAN.BMP"), "unrelated");
    EXPECT_EQ(ReadBmp(root / "case" / "van.bmp").size(), QSize(96, 64));

    std::ostringstream out2, err2;
    // Here the output name is typed by the user, not derived from the source, and the same rule
    // must hold for it.
    EXPECT_EQ(RunIconsCommand({ (root / "case" / "ONE.ICO").string(), "--save", "0",
                                  (root / "case" / "keep.ico").string() },
                  out2, err2),
        0)
        << err2.str();
    EXPECT_EQ(out2.str(), (root / "case" / "keep.ico").string() + "\n");
    EXPECT_EQ(drives.Read(root / "case" / "keep.ICO"), "unrelated icon");
    EXPECT_NE(drives.Read(root / "case" / "keep.ico"), "unrelated icon");
}

TEST(OutputFile, ExactNameReplacedTwinKeptReadOnlyRefused)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "Out/Same.bmp", "old");
    drives.Write('T', "Out/TWIN.BMP", "twin");
    drives.Write('T', "Out/locked.bmp", "locked");
    // Replacing a file by renaming another over it succeeds on POSIX whatever the target's own
    // permissions, so the refusal of a read-only file needs its own check.
    std::filesystem::permissions(root / "Out" / "locked.bmp", std::filesystem::perms::owner_read);
    const Bytes bytes { 'n', 'e', 'w' };

    // The folder is Out on the host but OUT in the path: folders are matched without regard to
    // case, while the file's own name has to match exactly. The path is returned as it was given.
    EXPECT_EQ(WriteOutputFile("T:\\OUT\\Same.bmp", bytes), "T:\\OUT\\Same.bmp");
    EXPECT_EQ(drives.Read(root / "Out" / "Same.bmp"), "new");
    WriteOutputFile("T:\\Out\\twin.bmp", bytes);
    EXPECT_EQ(drives.Read(root / "Out" / "TWIN.BMP"), "twin");
    EXPECT_EQ(drives.Read(root / "Out" / "twin.bmp"), "new");
    EXPECT_THROW(WriteOutputFile("T:\\Out\\locked.bmp", bytes), EInOutError);
    EXPECT_EQ(drives.Read(root / "Out" / "locked.bmp"), "locked");
    // A missing folder is an error and is not created.
    EXPECT_THROW(WriteOutputFile("T:\\NOWHERE\\a.bmp", bytes), EInOutError);
    // Nothing else was left behind: no temporary files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "Out"), {}), 4);
}

// Error lines name the file as typed with the reason, not the DOS name used inside.
TEST(Conversion, ErrorsNameThePathAsTyped)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "BAD.WMF", "garbage");
    const std::string missing = (root / "gone.wmf").string();
    const std::string bad = (root / "BAD.WMF").string();
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        { { missing }, missing + ": No such file\n" },
        { { bad }, bad + ": metafile header runs past the end of the data\n" },
    };
    for (const auto& c : cases) {
        // New streams for each case, so that the exact comparison below sees one line and would
        // fail on any additional text, such as the DOS name.
        std::ostringstream out, err;
        EXPECT_EQ(RunConvertCommand(c.args, out, err), 1);
        EXPECT_EQ(err.str(), c.line);
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunIconsCommand({ missing }, out, err), 1);
    EXPECT_EQ(err.str(), missing + ": No such file\n");
    std::ostringstream out2, err2;
    EXPECT_EQ(RunIconsCommand({ bad }, out2, err2), 1);
    EXPECT_EQ(err2.str(), bad + ": the file is neither an icon file nor a Windows module\n");

    // Quoted or bracketed DOS names too, each file by the name it was typed as.
    EXPECT_EQ(AsTyped("T:\\BAD.WMF: cannot open \"T:\\OUT.PNG\" (T:\\BAD.WMF)",
                  { { "T:\\BAD.WMF", "bad.wmf" }, { "T:\\OUT.PNG", "out.png" } }),
        "cannot open \"out.png\" (bad.wmf)");
}
