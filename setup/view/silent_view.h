#pragma once
// The unattended view: every box gets its positive answer, a disk prompt gets the next disk,
// the destination request gets the given directory (else the default). It is the platform's
// UI service as well, so the boxes of the journal and the platform are answered the same way.

#include "platform/ui/ui_service.h"
#include "setup/view/setup_view.h"

#include <QtGlobal>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

// Drops what Qt itself would print (plugin notes, warnings of the offscreen platform), so an
// unattended run writes only its own lines; the program's own trace categories ("velmora.*")
// still pass. Returns the handler it replaces.
QtMessageHandler SilenceQtMessages();

class SilentView : public SetupView, public UiService {
public:
    // `destination`: the directory chosen (else the suggested one).
    SilentView(std::ostream& log, std::optional<std::string> destination);

    // What ends the run (main closes the backdrop, which ends the program).
    std::function<void()> OnFinish;

    DestinationAnswer AskDestination(const SetupRun& run, const std::string& suggested,
        const std::function<DestinationCheck(const std::string&)>& check) override;
    void BeginProgress(const SetupRun&, int) override { }
    void ShowProgress(const SetupRun&, const std::string&, std::int32_t) override { }
    void ShowDisk(const SetupRun&) override { }
    int ShowBox(const MessageBoxRequest& box) override { return MessageBox(box); }
    void Refresh() override { }
    void EndProgress() override { }
    void Finish() override;
    bool WaitForTask(const SetupRun& run, std::uint16_t instance) override;
    bool Attended() const override { return false; }

    int MessageBox(const MessageBoxRequest& request) override;
    int ShowModal(QDialog& form) override;
    std::optional<std::string> SelectDirectory(const std::string& startDir) override;
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    void ProcessMessages() override;

    // The same box answered the same way this many times in a row, with nothing changed in
    // between, is answered as its Cancel would be: no unattended run asks for ever.
    static constexpr int kMaxRepeats = 20;

private:
    void Log(const std::string& line);
    std::ostream& log_;
    std::optional<std::string> destination_;
    // The last box and its answer, and how many times in a row it came.
    std::string lastBox_;
    int repeats_ = 0;
};
