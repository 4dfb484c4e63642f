#include "platform/progman/dde_client.h"
#include "platform/progman/program_manager.h"
#include "platform/tasks/command_line.h"
#include "tests/support/temp_drives.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// desktop-file-validate's verdict: empty when the file passes (hints allowed).
std::string Validate(const fs::path& file)
{
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        return {};
    const std::string cmd = "desktop-file-validate '" + file.string() + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pipe ? ::pclose(pipe) : -1;
    if (status == 0 && output.find("error:") == std::string::npos)
        return {};
    return output.empty() ? "exit status " + std::to_string(status) : output;
}

bool WellFormedXml(const std::string& text)
{
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

class Recorder : public DdeServer {
public:
    bool Execute(const std::string& topic, const std::string& command) override
    {
        seen.push_back(topic + "|" + command);
        return answer;
    }
    std::vector<std::string> seen;
    bool answer = true;
};

class ProgramManagerTest : public ::testing::Test {
protected:
    void SetUp() override { drives.Map('C', DRIVE_FIXED); }

    bool Send(const std::string& text)
    {
        TDdeClientConv conv;
        return conv.OpenLink() && conv.ExecuteMacro(text, false);
    }

    TempDrives drives;
};

TEST_F(ProgramManagerTest, GroupWithAWindowsItemIsAValidMenuEntry)
{
    drives.Write('C', "MY APP/APP.EXE", std::string("MZ\0\0", 4));
    ASSERT_TRUE(Send("[CreateGroup(My Application)]\r\n"));
    EXPECT_TRUE(Send("[ReplaceItem(My App)]\r\n"));
    ASSERT_TRUE(Send(R"([AddItem(C:\MY APP\APP.EXE,My App)])"
                     "\r\n"));
    EXPECT_FALSE(Send("[ShowGroup(nonexist,8)]"));
    EXPECT_TRUE(Send("[ShowGroup(My Application,8)]"));

    const fs::path directory = ProgramManager::DirectoryEntryOf("My Application");
    const fs::path menu = ProgramManager::MenuFileOf("My Application");
    const auto items = ProgramManager::ItemsOf("My Application");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(fs::path(items[0]).string().starts_with(std::getenv("XDG_DATA_HOME")));
    EXPECT_EQ(Validate(directory), "");
    EXPECT_EQ(Validate(items[0]), "");
    EXPECT_TRUE(WellFormedXml(drives.Read(menu)));
    EXPECT_NE(drives.Read(directory).find("Name=My Application\n"), std::string::npos);

    const std::string entry = drives.Read(items[0]);
    const std::string zpath = ToWinePath(drives.Host('C') / "MY APP" / "APP.EXE");
    std::string escaped; // quoted in Exec, then escaped again as a string value
    for (char c : zpath)
        escaped += c == '\\' ? std::string("\\\\\\\\") : std::string(1, c);
    EXPECT_NE(entry.find("Exec=wine \"" + escaped + "\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("TryExec=wine\n"), std::string::npos);
    EXPECT_NE(entry.find("Name=My App\n"), std::string::npos);
    // The menu puts the items in by the group's category.
    const std::string category = entry.substr(entry.find("Categories=") + 11);
    EXPECT_NE(drives.Read(menu).find(category.substr(0, category.find(';'))), std::string::npos);
}

TEST_F(ProgramManagerTest, ReplaceItemBeforeAddItemKeepsOneItem)
{
    drives.Write('C', "APP/APP.EXE", "MZ");
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(Send("[CreateGroup(G)]"));
        Send("[ReplaceItem(My App)]");
        ASSERT_TRUE(Send(R"([AddItem(C:\APP\APP.EXE,My App)])"));
    }
    EXPECT_EQ(ProgramManager::ItemsOf("G").size(), 1u);
    // Without ReplaceItem a second item of the caption is added, as Program Manager did.
    ASSERT_TRUE(Send(R"([AddItem(C:\APP\APP.EXE,My App)])"));
    EXPECT_EQ(ProgramManager::ItemsOf("G").size(), 2u);
}

TEST_F(ProgramManagerTest, NativeProgramRunsDirectlyAndDocumentsOpen)
{
    const fs::path tool = drives.Write('C', "APP/TOOL", "#!/bin/sh\nexit 0\n");
    fs::permissions(tool, fs::perms::owner_all, fs::perm_options::add);
    drives.Write('C', "APP/README.TXT", "read me");
    ASSERT_TRUE(Send("[CreateGroup(G)]"));
    ASSERT_TRUE(Send(R"([AddItem(C:\APP\TOOL C:\APP\README.TXT 50%,Tool)])"));
    ASSERT_TRUE(Send(R"([AddItem(C:\APP\README.TXT,Read Me)])"));
    std::string all;
    for (const fs::path& item : ProgramManager::ItemsOf("G")) {
        EXPECT_EQ(Validate(item), "") << item;
        all += drives.Read(item);
    }
    const std::string readme = (drives.Host('C') / "APP" / "README.TXT").string();
    EXPECT_NE(all.find("Exec=" + tool.string() + " " + readme + " 50%%\n"), std::string::npos)
        << all;
    EXPECT_NE(all.find("Exec=xdg-open " + readme + "\n"), std::string::npos) << all;
}

TEST_F(ProgramManagerTest, NamesStayInsideTheMenuFolders)
{
    drives.Write('C', "APP/APP.EXE", "MZ");
    ASSERT_TRUE(Send("[CreateGroup(../../../evil\n[x])]"));
    ASSERT_TRUE(Send(R"([AddItem(C:\APP\APP.EXE,../../bad/name)])"));
    const fs::path data = std::getenv("XDG_DATA_HOME");
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    const std::vector<fs::path> folders = { data / "applications", data / "desktop-directories",
        config / "menus" / "applications-merged" };
    for (const auto& e : fs::recursive_directory_iterator(drives.Base())) {
        if (e.is_regular_file() && e.path().filename().string().starts_with("velmora-")) {
            EXPECT_NE(
                std::find(folders.begin(), folders.end(), e.path().parent_path()), folders.end())
                << e.path();
        }
    }
    ASSERT_EQ(ProgramManager::ItemsOf("../../../evil\n[x]").size(), 1u);
    EXPECT_EQ(
        ProgramManager::ItemsOf("../../../evil\n[x]")[0].parent_path(), data / "applications");
    EXPECT_EQ(Validate(ProgramManager::DirectoryEntryOf("../../../evil\n[x]")), "");
}

TEST_F(ProgramManagerTest, CreateGroupFailsWhenItsFilesCannotBeWritten)
{
    // A data folder below a plain file cannot be made, by root either.
    const fs::path blocker = drives.Base() / "not-a-folder";
    std::ofstream(blocker) << "x";
    const std::string saved = std::getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", (blocker / "data").c_str(), 1);
    const bool created = Send("[CreateGroup(Unwritable)]");
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
    EXPECT_FALSE(created);
    EXPECT_FALSE(fs::exists(ProgramManager::MenuFileOf("Unwritable")));
}

TEST(DdeChannel, DeliversCommandsInOrderOnlyWhileOpen)
{
    Recorder recorder;
    DdeServer* previous = RegisterDdeServer("progman", &recorder);
    TDdeClientConv conv;
    EXPECT_FALSE(conv.ExecuteMacro("[A()]", false)) << "no conversation yet";
    ASSERT_TRUE(conv.OpenLink());
    EXPECT_TRUE(conv.ExecuteMacro("[A(1)]\r\n", false));
    EXPECT_TRUE(conv.ExecuteMacro(std::string("[B(2)]\0tail", 11), false));
    recorder.answer = false;
    EXPECT_FALSE(conv.ExecuteMacro("[C(3)]", false));
    conv.CloseLink();
    EXPECT_FALSE(conv.ExecuteMacro("[D(4)]", false));
    EXPECT_EQ(recorder.seen,
        (std::vector<std::string> { "PROGMAN|[A(1)]\r\n", "PROGMAN|[B(2)]", "PROGMAN|[C(3)]" }));
    RegisterDdeServer("PROGMAN", previous);

    TDdeClientConv other("NOSUCHSERVICE", "X");
    EXPECT_FALSE(other.OpenLink());
}

} // namespace
