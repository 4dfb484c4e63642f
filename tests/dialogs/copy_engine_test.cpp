#include "dialogs/copy_engine.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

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
    TCopyEngine engine;
    engine.SourceDir = "C:\\PICS";
    engine.TargetDir = "D:\\OUT";
    engine.FileList = { "A.WMF", "a.wmf" };
    TNullCopyProgress progress;
    EXPECT_EQ(engine.Run(progress), TCopyResult::Completed);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(drives.Host('D') / "OUT"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "A.WMF" });
    EXPECT_EQ(drives.Read(drives.Host('D') / "OUT" / "A.WMF"), "aaaa");
}

} // namespace
