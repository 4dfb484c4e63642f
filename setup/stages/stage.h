#pragma once
// One install stage: a name and what it does with the run, talking to the person through
// the view. The install sequence is an ordered table of them (install_sequence.cpp).

struct SetupRun;
class SetupView;

// What a stage's failure means for the run.
enum class StageFailure {
    GoOn, // the stage has said what went wrong; the later stages still run
    InstallFailed, // the run ends with the "installation failed" box
    TaskFailed, // the run ends with the "task failed" box
};

struct InstallStage {
    const char* name;
    // False when the stage failed; it has shown its own boxes by then.
    bool (*run)(SetupRun& run, SetupView& view);
    StageFailure onFailure;
    // Other programs run meanwhile (the tasks), so folders may change behind this process's
    // back: the folders resolved so far are forgotten before it.
    bool othersChangeFolders = false;
};
