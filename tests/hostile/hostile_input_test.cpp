// Damaged and hostile files for every reader of outside files: each must give its clear error
// or its documented reading quickly and without a large allocation. Every file is made here.

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/graphics/graphic.h"
#include "platform/icons/extract_icon.h"
#include "platform/lz/lzexpand.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/metafile.h"
#include "platform/progman/progman_commands.h"
#include "setup/run/ini_data.h"
#include "setup/run/setup_list.h"
#include "setup/run/setup_run.h"
#include "tests/fixtures/emf_fixtures.h"
#include "tests/fixtures/icon_fixtures.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/temp_drives.h"
#include "viewer/conversion.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using icon_fixtures::Bytes;
using icon_fixtures::Writer;

// Generous bounds. A sanitized build is slower, and its peak memory counts every byte
// allocated (freed memory waits in quarantine), so only the plain build bounds memory.
constexpr double kSeconds = kSanitized ? 5.0 : 1.0;
// The limit is on how far the peak grows while a case is read, not on the size of the whole
// process.
constexpr long kMegabytes = 48;

// The files of a case live on a temporary C: (and a distribution disk on A:).
struct World {
    World()
    {
        // Some readers are given a path on C:, while ReadSetupList takes no path at all. The
        // current drive, the current folder and the program path are therefore all set to A:,
        // where the setup cases write their SETUP.LST.
        drives.Map('C', DRIVE_FIXED);
        drives.MapRemovableSet('A', { "DISK1" });
        DosNamespace::Instance().SetCurrentDrive('A');
        DosNamespace::Instance().SetCurrentDir("A:\\");
        SetProgramPath("A:\\SETUP.EXE");
    }
    // The program path is kept outside this object and would otherwise carry over to the next
    // case.
    ~World() { SetProgramPath(std::string()); }
    void WriteC(const std::string& name, const Bytes& bytes)
    {
        drives.Write(
            'C', name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    TempDrives drives;
    Bytes bytes; // for the readers of bytes in memory
};

// A whole metafile: optional placeable box, the given records, then the end record.
Bytes Metafile(std::optional<std::array<int, 5>> placeable, const std::vector<Bytes>& records)
{
    Writer w;
    if (placeable) {
        const auto [left, top, right, bottom, inch] = *placeable;
        // The placeable header is 22 bytes: key, handle, the four box edges, units per inch, a
        // reserved field and a checksum. Edges are masked to 16 bits, so -32768 is stored as
        // 0x8000.
        w.U32(0x9AC6CDD7u);
        w.U16(0);
        for (int v : { left, top, right, bottom })
            w.U16(unsigned(v) & 0xFFFF);
        w.U16(unsigned(inch));
        w.U32(0);
        w.U16(0);
    }
    // The standard header starts here, after the placeable one if there is one, and the size field
    // counts from this point.
    const std::size_t head = w.out.size();
    w.U16(1);
    w.U16(9);
    w.U16(0x300);
    w.U32(0); // size, patched below
    w.U16(0);
    w.U32(3);
    w.U16(0);
    for (const Bytes& r : records)
        w.Append(r);
    w.U32(3);
    w.U16(0);
    // The size field lies 6 bytes into the header and counts 16-bit words. With no records, 18
    // bytes of header and 6 of end record give 12.
    w.Put32(head + 6, std::uint32_t((w.out.size() - head) / 2));
    return w.out;
}

// The size counts 16-bit words and includes itself: two for the size, one for the function, then
// one per parameter. Parameters are given in file order, which for metafile calls is the reverse
// of the argument order, so y comes before x.
Bytes Record(unsigned function, std::vector<int> params)
{
    Writer w;
    w.U32(std::uint32_t(3 + params.size()));
    w.U16(function);
    for (int p : params)
        w.U16(unsigned(p) & 0xFFFF);
    return w.out;
}

// An NE module whose resource table has no end: type records run on past 64 KB of the
// header (where a 16-bit position would wrap round to the start) up to the end of the file.
Bytes NeTableWithoutEnd()
{
    Writer w;
    w.Append(icon_fixtures::DosHeader());
    const std::size_t ne = w.out.size();
    w.U8('N');
    w.U8('E');
    w.PadTo(ne + 64);
    // NE table offsets count from the NE header, so 64 puts the resource table right behind it.
    w.Put16(ne + 0x24, 64); // resource table
    w.Put16(ne + 0x26, 0xFFFF); // resident names, far away
    // The alignment shift, which opens the resource table.
    w.U16(4);
    // The table reaches 66 bytes past the NE header here and each record adds 8, so 8742 records
    // are written, well past offset 65536. No zero type id follows, which is what would end the
    // list.
    while (w.out.size() < ne + 70000) {
        w.U16(0x8001); // a cursor type with no resources
        w.U16(0);
        w.U32(0);
    }
    return w.out;
}

// A PE module with one icon group whose resource section is replaced by `tree` (offsets in
// it are from the section's start).
Bytes PeWithTree(const Bytes& tree)
{
    icon_fixtures::PeLayout layout;
    Bytes pe = icon_fixtures::BuildPe({ { icon_fixtures::Dib(32, 32, 4) } }, false, &layout);
    Writer w = icon_fixtures::Editing(std::move(pe));
    // Everything from the start of the resource section is cut off, so the group icon that BuildPe
    // put there is gone and the tree is the only resource data left.
    w.out.resize(layout.rsrc);
    w.Append(tree);
    w.Align(0x200);
    const auto size = std::uint32_t(w.out.size() - layout.rsrc);
    // Both sizes are taken after the padding to 0x200, so the section header covers the whole new
    // tree and no bounds check on the section can turn it away early.
    w.Put32(layout.section + 8, size); // virtual size
    w.Put32(layout.section + 16, size); // raw size
    return w.out;
}

// Directories chained `depth` deep below the group-icon type, each holding one entry that
// points at the next; the last points back at the root.
Bytes NestedDirectories(int depth)
{
    Writer s;
    // Each level is 24 bytes, a directory header of 16 and one entry of 8. The last two header
    // fields count the named entries (0) and the entries with an id (1).
    for (int level = 0; level <= depth; ++level) {
        s.U32(0);
        s.U32(0);
        s.U16(4);
        s.U16(0);
        s.U16(0);
        s.U16(1);
        // Only the root entry needs the id 14, the group-icon type, to lead a reader in; deeper
        // ids are just the level.
        s.U32(level == 0 ? 14 : std::uint32_t(level));
        // With depth 2 the entries point at 24, 48 and then 0. With depth 0 the only directory
        // points at itself.
        const std::uint32_t next = level == depth ? 0 : std::uint32_t((level + 1) * 24);
        // The high bit marks the offset as that of another directory instead of a data entry, so a
        // reader that follows it never reaches an icon.
        s.U32(0x80000000u | next);
    }
    return s.out;
}

// An icon directory claiming `claimed` images, `present` of which are really there, all of
// one small image.
Bytes IconDirectory(unsigned claimed, unsigned present)
{
    const Bytes image = icon_fixtures::Dib(32, 32, 4).data;
    Writer w;
    w.U16(0);
    w.U16(1);
    w.U16(claimed);
    // The image follows the 6-byte header and the entries really present: at 22 for one entry, at
    // 1048566 for 65535. If more are claimed than present, the next entries would have to be read
    // out of the image's own bytes and then past the end.
    const std::size_t imageAt = 6 + std::size_t(present) * 16;
    for (unsigned i = 0; i < present; ++i) {
        w.U8(32);
        w.U8(32);
        w.U8(16);
        w.U8(0);
        w.U16(1);
        w.U16(4);
        w.U32(std::uint32_t(image.size()));
        // Each entry points at the same image, so the file stays small however many images it
        // lists.
        w.U32(std::uint32_t(imageAt));
    }
    w.Append(image);
    return w.out;
}

// An SZDD header claiming `length` expanded bytes over a body of back-references into the
// initial window: every 2 bytes promise 18 out, the best any LZSS stream can do.
Bytes SzddClaiming(std::uint32_t length, std::size_t bodyBytes)
{
    Writer w;
    for (unsigned c :
        std::initializer_list<unsigned> { 'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', '_' })
        w.U8(c);
    w.U32(length);
    // The header is 14 bytes and a group is 17: one flag byte and eight references. The body may
    // run over the asked size by up to 16 bytes, because groups are written whole.
    while (w.out.size() < 14 + bodyBytes) {
        // A clear bit in the flag byte marks a reference and a set bit a literal, so this body
        // holds no literal at all.
        w.U8(0x00); // eight references follow
        for (int i = 0; i < 8; ++i) {
            // The first byte is the low part of the offset. In the second, the high four bits
            // complete it to 0xF00, and the low four, 15, stand for a length of 15 + 3 = 18.
            w.U8(0x00);
            w.U8(0xFF); // offset 0xF00, length 18
        }
    }
    return w.out;
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A string in the form ParseIniData reads: its length in one byte, the same length again, then the
// characters without a terminator. The length has to fit in 8 bits.
Bytes IniDataItem(const std::string& s)
{
    Writer w;
    w.U8(unsigned(s.size()));
    w.U8(unsigned(s.size()));
    for (char c : s)
        w.U8(static_cast<unsigned char>(c));
    return w.out;
}

Bytes Join(const std::vector<Bytes>& parts)
{
    Writer w;
    for (const Bytes& p : parts)
        w.Append(p);
    return w.out;
}

// The word is "icons" for one as well, and a problem is added only if there is one. The expected
// answers rely on both.
std::string IconCount(const Bytes& bytes)
{
    IconSource source(bytes);
    const IconCountResult r = CountIcons(source);
    return std::to_string(r.count) + " icons" + (r.problem.empty() ? "" : ": " + r.problem);
}

std::string LoadMetafile(const Bytes& bytes)
{
    TMetafile mf;
    // Only EInvalidGraphic counts as a clear refusal. Another exception, such as a failed
    // allocation, leaves this function and fails the test.
    try {
        mf.LoadFromData(bytes, "HOSTILE.WMF");
    } catch (const EInvalidGraphic& e) {
        return std::string("refused: ") + e.what();
    }
    return "read " + std::to_string(mf.Width()) + " x " + std::to_string(mf.Height());
}

std::string Convert(World& w, const std::string& name)
{
    try {
        const std::string out = ConvertToBitmap("C:\\" + name);
        return "converted " + out;
    } catch (const std::exception& e) {
        // The bitmap is expected beside its source under the same stem, HUGE.bmp for HUGE.WMF.
        // Each case has a fresh C:, so one found here was left by the failed conversion; the
        // answer then begins differently and no longer matches "refused: ".
        const bool left
            = fs::exists(w.drives.Host('C') / (fs::path(name).stem().string() + ".bmp"));
        return std::string(left ? "left a bitmap: " : "refused: ") + e.what();
    }
}

// One row of the test: make builds the file or bytes in the World and is not measured, read runs
// the reader under test and turns its outcome into a line of text.
struct HostileCase {
    const char* name;
    std::function<void(World&)> make;
    std::function<std::string(World&)> read;
    std::string expected; // what the answer starts with
};

const std::vector<HostileCase>& Cases()
{
    // Built on the first call. The large inputs are made only when a case's make is called, so
    // listing the tests does not create them.
    static const std::vector<HostileCase> cases = {
        { "MetafileHugePlaceableBox",
            [](World& w) {
                // The box is 65535 units wide and high at 1 unit per inch, which at 96 pixels per
                // inch is 65535 * 96 = 6291360 pixels.
                w.bytes = Metafile(std::array { -32768, -32768, 32767, 32767, 1 }, {});
            },
            [](World& w) { return LoadMetafile(w.bytes); },
            "refused: HOSTILE.WMF: picture size 6291360 x 6291360 is too large" },
        { "MetafileHugeViewportConverted",
            [](World& w) {
                // The window extent, the viewport extent and then a line to the far corner. The
                // viewport's 32000 is the size that the refusal names.
                w.WriteC("HUGE.WMF",
                    Metafile(std::nullopt,
                        { Record(0x020C, { 32767, 32767 }), Record(0x020E, { 32000, 32000 }),
                            Record(0x0213, { 32767, 32767 }) }));
            },
            [](World& w) { return Convert(w, "HUGE.WMF"); },
            "refused: C:\\HUGE.WMF: picture size 32000 x 32000 is too large" },
        { "MetafileHugeWindowExtentConverted",
            // Twips by default: 32767 of them are 2184 pixels, a picture the converter draws.
            [](World& w) {
                // There is no viewport extent here. The line's end is at y -32768 and x 32767, the
                // furthest that 16-bit coordinates reach.
                w.WriteC("WIDE.WMF",
                    Metafile(std::nullopt,
                        { Record(0x020C, { 32767, 32767 }), Record(0x0213, { -32768, 32767 }) }));
            },
            [](World& w) { return Convert(w, "WIDE.WMF"); }, "converted C:\\WIDE.bmp" },
        { "MetafileMirroredBlitOfAHugeSourceBox",
            // A 2 x 1 bitmap whose source box is 32767 pixels square, stretched mirrored: only
            // the part of the box the bitmap has may be copied.
            [](World& w) {
                // Twenty words of bitmap header, then one row of 24-bit pixels: two pixels are 6
                // bytes, padded to 8.
                const std::vector<int> dib { 40, 0, 2, 0, 1, 0, 1, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    0, 0, 0x00FF, 0xFF00, 0, 0 };
                // The raster operation 0x00CC0020 comes low word first, then the colour use, the
                // source height, width, y and x, and the same four for the target. A width of -100
                // from x 100 covers 0 to 100 mirrored.
                std::vector<int> params { 0x0020, 0x00CC, 0, 32767, 32767, 0, 0, 100, -100, 0,
                    100 };
                params.insert(params.end(), dib.begin(), dib.end());
                w.WriteC("MIRROR.WMF",
                    Metafile(
                        std::nullopt, { Record(0x020C, { 100, 100 }), Record(0x0F43, params) }));
            },
            [](World& w) { return Convert(w, "MIRROR.WMF"); }, "converted C:\\MIRROR.bmp" },
        { "EnhMetafileExtremeTransformAndCountsConverted",
            // Coordinates far outside the picture, a pen as wide, and counts past the records.
            [](World& w) {
                testemf::Emf e;
                e.Pen(1, 0x10000, 2000000000, 0).Select(1);
                e.World(1e30f, 0, 0, 1e30f, 0, 0)
                    .Rectangle(-2000000000, -2000000000, 2000000000, 2000000000);
                e.Ellipse(0, 0, 2000000000, 10).TextW(2000000000, 0, u"far", { 2000000000 });
                // Three records whose counts go far beyond their own data: 0xFFFFFFFF polygons and
                // points with a single count behind them, a clip region of 0x0FFFFFFF rectangles,
                // and a text of 0x7FFFFFFF characters. The conversion is still expected to finish
                // and give a bitmap.
                e.Rec(8, { 0, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 1 });
                e.Rec(75, { 0x0FFFFFF0, 1, 32, 1, 0x0FFFFFFF, 0, 0, 0, 0, 0 });
                e.Rec(84, { 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0 });
                w.WriteC("HOSTILE.EMF", e.Build());
            },
            [](World& w) { return Convert(w, "HOSTILE.EMF"); }, "converted C:\\HOSTILE.bmp" },
        { "EnhMetafileMirroredBlitOfAHugeSourceBox",
            // A 2 x 1 bitmap whose source box is 8192 pixels square, drawn mirrored.
            [](World& w) {
                testemf::Emf e;
                e.StretchDib(0, 0, -96, 96, 2, 1, { 0xFF0000, 0x0000FF });
                Bytes bytes = e.Build();
                // The file header is 108 bytes; in the record come 8 bytes of type and size, 16 of
                // bounds and 16 of target and source positions.
                const std::size_t at = 108 + 8 + 16 + 16; // source width, then height
                // Setting the second byte of each little-endian value to 0x20 adds 8192 to it,
                // while the bitmap itself stays as small as it was built.
                for (std::size_t i : { at, at + 4 })
                    bytes[i + 1] = 0x20;
                w.WriteC("MIRROR.EMF", bytes);
            },
            [](World& w) { return Convert(w, "MIRROR.EMF"); }, "converted C:\\MIRROR.bmp" },
        { "BitmapHugeDimensions",
            [](World& w) {
                Writer b;
                b.U8('B');
                b.U8('M');
                // The file is only its 54 bytes of headers, yet a million rows of 3000000 bytes
                // would need about 3 terabytes. The size has to be refused before the pixels are
                // allocated.
                b.U32(54);
                b.U32(0);
                b.U32(54);
                b.U32(40);
                b.U32(1000000);
                b.U32(1000000);
                b.U16(1);
                b.U16(24);
                b.PadTo(54);
                w.bytes = b.out;
            },
            [](World& w) {
                try {
                    DecodeBmp(w.bytes, "HUGE.BMP");
                } catch (const EInvalidGraphic& e) {
                    return std::string("refused: ") + e.what();
                }
                return std::string("read");
            },
            "refused: HUGE.BMP" },
        { "NeResourceTableWithoutEnd", [](World& w) { w.bytes = NeTableWithoutEnd(); },
            [](World& w) { return IconCount(w.bytes); },
            "0 icons: the resource table runs past the end of the file" },
        { "PeDirectoriesNested1000Deep",
            [](World& w) { w.bytes = PeWithTree(NestedDirectories(1000)); },
            [](World& w) { return IconCount(w.bytes); }, "0 icons" },
        { "PeDirectoryPointingAtItself",
            [](World& w) { w.bytes = PeWithTree(NestedDirectories(0)); },
            [](World& w) { return IconCount(w.bytes); }, "0 icons" },
        { "IconDirectoryClaiming65535Images", [](World& w) { w.bytes = IconDirectory(65535, 1); },
            [](World& w) {
                // The count and the loader are two separate readers of the same bytes. The
                // expected text only fixes the first, no icons and a stated problem; the loader
                // may refuse or load, as long as it stays within the limits.
                const std::string count = IconCount(w.bytes);
                TIcon icon;
                try {
                    icon.LoadFromIcoData(w.bytes, "MANY.ICO");
                } catch (const EInvalidGraphic& e) {
                    return count + "; refused: " + e.what();
                }
                return count + "; loaded";
            },
            "0 icons: " },
        { "IconDirectoryHolding65535Images",
            [](World& w) { w.bytes = IconDirectory(65535, 65535); },
            [](World& w) {
                // An icon file counts as one icon however many images it holds. The directory
                // alone is over a megabyte, and picking an image has to go through it within the
                // time limit.
                const std::string count = IconCount(w.bytes);
                IconSource source(w.bytes);
                const auto image = ReadIconImage(source, 0);
                return count + (image ? "; image read" : "; no image");
            },
            "1 icons; image read" },
        { "SzddClaiming4GiB",
            [](World& w) { w.WriteC("BIG.DA_", SzddClaiming(0xFFFFFFFFu, 64 * 1024)); },
            [](World& w) {
                DosFile in, out;
                if (!in.Open("C:\\BIG.DA_", DosFile::Mode::Read)
                    || !out.Open("C:\\BIG.DAT", DosFile::Mode::Create))
                    return std::string("cannot open");
                // The body holds 3856 groups of 144 bytes each, so at most 555264 bytes can come
                // out, under the bound of 589824 and far short of the 4 GiB claimed. The input
                // ends first, hence the read error.
                const long n = CopyLZFile(in, out);
                // 64 KB of references can never give more than 18 bytes for every 2.
                const bool bounded = out.Size() <= 9 * 64 * 1024;
                return "result " + std::to_string(n) + (bounded ? "" : ", wrote too much");
            },
            "result " + std::to_string(LZERROR_READ) },
        { "SetupListWithA10MegabyteLine",
            [](World& w) {
                // The long line stands before [FileList], so the file entry is found only if the
                // reader gets past all 10485760 characters.
                w.drives.Write('A', "SETUP.LST",
                    "[Options]\r\nAppname=" + std::string(10 << 20, 'x')
                        + "\r\n[FileList]\r\nTOOL.EX_=\r\n");
            },
            [](World&) {
                SetupRun run;
                if (!ReadSetupList(run))
                    return std::string("not read");
                // The value comes back cut to 128 characters, as the expected answer shows.
                const std::string name = ReadSetupValue("Options", "Appname", "?");
                return "read " + std::to_string(run.FileNames.size()) + " file, name of "
                    + std::to_string(name.size());
            },
            "read 1 file, name of 128" },
        { "SetupListOf10MegabytesWithoutLineEnd",
            [](World& w) {
                w.drives.Write('A', "SETUP.LST", "[Options]" + std::string(10 << 20, 'x'));
            },
            [](World&) {
                SetupRun run;
                // A list without files is still read successfully. The text after the bracket
                // gives no Appname entry, so the default passed in below is returned.
                if (!ReadSetupList(run))
                    return std::string("not read");
                return "read " + std::to_string(run.FileNames.size()) + " files, name "
                    + ReadSetupValue("Options", "Appname", "Unknown Application");
            },
            "read 0 files, name Unknown Application" },
        { "IniDataCountsPastTheEnd",
            [](World& w) {
                // Each of the three lists claims 255 members and holds one. The end of the data
                // closes a list without an error, so what was complete is kept.
                const Bytes count { 255, 0 };
                w.bytes = Join({ count, IniDataItem("%W\\WIN.INI"), count, IniDataItem("[Tool]"),
                    count, IniDataItem("Path=%I") });
            },
            [](World& w) {
                const IniData data = ParseIniData(
                    std::string_view(reinterpret_cast<const char*>(w.bytes.data()), w.bytes.size()),
                    "A:ini.dat");
                std::string got = std::to_string(data.size()) + " file";
                for (const auto& f : data)
                    for (const auto& s : f.sections)
                        got += ", " + s.name + " with " + std::to_string(s.entries.size());
                return got;
            },
            "1 file, [Tool] with 1" },
        { "IniDataStringLongerThanTheFile",
            [](World& w) {
                // One file is begun, and its name claims 200 characters where three are left.
                // Unlike a count that is too high, a string cut short is refused.
                w.bytes = Join({ Bytes { 255, 0 }, Bytes { 200, 200, 'W', 'I', 'N' } });
            },
            [](World& w) {
                try {
                    ParseIniData(std::string_view(
                                     reinterpret_cast<const char*>(w.bytes.data()), w.bytes.size()),
                        "A:ini.dat");
                } catch (const EIniDataError& e) {
                    return std::string("refused: ") + e.what();
                }
                return std::string("read");
            },
            "refused: A:ini.dat is malformed: a string of 200 characters cut short" },
        { "ProgramManagerCommandOf100000Characters",
            [](World& w) { w.bytes = Text("[AddItem(" + std::string(100000, 'x') + ",Tool)]"); },
            [](World& w) {
                // The parser has no length limit of its own to hit here: the argument must come
                // back whole, all 100000 characters.
                const auto commands = ParseProgManCommands(std::string_view(
                    reinterpret_cast<const char*>(w.bytes.data()), w.bytes.size()));
                if (!commands)
                    return std::string("refused");
                return std::to_string(commands->size()) + " command, argument of "
                    + std::to_string(commands->front().args.front().size());
            },
            "1 command, argument of 100000" },
        { "ProgramManagerUnclosedCommandOf100000Characters",
            [](World& w) { w.bytes = Text("[CreateGroup(" + std::string(100000, '(')); },
            [](World& w) {
                const auto commands = ParseProgManCommands(std::string_view(
                    reinterpret_cast<const char*>(w.bytes.data()), w.bytes.size()));
                return std::string(commands ? "read" : "refused");
            },
            "refused" },
    };
    return cases;
}

double ProcessorSeconds()
{
    // Counts the processor time of all threads of the process, so work moved to another thread is
    // measured too.
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

long PeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this in kilobytes. It is the highest value since the process started and never
    // falls, so a difference of two readings shows only growth beyond the earlier peak.
    return usage.ru_maxrss;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileInput : public ::testing::TestWithParam<HostileCase> { };

TEST_P(HostileInput, AnswersQuicklyAndSmall)
{
    const HostileCase& c = GetParam();
    World world;
    // Has to come before both first readings, so that building a 10 MB input counts neither as the
    // reader's time nor as its memory.
    c.make(world);
    const long before = PeakKilobytes();
    // Processor time, so a busy machine running other suites does not make it look slow.
    const double start = ProcessorSeconds();
    const std::string answer = c.read(world);
    const double took = ProcessorSeconds() - start;
    const long grownMegabytes = (PeakKilobytes() - before) / 1024;
    // Only the start is compared, so a case can leave the rest of a message open; the whole answer
    // is printed on a mismatch.
    EXPECT_EQ(answer.substr(0, c.expected.size()), c.expected) << "whole answer: " << answer;
    EXPECT_LT(took, kSeconds) << answer;
    if (!kSanitized) {
        EXPECT_LT(grownMegabytes, kMegabytes) << answer;
    }
    // Cut to 200 characters to keep the test report short.
    RecordProperty("answer", answer.substr(0, 200));
    RecordProperty("seconds", std::to_string(took));
    RecordProperty("peak_growth_mb", std::to_string(grownMegabytes));
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Readers, HostileInput, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<HostileCase>& row) { return std::string(row.param.name); });

} // namespace
