#pragma once
// The view a person sees: the backdrop, the destination dialog and the progress dialog.
// Boxes go through the platform's UI service, so a test's scripted service answers them.

#include "setup/view/setup_view.h"

class TfrmMain;
class TfrmDirSelect;
class TfrmProgress;

class QtView : public SetupView {
public:
    // Windows are not owned; a missing one (tests) leaves out what it would show.
    QtView(TfrmMain* backdrop, TfrmDirSelect* dirSelect, TfrmProgress* progress);

    DestinationAnswer AskDestination(const SetupRun& run, const std::string& suggested,
        const std::function<DestinationCheck(const std::string&)>& check) override;
    void BeginProgress(const SetupRun& run, int maxPosition) override;
    void ShowProgress(const SetupRun& run, const std::string& text, std::int32_t position) override;
    void ShowDisk(const SetupRun& run) override;
    int ShowBox(const MessageBoxRequest& box) override;
    void Refresh() override;
    void EndProgress() override;
    void Finish() override;
    bool WaitForTask(const SetupRun& run, std::uint16_t instance) override;

private:
    TfrmMain* backdrop_;
    TfrmDirSelect* dirSelect_;
    TfrmProgress* progress_;
};
