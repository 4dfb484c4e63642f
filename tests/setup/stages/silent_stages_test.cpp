// The example set unattended: every later stage runs and the log says what each did.

#include "platform/idapi/idapi.h"
#include "platform/profile/profile.h"
#include "platform/tasks/win_exec.h"
#include "setup/run/stage_log.h"
#include "setup/view/silent_view.h"
#include "tests/setup/stage_fixture.h"

#include <cstdlib>

namespace install_test {
namespace {

TEST_F(InstallRun, SilentRunLogsEveryStageOfTheExampleSet)
{
    UseExampleDisks();
    // The set's task opens the read-me with NOTEPAD.EXE, which is not here: with no desktop
    // viewer for text, xmessage shows it, reading the text with its CR LF read. A stand-in
    // records what it was given.
    const fs::path bin = drives.Base() / "bin";
    const fs::path args = drives.Base() / "xmessage-args.txt";
    const fs::path shown = drives.Base() / "xmessage-text.txt";
    fs::create_directories(bin);
    std::ofstream(bin / "xmessage") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << args.string()
                                    << "'\ncat > '" << shown.string() << "'\n";
    std::ofstream(bin / "xdg-mime") << "#!/bin/sh\nexit 1\n";
    for (const char* program : { "xmessage", "xdg-mime" })
        fs::permissions(bin / program, fs::perms::owner_all, fs::perm_options::add);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);

    std::ostringstream log;
    SilentView silent(log, std::string("C:\\VELDEMO"));
    UiService* previous = SetUiService(&silent);
    SetStageLog(&log);
    StartSetup(run, silent);
    SetStageLog(nullptr);
    SetUiService(previous);
    // Unattended, the viewer is not waited for: let the stand-in finish before reading it.
    TASKENTRY task;
    task.dwSize = kTaskEntrySize;
    if (TaskFirst(&task))
        WaitForTaskEnd(task.hInst);
    setenv("PATH", path.c_str(), 1);

    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success) << log.str();
    const std::string readme = (drives.Host('C') / "VELDEMO" / "README.TXT").string();
    for (const std::string line : {
             "[Program Manager] group Velmora Demo: created",
             "[Program Manager] item Velmora Demo Read Me (C:\\VELDEMO\\README.TXT): added",
             "[Program Manager] item Velmora Demo Help (C:\\VELDEMO\\VELDEMO.HLP): added",
             "[INI files] C:\\WINDOWS\\WIN.INI [IDAPI] DLLPATH=C:\\WINDOWS\\SYSTEM: written",
             "[INI files] C:\\WINDOWS\\WIN.INI [Velmora Demo] InstallDir=C:\\VELDEMO: written",
             "[aliases] VELDEMO (STANDARD, PATH:C:\\VELDEMO\\SAMPLES): set in "
             "C:\\WINDOWS\\SYSTEM\\IDAPI.INI",
             "[tasks] NOTEPAD.EXE C:\\VELDEMO\\README.TXT: started",
             "[tasks] NOTEPAD.EXE C:\\VELDEMO\\README.TXT: a text viewer, not waited for in an "
             "unattended run",
         })
        EXPECT_NE(log.str().find(line + "\n"), std::string::npos) << line << "\n" << log.str();
    EXPECT_EQ(ReadHost(args), "-center\n-default\nokay\n-title\nREADME.TXT\n-file\n-\n");
    const std::string dosText = ReadHost(readme);
    ASSERT_NE(dosText.find("\r\n"), std::string::npos) << "the read-me is DOS text";
    std::string expected = dosText;
    std::erase(expected, '\r');
    EXPECT_EQ(ReadHost(shown), expected);
    EXPECT_EQ(
        GetPrivateProfileString("Velmora Demo", "InstallDir", "", 256, "WIN.INI"), "C:\\VELDEMO");
    EXPECT_EQ(ReadHost(drives.Host('C') / "WINDOWS" / "SYSTEM" / kEngineConfigName),
        "[VELDEMO]\r\nDRIVER=STANDARD\r\nPATH=C:\\VELDEMO\\SAMPLES\r\n");
    EXPECT_EQ(ProgramManager::ItemsOf("Velmora Demo").size(), 2u);
}

} // namespace
} // namespace install_test
