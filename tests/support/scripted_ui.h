#pragma once
// A UI service for tests: records every box, answers boxes and dialogs from a script in the
// order they are expected, and fails the test on anything shown that nobody expected.

#include "platform/ui/ui_service.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ScriptedUi : public UiService {
public:
    ScriptedUi(); // installs itself
    ~ScriptedUi() override; // puts the previous service back; fails on unused expectations
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // The next box is answered with `answer` (mrYes ...), after `beforeAnswer` has seen it.
    void ExpectBox(int answer, std::function<void(const MessageBoxRequest&)> beforeAnswer = {});
    void ExpectDirectory(std::optional<std::string> answer);
    void ExpectFile(std::optional<std::string> answer,
        std::function<void(const FileDialogRequest&)> check = {});
    // The next modal form is handed to `drive`, which fills it in and returns the modal result.
    void ExpectModal(std::function<int(QDialog&)> drive);

    const std::vector<MessageBoxRequest>& Boxes() const { return boxes_; }
    std::vector<std::string> Texts() const;

    int MessageBox(const MessageBoxRequest& request) override;
    int ShowModal(QDialog& form) override;
    std::optional<std::string> SelectDirectory(const std::string& startDir) override;
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    void ProcessMessages() override;

private:
    enum class Kind { Box, Directory, File, Modal };
    struct Step {
        Kind kind;
        int answer = mrCancel;
        std::optional<std::string> choice;
        std::function<void(const MessageBoxRequest&)> onBox;
        std::function<void(const FileDialogRequest&)> onFile;
        std::function<int(QDialog&)> drive;
    };
    // The front step when it is of `kind`; otherwise a failure naming `what` and nothing.
    std::optional<Step> Next(Kind kind, const std::string& what);

    std::deque<Step> script_;
    std::vector<MessageBoxRequest> boxes_;
    UiService* previous_;
};
