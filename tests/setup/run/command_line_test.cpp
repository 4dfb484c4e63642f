/*
 * Checks how the arguments of the setup program become options, an exit number and a drive letter.
 * The parser tests pass argument lists and read the returned options, where a filled error text
 * means refusal. The PlaceTest cases build disk folders in a temporary tree, hand them to
 * PlaceDistribution and then ask the shared DosNamespace which letter holds them. The program path
 * is shared as well, so these cases clear it at their end.
 */
#include "setup/run/command_line.h"
#include "tests/setup/setup_fixture.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {
TEST(ParseCommandLine, DisksSilentModeAndErrors)
{
    SetupOptions o = ParseCommandLine({ "/d/DISK1", "--disk", "/d/X", "--disk", "/d/Y" });
    EXPECT_EQ(o.firstDisk, "/d/DISK1");
    EXPECT_THAT(o.extraDisks, ElementsAre("/d/X", "/d/Y"));
    EXPECT_FALSE(o.silent);
    EXPECT_TRUE(o.error.empty());

    o = ParseCommandLine({ "--silent", "--dir", "C:\\APP", "--log", "/tmp/l", "/d" });
    EXPECT_TRUE(o.silent);
    EXPECT_EQ(o.destination, "C:\\APP");
    EXPECT_EQ(o.logFile, fs::path("/tmp/l"));
    EXPECT_EQ(o.firstDisk, "/d");

    // No argument at all is valid: the first disk is then the current directory.
    EXPECT_EQ(ParseCommandLine({}).firstDisk, fs::current_path());
    EXPECT_TRUE(ParseCommandLine({ "--help" }).help);
    // Refused in turn: an option without its value, an unknown option, two plain arguments where
    // one first disk is expected, and --dir without --silent, though --dir passes above together
    // with --silent.
    for (auto args : { std::vector<std::string> { "--disk" }, { "--bogus" }, { "a", "b" },
             { "--dir", "C:\\X" } })
        EXPECT_FALSE(ParseCommandLine(args).error.empty()) << args.front();
    EXPECT_THAT(UsageText(), HasSubstr("10 cancelled"));
}

TEST(ParseCommandLine, DestinationLongerThanTheEditIsRefused)
{
    // Counted in characters, as the edit counts them: "\u00dc" is two bytes, one character.
    const struct {
        std::string dir;
        bool ok;
    } cases[] = {
        { "C:\\" + std::string(125, 'X'), true },
        { "C:\\" + std::string(124, 'X') + "\u00dc", true },
        { "C:\\" + std::string(126, 'X'), false },
        { "C:\\" + std::string(125, 'X') + "\u00dc", false },
    };
    // The drive prefix takes 3 characters, so 125 more reach the limit of 128. The second case is
    // 129 bytes long and still passes; the last one is 129 characters and fails.
    for (const auto& c : cases) {
        const SetupOptions o = ParseCommandLine({ "--silent", "--dir", c.dir });
        EXPECT_EQ(o.error.empty(), c.ok) << c.dir.size();
        if (!c.ok) {
            EXPECT_THAT(o.error, HasSubstr("at most 128")) << c.dir.size();
        }
    }
}

TEST(ExitStatus, OneNumberPerOutcome)
{
    EXPECT_EQ(ExitStatus(SetupOutcome::Success), 0);
    EXPECT_EQ(ExitStatus(SetupOutcome::InitError), 3);
    EXPECT_EQ(ExitStatus(SetupOutcome::InstallError), 5);
    EXPECT_EQ(ExitStatus(SetupOutcome::TaskError), 6);
    EXPECT_EQ(ExitStatus(SetupOutcome::Cancelled), 10);
    EXPECT_EQ(ExitStatus(SetupOutcome::DestinationError), 4);
    EXPECT_EQ(ExitStatus(SetupOutcome::None), 1);
}

class PlaceTest : public ::testing::Test {
protected:
    fs::path MakeDisk(const std::string& name)
    {
        const fs::path dir = drives.Base() / "dist" / name;
        fs::create_directories(dir);
        return dir;
    }
    TempDrives drives;
};

TEST_F(PlaceTest, NumberedSiblingsFormTheSetOnA)
{
    drives.Map('C', DRIVE_FIXED);
    const fs::path first = MakeDisk("disk1");
    const fs::path second = MakeDisk("DISK2");
    MakeDisk("disk4"); // not a continuation
    SetupOptions options;
    options.firstDisk = first;
    std::string error;
    // Upper and lower case names join one set, and the numbering stops at the first gap: without a
    // disk3, disk4 stays out.
    ASSERT_EQ(PlaceDistribution(options, error), 'A') << error;
    DosNamespace& dos = DosNamespace::Instance();
    EXPECT_EQ(dos.GetDriveType(0), DRIVE_REMOVABLE);
    EXPECT_THAT(dos.DiskSet('A'), ElementsAre(first, second));
    EXPECT_EQ(dos.InsertedDisk('A'), 0);
    EXPECT_EQ(dos.CurrentDrive(), 'A');
    EXPECT_EQ(dos.CurrentDir('A'), "A:\\");
    EXPECT_EQ(ProgramPath(), "A:\\SETUP.EXE");
    SetProgramPath(std::string());
}

TEST_F(PlaceTest, GivenDisksAndATakenA)
{
    drives.Map('A', DRIVE_REMOVABLE);
    const fs::path first = MakeDisk("MAIN");
    const fs::path extra = MakeDisk("EXTRA");
    SetupOptions options;
    options.firstDisk = first;
    options.extraDisks = { extra };
    std::string error;
    // A is already mapped, so the set moves on to B, and the program path follows it.
    ASSERT_EQ(PlaceDistribution(options, error), 'B') << error;
    EXPECT_THAT(DosNamespace::Instance().DiskSet('B'), ElementsAre(first, extra));
    EXPECT_EQ(ProgramPath(), "B:\\SETUP.EXE");

    // A folder that does not exist gives 0 instead of a letter and an error that names it, not a
    // set with fewer disks.
    options.extraDisks = { drives.Base() / "missing" };
    EXPECT_EQ(PlaceDistribution(options, error), 0);
    EXPECT_THAT(error, HasSubstr("missing"));
    SetProgramPath(std::string());
}
}
