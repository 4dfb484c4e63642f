#pragma once
// Whole runs that reach the later stages: a one-disk set with one small file, the boxes of a
// run that gets to its end, and a channel double that records the Program Manager commands
// before our stand-in carries them out.

#include "platform/progman/dde_client.h"
#include "platform/progman/program_manager.h"
#include "setup/stages/install_sequence.h"
#include "tests/setup/install_fixture.h"

#include <string>
#include <vector>

namespace install_test {

class ProgManRecorder : public DdeServer {
public:
    ProgManRecorder() { previous_ = RegisterDdeServer("PROGMAN", this); }
    ~ProgManRecorder() override { RegisterDdeServer("PROGMAN", previous_); }
    bool Execute(const std::string& topic, const std::string& command) override
    {
        commands.push_back(command);
        return refuse ? false : ProgramManager::Instance().Execute(topic, command);
    }
    std::vector<std::string> commands;
    bool refuse = false;

private:
    DdeServer* previous_ = nullptr;
};

class StageRun : public InstallRun {
protected:
    // A disk with SETUP.LST ([Options] plus `body`), the installed file APP.EXE and `extra`.
    void MakeSet(const std::string& options, const std::string& body,
        std::map<std::string, std::string> extra = {})
    {
        extra["SETUP.LST"] = "[Options]\r\nDefaultDir=C:\\MYAPP\r\n" + options
            + "\r\n[FileList]\r\nAPP.EXE=\r\n" + body;
        extra["APP.EXE"] = std::string("MZ\x90\0 a Windows program", 22);
        MakeDisks({ extra });
    }

    // Destination, the ready box, then `boxes` more boxes answered in turn, checking texts.
    void ExpectRun(const std::string& destination, const std::vector<std::string>& texts)
    {
        ExpectDestination(destination);
        ui.ExpectBox(mrOk);
        for (const std::string& text : texts) {
            ui.ExpectBox(mrOk, [text](const MessageBoxRequest& box) { EXPECT_EQ(box.text, text); });
        }
    }

    std::string Msg7() const { return run.MsgTable[Msg::InstallSucceeded]; }
    std::string Msg6() const { return run.MsgTable[Msg::TaskFailed]; }
    std::string Msg5() const { return run.MsgTable[Msg::InstallFailed]; }
};

} // namespace install_test
