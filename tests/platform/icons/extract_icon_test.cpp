#include "platform/icons/extract_icon.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/icon_directory.h"
#include "tests/fixtures/icon_fixtures.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_data.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace icon_fixtures;

namespace {

std::optional<Bytes> ImageOf(const Bytes& file, int index, std::string* problem = nullptr)
{
    IconSource source(file);
    return ReadIconImage(source, index, problem);
}

IconCountResult CountOf(const Bytes& file)
{
    IconSource source(file);
    return CountIcons(source);
}

std::string Str(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Group 0 wants the 8-bit 32 x 32 image, group 1 the PNG over a 4-bit DIB of the same size,
// group 2 its only image, group 3 the 48 x 48 nearer than the 256 x 256.
struct Sample {
    std::vector<Group> groups = {
        { Dib(16, 16, 4, 1), Dib(32, 32, 4, 2), Dib(32, 32, 8, 3), Dib(48, 48, 8, 4) },
        { Dib(32, 32, 4, 5), Png(32, 32) },
        { Dib(16, 16, 1, 6) },
        { Png(256, 256), Dib(48, 48, 4, 7) },
    };
    std::vector<const Bytes*> expected
        = { &groups[0][2].data, &groups[1][1].data, &groups[2][0].data, &groups[3][1].data };
};

Bytes ThreeSizeIco(const Sample& s)
{
    return BuildIco({ Dib(16, 16, 8, 9), s.groups[0][1], Dib(48, 48, 32, 9) });
}

struct ModuleCase {
    const char* name;
    IconFileKind kind;
    Bytes (*build)(const std::vector<Group>&);
};

class ModuleFiles : public testing::TestWithParam<ModuleCase> { };

TEST_P(ModuleFiles, CountsGroupsAndChoosesTheImageForTheIconSize)
{
    const Sample s;
    const Bytes file = GetParam().build(s.groups);
    const IconCountResult count = CountOf(file);
    EXPECT_EQ(count.kind, GetParam().kind);
    EXPECT_EQ(count.count, 4);
    EXPECT_EQ(count.problem, "");
    for (int i = 0; i < 4; ++i) {
        const auto image = ImageOf(file, i);
        ASSERT_TRUE(image) << "icon " << i;
        EXPECT_TRUE(*image == *s.expected[std::size_t(i)])
            << "icon " << i << " got " << image->size() << " bytes";
    }
    std::string problem;
    EXPECT_FALSE(ImageOf(file, 4, &problem));
    EXPECT_EQ(problem, "there is no icon of that index");
    EXPECT_FALSE(ImageOf(file, -1));
}

TEST_P(ModuleFiles, EveryTruncationGivesAnAnswerAndNeverMoreIcons)
{
    const Sample s;
    const Bytes file = GetParam().build({ s.groups[0], s.groups[2] });
    for (std::size_t size = 0; size < file.size(); ++size) {
        const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(size));
        const int count = CountOf(cut).count;
        ASSERT_LE(count, 2) << "cut at " << size;
        for (int i = 0; i < count; ++i)
            (void)ImageOf(cut, i);
    }
}

// An icon saved whole is the icon file of its group's images, in the group's order, byte for
// byte (PNG images too), whatever the module's alignment padding.
TEST_P(ModuleFiles, GroupAsAnIconFileKeepsEveryImage)
{
    const Sample s;
    const Bytes file = GetParam().build(s.groups);
    for (int i = 0; i < 4; ++i) {
        IconSource source(file);
        const auto ico = ReadIconGroupFile(source, i);
        ASSERT_TRUE(ico) << "icon " << i;
        EXPECT_TRUE(*ico == BuildIco(s.groups[std::size_t(i)])) << "icon " << i;
        // What the icon file reader makes of it: every image, each where the entry says.
        IconSource written(*ico);
        const IconDirectory dir = ReadIconDirectory(written);
        ASSERT_EQ(dir.images.size(), s.groups[std::size_t(i)].size()) << dir.problem;
        for (std::size_t j = 0; j < dir.images.size(); ++j) {
            const Image& want = s.groups[std::size_t(i)][j];
            EXPECT_EQ(dir.images[j].shape.bitCount, want.bits) << i << "/" << j;
            Bytes bytes(std::size_t(dir.images[j].size));
            ASSERT_TRUE(written.Read(dir.images[j].offset, bytes));
            EXPECT_TRUE(bytes == want.data) << i << "/" << j;
        }
    }
    std::string problem;
    IconSource source(file);
    EXPECT_FALSE(ReadIconGroupFile(source, 4, &problem));
    EXPECT_EQ(problem, "there is no icon of that index");
}

INSTANTIATE_TEST_SUITE_P(Extractor, ModuleFiles,
    testing::Values(ModuleCase { "NE", IconFileKind::NewExecutable,
                        [](const std::vector<Group>& g) { return BuildNe(g); } },
        ModuleCase { "PE32", IconFileKind::PortableExecutable,
            [](const std::vector<Group>& g) { return BuildPe(g, false); } },
        ModuleCase { "PE32plus", IconFileKind::PortableExecutable,
            [](const std::vector<Group>& g) { return BuildPe(g, true); } }),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ExtractIconFile, IconFileIsOneIconWithTheEntryForTheIconSize)
{
    const Sample s;
    const Bytes ico = ThreeSizeIco(s);
    EXPECT_EQ(CountOf(ico).kind, IconFileKind::IconFile);
    EXPECT_EQ(CountOf(ico).count, 1);
    const auto image = ImageOf(ico, 0);
    ASSERT_TRUE(image);
    EXPECT_TRUE(*image == s.groups[0][1].data);
    EXPECT_FALSE(ImageOf(ico, 1));
}

TEST(ExtractIconFile, IconFileSavedWholeKeepsItsImagesAndDropsThoseOutsideIt)
{
    const Sample s;
    const Bytes three = ThreeSizeIco(s);
    IconSource source(three);
    const auto whole = ReadIconGroupFile(source, 0);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(*whole == three);
    EXPECT_FALSE(ReadIconGroupFile(source, 1));

    // The last entry's image runs past the end of a cut file: the two before it are kept.
    const Bytes cut(three.begin(), three.end() - 1);
    IconSource cutSource(cut);
    const auto kept = ReadIconGroupFile(cutSource, 0);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(*kept == BuildIco({ Dib(16, 16, 8, 9), s.groups[0][1] }));
    // No image left at all: nothing, and why.
    const Bytes head(three.begin(), three.begin() + 6 + 16 * 3);
    IconSource headSource(head);
    std::string problem;
    EXPECT_FALSE(ReadIconGroupFile(headSource, 0, &problem));
    EXPECT_EQ(problem, "the icon has no image inside the file");
}

TEST(ExtractIconFile, IconFileEntriesOutsideTheFileAreSkipped)
{
    const Sample s;
    Bytes ico = ThreeSizeIco(s);
    // The 32 x 32 entry's offset points past the end: the next nearest size is delivered.
    Writer w = Editing(ico);
    w.Put32(6 + 16 + 12, 0x7FFFFFF0);
    EXPECT_EQ(CountOf(w.out).count, 1);
    const auto image = ImageOf(w.out, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), Dib(48, 48, 32).data.size());

    // No entry left inside the file, and a directory claiming more entries than it holds.
    for (std::size_t e = 0; e < 3; ++e)
        w.Put32(6 + 16 * e + 12, 0x7FFFFFF0);
    EXPECT_EQ(CountOf(w.out).count, 0);
    EXPECT_FALSE(ImageOf(w.out, 0));
    EXPECT_EQ(CountOf(Bytes { 0, 0, 1, 0, 0xFF, 0xFF }).count, 0);
}

TEST(ExtractIconFile, EntriesWithoutDepthTakeItFromTheImage)
{
    // Entries of some .ICO writers leave colour count and bit count zero.
    Image four = Dib(32, 32, 4, 1), eight = Dib(32, 32, 8, 2);
    Bytes ico = BuildIco({ four, eight });
    for (std::size_t e = 0; e < 2; ++e) {
        ico[6 + 16 * e + 2] = 0;
        ico[6 + 16 * e + 6] = 0;
    }
    const auto image = ImageOf(ico, 0);
    ASSERT_TRUE(image);
    EXPECT_TRUE(*image == eight.data);
}

TEST(ExtractIconFile, PictureLoaderAndExtractorChooseTheSameImage)
{
    // Two 32 x 32 entries without a bit count: the first claims 2 colours but holds an 8-bit
    // image, the second says nothing and holds a 4-bit one. The image header decides.
    Image eight = Dib(32, 32, 8, 1), four = Dib(32, 32, 4, 2);
    Bytes ico = BuildIco({ eight, four });
    for (std::size_t e = 0; e < 2; ++e)
        ico[6 + 16 * e + 6] = 0;
    ico[6 + 2] = 2;
    ico[6 + 16 + 2] = 0;
    const auto image = ImageOf(ico, 0);
    ASSERT_TRUE(image);
    EXPECT_TRUE(*image == eight.data);
    TIcon loaded, extracted;
    loaded.LoadFromIcoData(ico, "TWO.ICO");
    extracted.LoadFromResourceImage(*image);
    EXPECT_EQ(loaded.Image(), extracted.Image());
}

TEST(ExtractIconFile, OtherFilesHaveNoIcons)
{
    Bytes dosProgram = DosHeader();
    dosProgram.resize(0x200, 0x90);
    const std::vector<Bytes> others = { {}, Bytes { 'M' }, dosProgram,
        Bytes { 'h', 'e', 'l', 'l', 'o' }, Bytes { 0, 0, 2, 0, 1, 0 } /* a cursor file */ };
    for (const auto& other : others) {
        EXPECT_EQ(CountOf(other).count, 0) << Str(other);
        EXPECT_EQ(CountOf(other).kind, IconFileKind::Unknown) << Str(other);
        EXPECT_FALSE(ImageOf(other, 0));
    }
}

TEST(ExtractIconNe, ResourceTablePastTheEndGivesNoIcons)
{
    const Sample s;
    const Bytes file = BuildNe(s.groups, { .tablePastEnd = true });
    const IconCountResult count = CountOf(file);
    EXPECT_EQ(count.count, 0);
    EXPECT_EQ(count.problem, "the resource table lies past the end of the file");
    EXPECT_FALSE(ImageOf(file, 0));
}

TEST(ExtractIconNe, AlignmentShiftScalesOffsets)
{
    const Sample s;
    const Bytes file = BuildNe(s.groups, { .shift = 9 });
    EXPECT_EQ(CountOf(file).count, 4);
    EXPECT_TRUE(*ImageOf(file, 3) == *s.expected[3]);
    Bytes wild = file;
    wild[0x80] = 31; // a shift that would move everything out of the file
    EXPECT_EQ(CountOf(wild).count, 0);
    EXPECT_EQ(CountOf(wild).problem, "the resource alignment shift is out of range");
}

TEST(ExtractIconNe, GroupsAndImagesOutsideTheFileAreLeftOut)
{
    const Sample s;
    Bytes file = BuildNe(s.groups);
    // Resource table: shift, TYPEINFO of the 9 icons, TYPEINFO of the 4 groups.
    const std::size_t icons = 0x80 + 2 + 8, groups = icons + 9 * 12 + 8;
    Writer w = Editing(file);
    w.Put16(groups + 12 * 1, 0xFFFF); // group 1 lies past the end: not counted
    w.Put16(icons + 12 * 2, 0xFFFF); // group 0's 8-bit 32 x 32 image is gone
    EXPECT_EQ(CountOf(w.out).count, 3);
    EXPECT_TRUE(*ImageOf(w.out, 0) == s.groups[0][1].data);
    EXPECT_TRUE(*ImageOf(w.out, 1) == *s.expected[2]);

    // A group whose every image is missing is counted but yields nothing.
    w.Put16(icons + 12 * 7, 0xFFFF);
    w.Put16(icons + 12 * 8, 0xFFFF);
    std::string problem;
    EXPECT_FALSE(ImageOf(w.out, 2, &problem));
    EXPECT_EQ(problem, "the icon has no image inside the file");
}

TEST(ExtractIconNe, DamageAfterTheGroupsKeepsTheIconsBeforeIt)
{
    // The table's terminator made a type of 65535 resources running off the end: the groups
    // before it are counted and delivered, nothing past them.
    const Sample s;
    Writer w = Editing(BuildNe(s.groups));
    const std::size_t end = 0x80 + 2 + (8 + 9 * 12) + (8 + 4 * 12);
    w.Put16(end, 0x8001);
    w.Put16(end + 2, 0xFFFF);
    EXPECT_EQ(CountOf(w.out).count, 4);
    EXPECT_EQ(CountOf(w.out).problem, "");
    EXPECT_TRUE(*ImageOf(w.out, 3) == *s.expected[3]);
    std::string problem;
    EXPECT_FALSE(ImageOf(w.out, 4, &problem));
    EXPECT_EQ(problem, "the resource table runs past the end of the file");
}

TEST(ExtractIconPe, TypeListedTwiceIsWalkedOnce)
{
    const Sample s;
    PeLayout at;
    Bytes file = BuildPe(s.groups, false, &at);
    Writer w = Editing(file);
    // Root entry 0 (RT_ICON) made a second RT_GROUP_ICON entry naming the same directory.
    w.Put32(at.rsrc + 16, 14);
    w.Put32(at.rsrc + 20, w.out[at.rsrc + 28] | (w.out[at.rsrc + 29] << 8) | 0x80000000u);
    EXPECT_EQ(CountOf(w.out).count, 4);
}

TEST(ExtractIconPe, TangledDirectoriesAreRefused)
{
    // Every group's language directory made the group name directory itself, so each of the
    // 300 names reads a directory of 300 entries again: refused, not walked 90,000 times.
    std::vector<Group> groups(300, Group { Dib(16, 16, 1) });
    PeLayout at;
    Bytes file = BuildPe(groups, true, &at);
    Writer w = Editing(file);
    const std::size_t groupNames = w.out[at.rsrc + 28] | (w.out[at.rsrc + 29] << 8);
    for (std::size_t i = 0; i < groups.size(); ++i)
        w.Put32(at.rsrc + groupNames + 16 + i * 8 + 4, 0x80000000u | std::uint32_t(groupNames));
    const IconCountResult count = CountOf(w.out);
    EXPECT_EQ(count.count, 0);
    EXPECT_EQ(count.problem, "the resource directories are tangled");
}

TEST(ExtractIconPe, ResourceDirectoryOutsideTheSectionsGivesNoIcons)
{
    const Sample s;
    PeLayout at;
    Bytes file = BuildPe(s.groups, false, &at);
    Writer w = Editing(file);
    w.Put32(at.optionalHeader + 96 + 16, 0x00900000);
    EXPECT_EQ(CountOf(w.out).count, 0);
    EXPECT_EQ(CountOf(w.out).problem, "the resource directory lies outside the file's sections");

    // A module without a resource directory simply has no icons.
    Writer none = Editing(file);
    none.Put32(at.optionalHeader + 92, 2);
    EXPECT_EQ(CountOf(none.out).count, 0);
    EXPECT_EQ(CountOf(none.out).problem, "");
}

// --- By DOS name --------------------------------------------------------------------------

class ExtractIconByName : public testing::Test {
protected:
    void SetUp() override { drives.Map('C', DRIVE_FIXED); }
    // Written an hour ago unless `fresh`: the extractor keeps only settled files' directories.
    std::string Put(const std::string& name, const Bytes& bytes, bool fresh = false)
    {
        drives.Write(
            'C', name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!fresh)
            std::filesystem::last_write_time(drives.Host('C') / name,
                std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        return "C:\\" + name;
    }
    TempDrives drives;
};

TEST_F(ExtractIconByName, ReadingTheFileGivesWhatReadingTheBytesGives)
{
    Sample s;
    // A large image is read past the directory window.
    s.groups.push_back({ Dib(256, 256, 32, 8) });
    const std::vector<std::pair<std::string, Bytes>> files
        = { { "MODULE.ICL", BuildNe(s.groups) }, { "module32.dll", BuildPe(s.groups, false) },
              { "Module64.Exe", BuildPe(s.groups, true) }, { "THREE.ICO", ThreeSizeIco(s) } };
    for (const auto& [name, bytes] : files) {
        const std::string dosName = Put(name, bytes);
        const int count = ExtractIconCount(dosName);
        EXPECT_EQ(count, CountOf(bytes).count) << name;
        for (int i = 0; i < count; ++i) {
            const auto image = ExtractIconImage(dosName, i);
            ASSERT_TRUE(image) << name << " icon " << i;
            EXPECT_TRUE(*image == *ImageOf(bytes, i)) << name << " icon " << i;
        }
    }
    EXPECT_EQ(ExtractIconCount("C:\\MODULE.ICL"), 5);
    EXPECT_EQ(ExtractIconCount("c:\\module.icl"), 5);
}

TEST_F(ExtractIconByName, LargestPickTakesTheBiggestImageOfTheGroup)
{
    // Group 0's largest is its 48 x 48; group 3's the 256 x 256 PNG that the icon size passes
    // over; groups 1 and 4 tie in size and take the deeper image.
    Sample s;
    s.groups.push_back({ Dib(48, 48, 4, 8), Dib(48, 48, 8, 9), Dib(16, 16, 8, 10) });
    const Bytes* const wanted[] = { &s.groups[0][3].data, &s.groups[1][1].data,
        &s.groups[2][0].data, &s.groups[3][0].data, &s.groups[4][1].data };
    for (const auto& [name, bytes] : { std::pair { "LARGE.ICL", BuildNe(s.groups) },
             std::pair { "large.dll", BuildPe(s.groups, true) } }) {
        const std::string dosName = Put(name, bytes);
        for (int i = 0; i < 5; ++i) {
            const auto image = ExtractIconImage(dosName, i, IconImagePick::Largest);
            ASSERT_TRUE(image) << name << " icon " << i;
            EXPECT_TRUE(*image == *wanted[i]) << name << " icon " << i;
            IconSource source(bytes);
            EXPECT_TRUE(ReadIconImage(source, i, nullptr, IconImagePick::Largest) == *wanted[i])
                << name << " icon " << i << " from the bytes";
        }
    }
    const std::string ico = Put("THREE.ICO", ThreeSizeIco(s));
    const auto image = ExtractIconImage(ico, 0, IconImagePick::Largest);
    ASSERT_TRUE(image);
    EXPECT_TRUE(*image == Dib(48, 48, 32, 9).data);
}

TEST_F(ExtractIconByName, AModuleChangedOnDiskIsReadAgain)
{
    const Sample s;
    const auto host = drives.Host('C') / "CHANGING.DLL";
    const std::string name = Put("CHANGING.DLL", BuildPe(s.groups, false));
    const auto stamp = std::filesystem::last_write_time(host);
    ASSERT_EQ(ExtractIconCount(name), 4);
    ASSERT_TRUE(ExtractIconImage(name, 3));

    // Fewer groups under the same time: the size tells.
    Put("CHANGING.DLL", BuildPe({ s.groups[2] }, false));
    std::filesystem::last_write_time(host, stamp);
    EXPECT_EQ(ExtractIconCount(name), 1);
    EXPECT_TRUE(*ExtractIconImage(name, 0) == *s.expected[2]);
    EXPECT_FALSE(ExtractIconImage(name, 3));

    // The same size, other images: the time tells.
    Put("CHANGING.DLL", BuildPe({ { Dib(16, 16, 1, 0x11) } }, false));
    std::filesystem::last_write_time(host, stamp - std::chrono::seconds(5));
    EXPECT_TRUE(*ExtractIconImage(name, 0) == Dib(16, 16, 1, 0x11).data);

    // Written twice within one tick of the file clock: the same size and, maybe, the same
    // time. A file that recent is read afresh.
    Put("FRESH.DLL", BuildPe({ { Dib(16, 16, 1, 0x22) } }, false), true);
    EXPECT_TRUE(*ExtractIconImage("C:\\FRESH.DLL", 0) == Dib(16, 16, 1, 0x22).data);
    Put("FRESH.DLL", BuildPe({ { Dib(16, 16, 1, 0x33) } }, false), true);
    EXPECT_TRUE(*ExtractIconImage("C:\\FRESH.DLL", 0) == Dib(16, 16, 1, 0x33).data);
}

TEST_F(ExtractIconByName, ExtractIconGivesDecodedIcons)
{
    const Sample s;
    const std::string name = Put("ICONS.DLL", BuildPe(s.groups, false));
    const auto icon = ExtractIcon(name, 1); // the PNG
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->Image().width(), 32);
    EXPECT_EQ(icon->Image().height(), 32);
    EXPECT_EQ(icon->Image().pixel(5, 5), 0xFF3366CCu);
    const auto dib = ExtractIcon(name, 0);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->Image().width(), 32);
    EXPECT_FALSE(ExtractIcon(name, -1));
    EXPECT_FALSE(ExtractIcon(name, 4));
}

TEST_F(ExtractIconByName, UnreadableAndUndecodableGiveNothing)
{
    EXPECT_EQ(ExtractIconCount("C:\\MISSING.EXE"), 0);
    EXPECT_EQ(
        CountIconsInFile("C:\\MISSING.EXE").problem, "C:\\MISSING.EXE: the file cannot be opened");
    EXPECT_FALSE(ExtractIcon("C:\\MISSING.EXE", 0));
    drives.Write('C', "README.TXT", "not icons");
    EXPECT_EQ(ExtractIconCount("C:\\README.TXT"), 0);
    EXPECT_EQ(CountIconsInFile("C:\\README.TXT").problem,
        "C:\\README.TXT: the file is neither an icon file nor a Windows module");

    // An image the directory promises but whose bits are garbage: counted, not decodable.
    Image junk = Dib(32, 32, 4);
    std::fill(junk.data.begin(), junk.data.begin() + 40, 0xEE);
    const std::string name = Put("JUNK.ICL", BuildNe({ { junk } }));
    EXPECT_EQ(ExtractIconCount(name), 1);
    EXPECT_TRUE(ExtractIconImage(name, 0));
    EXPECT_FALSE(ExtractIcon(name, 0));
}

TEST_F(ExtractIconByName, RealMultiSizeIconFile)
{
    const std::filesystem::path path = TestDataPath("ico/multi-size.ico");
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = Put("MULTI.ICO", bytes);
    EXPECT_EQ(ExtractIconCount(name), 1);
    const auto image = ExtractIconImage(name, 0);
    ASSERT_TRUE(image);
    ASSERT_GE(image->size(), 40u);
    EXPECT_EQ((*image)[4], 32); // BITMAPINFOHEADER width of the 32 x 32 entry
    const auto icon = ExtractIcon(name, 0);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->Image().width(), 32);
    EXPECT_EQ(icon->Image().height(), 32);
}

} // namespace
