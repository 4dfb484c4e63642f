#include "dialogs/copy_engine.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What D:\OUT holds, sorted.
std::vector<std::string> OutNames(TempDrives& drives)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(drives.Host('D') / "OUT"))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A run of the engine from C:\PICS to D:\OUT with no progress shown.
TCopyResult RunEngine(const std::vector<std::string>& files)
{
    TCopyEngine engine;
    engine.SourceDir = "C:\\PICS";
    engine.TargetDir = "D:\\OUT";
    engine.FileList = files;
    TNullCopyProgress progress;
    return engine.Run(progress);
}

// The run looks each target up once before it starts; a name it writes twice must be seen
// as the file it has just made, not as the empty place the first look found.
TEST(CopyEngine, NameListedTwiceIsReplacedByItsSecondCopy)
{
    TempDrives drives;
    ScriptedUi ui;
    drives.Map('C');
    drives.Map('D');
    drives.Write('C', "PICS/A.WMF", "aaaa");
    fs::create_directories(drives.Host('D') / "OUT");
    EXPECT_EQ(RunEngine({ "A.WMF", "a.wmf" }), TCopyResult::Completed);
    EXPECT_EQ(OutNames(drives), std::vector<std::string> { "A.WMF" });
    EXPECT_EQ(drives.Read(drives.Host('D') / "OUT" / "A.WMF"), "aaaa");
}

// Sets or clears the immutable flag; false where the file system or our rights do not allow it.
bool SetImmutable(const fs::path& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// A target whose own permission bits allow writing can still refuse its replacement; it is
// reported as one that cannot be created, the old file stays and the run goes on.
TEST(CopyEngine, TargetThatRefusesItsReplacementIsReported)
{
    TempDrives drives;
    ScriptedUi ui;
    drives.Map('C');
    drives.Map('D');
    drives.Write('C', "PICS/A.WMF", "new a");
    drives.Write('C', "PICS/B.WMF", "new b");
    drives.Write('D', "OUT/A.WMF", "old a");
    const fs::path locked = drives.Host('D') / "OUT" / "A.WMF";
    if (!SetImmutable(locked, true))
        GTEST_SKIP() << "no immutable files here";
    // Cleared whatever the run does, so the temporary drives can be removed.
    struct Unlock {
        fs::path path;
        ~Unlock() { SetImmutable(path, false); }
    } unlock { locked };
    ui.ExpectBox(mrOk, [](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Could not create: D:\\OUT\\A.WMF");
        EXPECT_EQ(box.kind, TMsgDlgType::mtWarning);
    });
    EXPECT_EQ(RunEngine({ "A.WMF", "B.WMF" }), TCopyResult::Completed);
    EXPECT_EQ(drives.Read(locked), "old a");
    EXPECT_EQ(drives.Read(drives.Host('D') / "OUT" / "B.WMF"), "new b");
    EXPECT_EQ(OutNames(drives), (std::vector<std::string> { "A.WMF", "B.WMF" }));
}

} // namespace
