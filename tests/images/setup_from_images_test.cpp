// setup started from disk images, archives and CD images, unattended, as a person runs it:
// the example set installs byte for byte as it does from its folders.

#include "tests/support/image_tools.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_data.h"

#include <QProcess>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

fs::path ExampleDisks()
{
    // Two levels up from the data folder, then down into the examples. lexically_normal folds the
    // ".." parts by text alone, without asking the disk: a data folder of /r/tests/data gives
    // /r/examples/disks.
    return (TestDataDir() / ".." / ".." / "examples" / "disks").lexically_normal();
}

std::string ReadHost(const fs::path& file)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // not an error.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One unattended run in a world of its own: C: and the XDG folders under `root`.
struct SetupWorld {
    // Lays out a C: whose only file is an empty WIN.INI, so Installed() on a world where nothing
    // ran has exactly one entry.
    explicit SetupWorld(const fs::path& base)
        : root(base)
    {
        fs::create_directories(root / "C" / "WINDOWS" / "SYSTEM");
        std::ofstream(root / "C" / "WINDOWS" / "WIN.INI");
        fs::create_directories(root / "bin");
        // The example's task shows its read-me; here it only ends.
        std::ofstream(root / "bin" / "xmessage") << "#!/bin/sh\nexit 0\n";
        // The script stream is a temporary, closed at the end of its statement. The file starts
        // without an execute bit and could not be run from PATH until this adds it.
        fs::permissions(root / "bin" / "xmessage", fs::perms::owner_all, fs::perm_options::add);
        std::ofstream(root / "drives.ini") << "[Drives]\nC=" << (root / "C").string() << "\n";
    }

    // Returns the exit code, or -1 for a crash, so a crash never passes for a refusal with code 1.
    int Run(const std::vector<std::string>& args, std::string* log = nullptr) const
    {
        QProcess process;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_DRIVE_MAP", QString::fromStdString((root / "drives.ini").string()));
        env.insert("HOME", QString::fromStdString(root.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((root / "data").string()));
        // Our bin folder goes in front of the inherited PATH, so the stub xmessage is found before
        // a real one.
        env.insert(
            "PATH", QString::fromStdString((root / "bin").string()) + ":" + env.value("PATH"));
        process.setProcessEnvironment(env);
        QStringList list;
        for (const auto& a : args)
            list << QString::fromStdString(a);
        // Added after the caller's arguments on each run, so every world installs to the same
        // folder and the results can be compared path by path.
        list << "--silent"
             << "--dir"
             << "C:\\VELDEMO";
        process.start(SETUP_PROGRAM, list);
        process.waitForFinished(60000);
        if (log)
            *log = process.readAllStandardError().toStdString();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Every file of C: by its path below C:, with its bytes.
    std::map<std::string, std::string> Installed() const
    {
        // Keyed by relative path, so two worlds with different roots compare equal when names and
        // bytes agree. Folders are skipped, so an extra empty folder makes no difference.
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root / "C"))
            if (e.is_regular_file())
                files[e.path().lexically_relative(root / "C").string()] = ReadHost(e.path());
        return files;
    }

    fs::path root;
};

class SetupFromImages : public ::testing::Test {
protected:
    // Runs the reference install from the plain folders first; a skip or a failed assertion here
    // keeps the test body from running.
    void SetUp() override
    {
        if (!HaveImageTool("mformat") || !HaveImageTool("zip") || !HaveImageTool("xorriso"))
            GTEST_SKIP() << "mtools, zip or xorriso is not installed (scripts/install-deps.sh)";
        SetupWorld folders(tmp / "folders");
        ASSERT_EQ(folders.Run({ (ExampleDisks() / "DISK1").string() }), 0);
        expected = folders.Installed();
        // Guards against a reference that exits with 0 but installed next to nothing, which the
        // other forms could match too easily.
        ASSERT_GE(expected.size(), 8u);
        for (int n = 1; n <= 2; ++n)
            MakeFloppy(tmp / "images" / ("DISK" + std::to_string(n) + ".IMG"),
                ExampleDisks() / ("DISK" + std::to_string(n)), "DISK" + std::to_string(n));
    }

    // The name is also the folder of the new world, so each call within a test needs its own; a
    // repeated name would start on top of the earlier install.
    void ExpectSameInstall(const std::string& name, const std::vector<std::string>& args)
    {
        SCOPED_TRACE(name);
        SetupWorld world(tmp / name);
        std::string log;
        EXPECT_EQ(world.Run(args, &log), 0) << log;
        EXPECT_EQ(world.Installed(), expected) << log;
    }

    TempFolder tmp { "setup-images" };
    std::map<std::string, std::string> expected;
};

TEST_F(SetupFromImages, EveryFormOfTheSetInstallsWhatTheFoldersDo)
{
    const fs::path images = tmp / "images";
    ExpectSameInstall(
        "given", { (images / "DISK1.IMG").string(), "--disk", (images / "DISK2.IMG").string() });
    // Only the first image is named here; the second has to be found beside it.
    ExpectSameInstall("siblings", { (images / "DISK1.IMG").string() });
    MakeArchive(tmp / "IMAGES.ZIP", images, { "DISK1.IMG", "DISK2.IMG" });
    ExpectSameInstall("zip of images", { (tmp / "IMAGES.ZIP").string() });
    // The entries are listed by hand with their folder prefix, so a file added to the example
    // disks has to be added here too.
    MakeArchive(tmp / "FOLDERS.ZIP", ExampleDisks(),
        { "DISK1/SETUP.LST", "DISK1/INI.DAT", "DISK1/README.TXT", "DISK1/VELDEMO.HL_",
            "DISK1/VELDEMO.IN_", "DISK2/NOTES.TX_", "DISK2/SAMPLE1.DA_", "DISK2/SAMPLE2.DA_",
            "DISK2/VELSHR.DA_" });
    ExpectSameInstall("zip of folders", { (tmp / "FOLDERS.ZIP").string() });
    fs::create_directories(tmp / "cd");
    // Without options fs::copy takes the files directly in the folder and nothing from subfolders.
    // It makes DISK1 itself, but cd must exist before.
    fs::copy(ExampleDisks() / "DISK1", tmp / "cd" / "DISK1");
    fs::copy(ExampleDisks() / "DISK2", tmp / "cd" / "DISK2");
    MakeIso(tmp / "SET.ISO", tmp / "cd", "VELDEMO");
    ExpectSameInstall("cd of folders", { (tmp / "SET.ISO").string() });
}

TEST_F(SetupFromImages, AnImageThatIsNoDiskIsRefusedBeforeAnythingIsDone)
{
    // Plain filler, and 10000 bytes is not even a whole number of 512-byte sectors.
    std::ofstream(tmp / "NOISE.IMG") << std::string(10000, 'n');
    SetupWorld world(tmp / "noise");
    std::string log;
    EXPECT_EQ(world.Run({ (tmp / "NOISE.IMG").string() }, &log), 1);
    EXPECT_NE(log.find("NOISE.IMG cannot be read"), std::string::npos) << log;
    EXPECT_EQ(world.Installed().size(), 1u); // WIN.INI as it was
}

} // namespace
