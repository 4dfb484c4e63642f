#pragma once
// What the stages ask of the person running setup and what they show them. The Qt view
// answers with the program's windows, the silent view answers for an unattended run; the
// stages know neither.

#include "platform/ui/ui_service.h"

#include <cstdint>
#include <functional>
#include <string>

struct SetupRun;

// What the engine said about one destination the person chose.
enum class DestinationCheck {
    Accepted, // made (or taken): the run goes on with it
    Again, // refused after a box: the person may choose another
    Failed, // the destination tree could not be made: the run ends
};

// How the destination request ended.
enum class DestinationAnswer {
    Chosen, // a choice was Accepted
    Cancelled, // the person left
    Failed, // a check Failed, or the view cannot offer another choice
};

class SetupView {
public:
    virtual ~SetupView() = default;

    // Offers `suggested` and hands each choice to `check` until one is accepted.
    virtual DestinationAnswer AskDestination(const SetupRun& run, const std::string& suggested,
        const std::function<DestinationCheck(const std::string&)>& check)
        = 0;
    // The progress window, its gauge running from 0 to `maxPosition`.
    virtual void BeginProgress(const SetupRun& run, int maxPosition) = 0;
    // The action text and the gauge, with the disk in use in the caption; shown at once.
    virtual void ShowProgress(const SetupRun& run, const std::string& text, std::int32_t position)
        = 0;
    // The caption alone, after a disk change.
    virtual void ShowDisk(const SetupRun& run) = 0;
    // A box; the answer is one of the mr* results. A prompt for another disk names its drive
    // in `box.diskDrive`.
    virtual int ShowBox(const MessageBoxRequest& box) = 0;
    // Lets the windows paint what changed (after each installed file).
    virtual void Refresh() = 0;
    // The install is over: the progress window goes.
    virtual void EndProgress() = 0;
    // The run is over: the backdrop closes, and the program ends with it.
    virtual void Finish() = 0;
    // Waits until the task of `instance` has ended, the windows alive meanwhile; false when
    // the person abandoned the install instead (the task runs on).
    virtual bool WaitForTask(const SetupRun& run, std::uint16_t instance) = 0;
    // Whether a person answers (false: the view answers every request itself).
    virtual bool Attended() const { return true; }
};

// A box of the stages, captioned with the application's title.
int ShowBox(
    SetupView& view, const std::string& text, TMsgDlgType kind, const TMsgDlgButtons& buttons);
