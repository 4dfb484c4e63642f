/*
 * Checks thumbnails at three levels: MakeThumbnail on DOS paths, RunThumbnailCommand called in the
 * process with host paths, and the built thumbnailer program started through a shell. The first
 * two use a temporary drive T, the last a plain temporary folder with its own home. Colours and
 * sizes of the built inputs are such that the middle pixel or the size of a result tells which
 * image was used and how it was scaled. Command and program share rules for output: an open file
 * is written in place, a case twin is left alone, and a failure leaves no new file.
 */
#include "platform/pictures/bmp_format.h"
#include "tests/fixtures/icon_fixtures.h"
#include "tests/platform/pictures/picture_builders.h"
#include "tests/support/temp_drives.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_data.h"
#include "viewer/thumbnail_command.h"

#include <QImage>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the bytes as a string, which is what the drive and the file streams are fed here. It is
// built from a range, so zero bytes are kept.
std::string Str(const std::vector<std::uint8_t>& b)
{
    return std::string(b.begin(), b.end());
}

std::string RedBlueWmf()
{
    return Str(testpic::RedBlueWmf());
}

// A 24-bit BMP of one colour, so the centre of a scaled copy is still plain red.
std::string RedBitmap(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    return Str(EncodeBmp24(image));
}

// Group 0: a small grey DIB and a larger green PNG (the thumbnail's), group 1 a larger blue.
std::vector<icon_fixtures::Group> ModuleGroups()
{
    using namespace icon_fixtures;
    // The 48-pixel PNG stands between two smaller DIBs, so taking the first or the last image of
    // the group would show. The 64-pixel blue one is larger still but belongs to group 1: a green
    // centre shows that the choice was made within group 0.
    return { { Dib(16, 16, 4), Png(48, 48, 0xFF00C000u), Dib(32, 32, 8) },
        { Png(64, 64, 0xFF0000FFu) } };
}

// size is what the thumbnail should measure, not the source. centre is the colour expected at
// width / 2, height / 2, as alpha, red, green and blue.
struct ThumbnailCase {
    const char* name;
    std::string bytes;
    int maxSide;
    QSize size;
    QRgb centre;
};

} // namespace

TEST(Thumbnail, FitsEachKindIntoTheSquare)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    // The metafile's sizes fit a shape of 3 to 2: 128 * 2 / 3 is 85.3 and gives 85, and 48 gives
    // 32. The 40 by 20 bitmap stays as it is at 128 and comes down to a quarter, 10 by 5, at 10.
    const ThumbnailCase cases[] = {
        // A metafile grows or shrinks to fit; the centre is where the ellipse meets the box.
        { "VAN.WMF", RedBlueWmf(), 128, { 128, 85 }, 0xFF0000FFu },
        { "VAN.WMF", RedBlueWmf(), 48, { 48, 32 }, 0xFF0000FFu },
        // A bitmap only shrinks.
        { "WIDE.BMP", RedBitmap(40, 20), 128, { 40, 20 }, 0xFFFF0000u },
        { "WIDE.BMP", RedBitmap(40, 20), 10, { 10, 5 }, 0xFFFF0000u },
        // An icon's largest image fills the size asked, larger or smaller.
        { "FACE.ICO", Str(icon_fixtures::BuildIco(ModuleGroups()[0])), 256, { 256, 256 },
            0xFF00C000u },
        { "MODULE.EXE", Str(icon_fixtures::BuildNe(ModuleGroups())), 256, { 256, 256 },
            0xFF00C000u },
        { "LIB.DLL", Str(icon_fixtures::BuildPe(ModuleGroups(), true)), 24, { 24, 24 },
            0xFF00C000u },
        { "ICONS.ICL", Str(icon_fixtures::BuildNe(ModuleGroups())), 128, { 128, 128 },
            0xFF00C000u },
    };
    for (const auto& c : cases) {
        // Cases that share a name overwrite one another's file, so each is written just before it
        // is read.
        drives.Write('T', c.name, c.bytes);
        const QImage thumb = MakeThumbnail(std::string("T:\\") + c.name, c.maxSide);
        EXPECT_EQ(thumb.size(), c.size) << c.name << " at " << c.maxSide;
        EXPECT_EQ(thumb.pixel(thumb.width() / 2, thumb.height() / 2), c.centre)
            << c.name << " at " << c.maxSide;
    }
}

// The callback passed to MakeThumbnail tells whether painting was asked for. Bitmaps, icons and
// metafiles of shapes alone must not call it; a metafile with text must.
TEST(Thumbnail, OnlyTextAsksForPaintingAndBothMetafileKindsFit)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    const auto copy = [&](const char* name, const std::string& data) {
        std::ifstream in(TestDataPath(data), std::ios::binary);
        drives.Write('T', name, std::string((std::istreambuf_iterator<char>(in)), {}));
    };
    drives.Write('T', "VAN.WMF", RedBlueWmf());
    drives.Write('T', "LIB.DLL", Str(icon_fixtures::BuildPe(ModuleGroups(), false)));
    drives.Write('T', "WIDE.BMP", RedBitmap(40, 20));
    copy("TEXT.WMF", "wmf/text.wmf");
    copy("FIG.EMF", "emf/figures.emf");
    copy("LETTERS.EMF", "emf/lettering.emf");
    const std::pair<const char*, bool> cases[] = {
        { "LIB.DLL", false },
        { "WIDE.BMP", false },
        { "VAN.WMF", false },
        { "FIG.EMF", false },
        { "TEXT.WMF", true },
        { "LETTERS.EMF", true },
    };
    for (const auto& [name, text] : cases) {
        // Starts afresh for each file, so a call made for one can't count for the next.
        bool asked = false;
        const QImage thumb = MakeThumbnail(std::string("T:\\") + name, 64, [&] { asked = true; });
        EXPECT_EQ(asked, text) << name;
        EXPECT_LE(std::max(thumb.width(), thumb.height()), 64) << name;
        // The ending matches .WMF and .EMF alike. Metafiles grow or shrink to fit, so their longer
        // side must be exactly 64, while the 40 by 20 bitmap only has to stay within it.
        if (std::string(name).ends_with("MF")) {
            EXPECT_EQ(std::max(thumb.width(), thumb.height()), 64) << name << " fills the square";
        }
    }
}

TEST(Thumbnail, CommandWritesAPngOrSaysWhyNot)
{
    TempDrives drives;
    // Map gives the host folder behind T. Files are mostly written through the drive, but the
    // command is handed host paths made from this folder.
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "VAN.WMF", RedBlueWmf());
    drives.Write('T', "BAD.WMF", "garbage");
    drives.Write('T', "DOS.EXE", "MZ and nothing else of a Windows module");
    const auto host = [&](const char* name) { return (root / name).string(); };
    // Two obstacles made beforehand: a folder where an output file should go, and a named pipe
    // under an icon's name. Without the pipe its case below would prove nothing, so failing to
    // make it ends the test.
    std::filesystem::create_directory(root / "taken.png");
    ASSERT_EQ(::mkfifo((root / "PIPE.ICO").c_str(), 0600), 0);

    // DOS names don't tell upper from lower case, so a lookup of van.png could find VAN.PNG. The
    // output must become a second file and leave this one as it was.
    drives.Write('T', "VAN.PNG", "a case twin of the thumbnail's name");
    std::ostringstream err;
    EXPECT_EQ(RunThumbnailCommand({ "64", host("VAN.WMF"), host("van.png") }, err), 0);
    EXPECT_EQ(drives.Read(root / "VAN.PNG"), "a case twin of the thumbnail's name");
    EXPECT_EQ(err.str(), "");
    const QImage written(QString::fromStdString(host("van.png")));
    // 64 * 2 / 3 is 42.7, so the height is rounded to 43, not cut to 42.
    EXPECT_EQ(written.size(), QSize(64, 43));
    EXPECT_TRUE(written.hasAlphaChannel());

    // tumbler makes the output file and reads the one it holds open: it is written in place.
    drives.Write('T', "held.png", "");
    // Opened before the command runs and read after it. Had the command put a new file under this
    // name, the stream would still see the old, empty one.
    std::ifstream held(root / "held.png", std::ios::binary);
    EXPECT_EQ(RunThumbnailCommand({ "32", host("VAN.WMF"), host("held.png") }, err), 0);
    const std::string seen((std::istreambuf_iterator<char>(held)), {});
    EXPECT_TRUE(seen.starts_with("\x89PNG")) << seen.size() << " bytes seen through the open file";

    // Arguments, exit status and a part of the message. Status 1 stands for an input or output
    // that failed, 2 for a wrong command line. The sizes 0 and 4097 lie just outside the range on
    // either side.
    const std::tuple<std::vector<std::string>, int, const char*> failures[] = {
        { { "64", host("BAD.WMF"), host("bad.png") }, 1, "BAD.WMF: metafile header" },
        // A folder where the thumbnail should go.
        { { "64", host("VAN.WMF"), host("taken.png") }, 1, "Cannot create " },
        { { "64", host("DOS.EXE"), host("dos.png") }, 1, "DOS.EXE: Unknown picture file" },
        { { "64", host("NONE.WMF"), host("none.png") }, 1, "NONE.WMF" },
        // Opening it would wait for a writer for ever.
        { { "64", host("PIPE.ICO"), host("pipe.png") }, 1, "PIPE.ICO: not a file" },
        { { "0", host("VAN.WMF"), host("zero.png") }, 2, "must be a whole number from 1 to 4096" },
        { { "4097", host("VAN.WMF"), host("huge.png") }, 2, "not \"4097\"" },
        { { "big", host("VAN.WMF"), host("big.png") }, 2, "not \"big\"" },
        { { "64", host("VAN.WMF") }, 2, "usage: artvane --thumbnail SIZE IN OUT" },
    };
    for (const auto& [args, status, message] : failures) {
        std::ostringstream e;
        EXPECT_EQ(RunThumbnailCommand(args, e), status) << message;
        EXPECT_NE(e.str().find(message), std::string::npos) << e.str();
        // The files as the person named them, never the DOS names used inside.
        EXPECT_EQ(e.str().find("T:\\"), std::string::npos) << e.str();
        // args[1] is the input file. With status 1 the message begins with its path, even when the
        // output is at fault, and must not give it again after a later colon.
        if (status == 1) {
            EXPECT_TRUE(e.str().starts_with(args[1] + ": ")) << e.str();
            EXPECT_EQ(e.str().find(": " + args[1]), std::string::npos) << e.str();
        }
    }
    // taken.png isn't listed, since the test itself made the folder of that name.
    for (const char* name :
        { "bad.png", "dos.png", "none.png", "pipe.png", "zero.png", "huge.png", "big.png" })
        EXPECT_FALSE(std::filesystem::exists(root / name)) << name;
}

namespace {

// A status of -1 means that the program didn't exit by itself; no case expects it.
struct ProgramRun {
    int status = -1;
    std::string err;
};

// artvane-thumbnailer as a thumbnail service starts it: its own home and configuration, no
// drive map unless `map` names one.
ProgramRun RunThumbnailer(const std::filesystem::path& program, const std::filesystem::path& home,
    const std::vector<std::string>& args, const std::string& map = "")
{
    // The environment starts empty, so neither a display nor a drive map of the person running the
    // tests reaches the program. The sanitizer options are the exception.
    std::string command = "env -i PATH=/usr/bin:/bin HOME='" + home.string() + "'";
    for (const char* sanitizer : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" })
        if (const char* value = std::getenv(sanitizer))
            command += std::string(" ") + sanitizer + "='" + value + "'";
    if (!map.empty())
        command += " VELMORA_DRIVE_MAP='" + map + "'";
    command += " '" + program.string() + "'";
    // Each argument is quoted by itself, so a path with spaces stays whole; none may contain a
    // single quote.
    for (const auto& a : args)
        command += " '" + a + "'";
    const auto err = home / "stderr.txt";
    command += " 2>'" + err.string() + "'";
    ProgramRun run;
    const int rc = std::system(command.c_str());
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream in(err);
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

// Gives bare names, folders included, without going into them. A set, because a directory listing
// comes in no fixed order.
std::set<std::string> Names(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

} // namespace

// The program the thumbnailer entry runs: icon files and modules' icons it draws itself, written as
// the command writes; everything else, and every fault, goes to its picture module, which says why.
TEST(Thumbnail, ProgramDrawsIconsItselfAndLeavesTheRestToItsModule)
{
    TempFolder temp;
    const auto home = temp.Path() / "home";
    const auto files = temp.Path() / "files";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(files);
    // Writes a file and gives back its full path. The stream is closed before the return, so a
    // program started next sees the whole content.
    const auto put = [&](const char* name, const std::string& bytes) {
        std::ofstream(files / name, std::ios::binary) << bytes;
        return (files / name).string();
    };
    const std::string ico = put("face.ico", Str(icon_fixtures::BuildIco(ModuleGroups()[0])));
    const std::string dll = put("lib.dll", Str(icon_fixtures::BuildPe(ModuleGroups(), true)));
    // 16 bits a pixel: only the module reads them.
    const std::string deep
        = put("deep.ico", Str(icon_fixtures::BuildIco({ icon_fixtures::Dib(16, 16, 16) })));
    // An icon file starts with a 6-byte header and 16 bytes for each image, 54 for these three.
    // Cutting at 60 keeps that list whole and leaves 6 bytes of image data, so the fault lies in
    // the images.
    const std::string cut
        = put("cut.ico", Str(icon_fixtures::BuildIco(ModuleGroups()[0])).substr(0, 60));
    const std::string wmf = put("van.wmf", RedBlueWmf());
    const auto out = [&](const char* name) { return (files / name).string(); };
    const std::filesystem::path program = THUMBNAILER_PROGRAM;

    // The two runs that need no module come first. All runs share this home, so the check for its
    // velmora folder would otherwise find what a later run had made.
    EXPECT_EQ(RunThumbnailer(program, home, { "128", ico, out("face.png") }).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(out("face.png"))).size(), QSize(128, 128));
    EXPECT_EQ(RunThumbnailer(program, home, { "96", dll, out("lib.png") }).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(out("lib.png"))).size(), QSize(96, 96));
    // Both drawn without the DOS layer, which would have made the default C: in the home.
    EXPECT_FALSE(std::filesystem::exists(home / ".local/share/velmora")) << "the module ran";
    EXPECT_EQ(RunThumbnailer(program, home, { "64", deep, out("deep.png") }).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(out("deep.png"))).size(), QSize(64, 64));
    EXPECT_EQ(RunThumbnailer(program, home, { "64", wmf, out("van.png") }).status, 0);
    // The same 64 by 43 that the command gives for this metafile.
    EXPECT_EQ(QImage(QString::fromStdString(out("van.png"))).size(), QSize(64, 43));

    // tumbler's file, written in place; a case twin left alone.
    put("held.png", "");
    // Held open across the run below, so a file swapped in under the name would show up here as an
    // empty read.
    std::ifstream held(files / "held.png", std::ios::binary);
    put("FACE2.PNG", "a case twin");
    EXPECT_EQ(RunThumbnailer(program, home, { "32", ico, out("held.png") }).status, 0);
    EXPECT_EQ(RunThumbnailer(program, home, { "32", ico, out("face2.png") }).status, 0);
    const std::string seen((std::istreambuf_iterator<char>(held)), {});
    EXPECT_TRUE(seen.starts_with("\x89PNG")) << seen.size() << " bytes seen through the open file";
    std::ifstream twin(files / "FACE2.PNG");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(twin), {}), "a case twin");

    std::filesystem::create_directory(files / "taken.png");
    const std::filesystem::path map = temp.Path() / "drives.ini";
    // The map has a drive Q alone, on a folder that doesn't contain the test's files, so no drive
    // covers the icon.
    std::ofstream(map) << "[Drives]\nQ=" << (temp.Path() / "elsewhere").string() << "\n";
    // A copy on its own, away from the build folder and the picture module the program loads.
    std::filesystem::copy_file(program, temp.Path() / "alone");
    // Program, arguments, drive map, exit status and a part of the message. The copy is given a
    // metafile, which it can't draw by itself, so it has to look for the module.
    const std::tuple<std::filesystem::path, std::vector<std::string>, std::string, int, const char*>
        failures[] = {
            { program, { "128", cut, out("cut.png") }, "", 1, "cut.ico: " },
            { program, { "128", ico, out("taken.png") }, "", 1, "Cannot create " },
            { program, { "128", ico, out("none/x.png") }, "", 1, "Cannot create " },
            { program, { "0", ico, out("zero.png") }, "", 2, "from 1 to 4096" },
            { program, { "x", wmf, out("x.png") }, "", 2, "usage: artvane-thumbnailer SIZE" },
            { program, { "128", wmf }, "", 2, "usage: artvane-thumbnailer SIZE" },
            { program, { "128", ico, out("mapped.png") }, map.string(), 1,
                "no drive holds this file" },
            { temp.Path() / "alone", { "128", wmf, out("alone.png") }, "", 1,
                "cannot load the picture module" },
        };
    for (const auto& [run, args, driveMap, status, message] : failures) {
        const ProgramRun r = RunThumbnailer(run, home, args, driveMap);
        EXPECT_EQ(r.status, status) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    // Nothing half made: no thumbnail of a failure, no temporary file.
    const std::set<std::string> expected
        = { "face.ico", "deep.ico", "cut.ico", "van.wmf", "lib.dll", "lib.png", "face.png",
              "deep.png", "van.png", "held.png", "FACE2.PNG", "face2.png", "taken.png" };
    // The whole folder is compared, so something left behind under any name fails the test, not
    // just one of the outputs named above. taken.png is the test's own folder.
    EXPECT_EQ(Names(files), expected);
}
