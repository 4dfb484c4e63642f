// The old text viewer where it cannot run: the desktop's viewer for text, else xmessage given
// the text with its DOS line ends read.

#include "platform/tasks/text_viewer.h"
#include "platform/tasks/win_exec.h"
#include "tests/support/temp_drives.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(TextViewer, DosTextReadsAsLfLines)
{
    // A CR LF pair is one line end and a lone CR is one too, so "\r\r\n" gives two. The 0x1A byte
    // ends the text and all after it is dropped. In that row the hex escape stops at the g of
    // "garbage"; a word starting with a to f would be read as more hex digits.
    const struct {
        std::string dos;
        std::string shown;
    } cases[] = {
        { "one\r\ntwo\r\n", "one\ntwo\n" },
        { "lone\rcr\r", "lone\ncr\n" },
        { "blank\r\n\r\nline", "blank\n\nline" },
        { "unix\nlines\n", "unix\nlines\n" },
        { "end\r\n\x1Agarbage\r\n", "end\n" },
        { "\r\r\n", "\n\n" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextWithLfLines(c.dos), c.shown) << c.dos;
}

TEST(TextViewer, OnlyNotepadIsTheOldViewer)
{
    // Folder and letter case do not count and .EXE may be left off, but the name must match whole:
    // MYNOTEPAD.EXE and NOTEPAD.COM are other programs.
    for (const char* yes : { "NOTEPAD", "notepad.exe", "C:\\WINDOWS\\NOTEPAD.EXE", "%W/Notepad" })
        EXPECT_TRUE(IsOldTextViewer(yes)) << yes;
    for (const char* no : { "WRITE.EXE", "NOTEPAD.COM", "MYNOTEPAD.EXE", "" })
        EXPECT_FALSE(IsOldTextViewer(no)) << no;
}

TEST(TextViewer, DesktopExecLinesGiveOneArgumentForTheFile)
{
    // The blanks in this path show that the file stays one argument and is not split like the Exec
    // line.
    const std::string file = "/tmp/a b/READ ME.TXT";
    // The file replaces %f, %F, %u or %U, and goes last if the line has none of them, as with
    // mousepad. A lone %i vanishes, while %c inside an argument leaves the rest, "--name=". An
    // unclosed quote or an empty line gives no arguments at all, not even the file.
    const struct {
        const char* exec;
        std::vector<std::string> argv;
    } cases[] = {
        { "gedit %U", { "gedit", file } },
        { "kate -b %u", { "kate", "-b", file } },
        { "mousepad", { "mousepad", file } },
        { "\"/opt/My Editor/ed\" --new %F", { "/opt/My Editor/ed", "--new", file } },
        { "ed --icon %i --name=%c %f", { "ed", "--icon", "--name=", file } },
        { "ed \"quote \\\" and \\\\ and \\$\" %f", { "ed", "quote \" and \\ and $", file } },
        { "ed 100%% %f", { "ed", "100%", file } },
        { "ed \"unclosed %f", {} },
        { "%f", { file } },
        { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecArguments(c.exec, file), c.argv) << c.exec;
}

// Gives each test a drive C with a README.TXT and a PATH of one folder, so only programs put there
// with Script can be found by name.
class NotepadTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C', DRIVE_FIXED);
        ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("C:\\"));
        drives.Write('C', "APP/README.TXT", "Read me\r\nsecond line\r\n");
        bin = drives.Base() / "bin";
        fs::create_directories(bin);
        // Copied into a string before the next line replaces PATH, since setenv may invalidate
        // what getenv returned.
        saved = std::getenv("PATH");
        setenv("PATH", bin.c_str(), 1);
        setenv("XDG_DATA_HOME", (drives.Base() / "data").c_str(), 1);
        // Names a folder that is not created, which keeps the machine's own desktop entries out of
        // the search.
        setenv("XDG_DATA_DIRS", (drives.Base() / "none").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", saved.c_str(), 1);
        unsetenv("XDG_DATA_DIRS");
    }
    fs::path Script(const std::string& name, const std::string& body)
    {
        const fs::path p = bin / name;
        // The temporary stream closes at the end of this statement, so the script is fully written
        // before anything runs it.
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
        return p;
    }
    fs::path Readme() const { return drives.Host('C') / "APP" / "README.TXT"; }

    TempDrives drives;
    fs::path bin;
    std::string saved;
};

TEST_F(NotepadTask, ShowsTheFileInTheDesktopsViewerForText)
{
    // Answers only this exact query; any other arguments print nothing and fail.
    Script("xdg-mime", "[ \"$*\" = 'query default text/plain' ] && echo viewer.desktop");
    const fs::path viewer = Script("viewer", "exit 0");
    fs::create_directories(drives.Base() / "data" / "applications");
    // The second Exec belongs to an action group and must not replace the first, so --read-only is
    // expected below and --new is not.
    std::ofstream(drives.Base() / "data" / "applications" / "viewer.desktop")
        << "[Desktop Entry]\nName=Viewer\nExec=viewer --read-only %f\n[Desktop Action New]\n"
           "Exec=viewer --new\n";
    // With xmessage there as well, the plan shows that the desktop's viewer comes first.
    Script("xmessage", "exit 0");
    for (const char* line :
        { R"(NOTEPAD.EXE C:\APP\README.TXT)", R"(%W\notepad C:\APP\README.TXT)" }) {
        std::string command = line;
        if (command.starts_with("%W"))
            command.replace(0, 2, "C:\\WINDOWS");
        const ExecPlan plan = PlanExec(command);
        EXPECT_EQ(plan.error, 0u) << line;
        EXPECT_EQ(plan.argv,
            (std::vector<std::string> { viewer.string(), "--read-only", Readme().string() }))
            << line;
        // The viewer opens the file by its path, so the plan has no input to feed it.
        EXPECT_FALSE(plan.input) << line;
    }
}

TEST_F(NotepadTask, WithoutOneXmessageReadsTheTextWithItsLineEndsRead)
{
    // The script leaves two records: its arguments, one to a line, and the lines it read from
    // standard input.
    const fs::path out = drives.Base() / "shown.txt";
    const fs::path args = drives.Base() / "args.txt";
    // Shell built-ins only: nothing else is on the path.
    Script("xmessage",
        "printf '%s\\n' \"$@\" > '" + args.string()
            + "'\nwhile IFS= read -r l; do printf '%s\\n' \"$l\"; done > '" + out.string() + "'");
    // A desktop entry that is not there, or names no program here, is no viewer.
    Script("xdg-mime", "echo gone.desktop");
    const unsigned h = WinExec(R"(NOTEPAD.EXE C:\APP\README.TXT)", SW_SHOWNORMAL);
    ASSERT_GE(h, 32u);
    // The script writes its records while it runs, so reading them before the task ends could find
    // them missing or cut short.
    WaitForTaskEnd(static_cast<std::uint16_t>(h));
    // The title is the file's name without its folder, and the last "-" has xmessage read the text
    // from standard input.
    EXPECT_EQ(drives.Read(args), "-center\n-default\nokay\n-title\nREADME.TXT\n-file\n-\n");
    EXPECT_EQ(drives.Read(out), "Read me\nsecond line\n");

    // No viewer at all: the task cannot start, as a missing program.
    fs::remove(bin / "xmessage");
    EXPECT_EQ(WinExec(R"(NOTEPAD.EXE C:\APP\README.TXT)", SW_SHOWNORMAL), kExecFileNotFound);
    // A NOTEPAD that runs here is run itself.
    const fs::path own = drives.Base() / "own.txt";
    drives.Write(
        'C', "WINDOWS/NOTEPAD.EXE", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + own.string() + "'\n");
    // The script needs the execute bit to count as a NOTEPAD that runs here.
    fs::permissions(
        drives.Host('C') / "WINDOWS" / "NOTEPAD.EXE", fs::perms::owner_all, fs::perm_options::add);
    const unsigned n = WinExec(R"(NOTEPAD.EXE C:\APP\README.TXT)", SW_SHOWNORMAL);
    ASSERT_GE(n, 32u);
    WaitForTaskEnd(static_cast<std::uint16_t>(n));
    // The DOS path arrives as one argument, turned into the host's path.
    EXPECT_EQ(drives.Read(own), Readme().string() + "\n");
}

} // namespace
