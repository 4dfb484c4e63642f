#pragma once
// Undoing an install that did not finish: at the end of a failed or cancelled run, and at the
// start of a run that finds the journal of one that was killed.

#include <string>

struct SetupRun;

// What a run does with its changes when it fails after the copy began.
enum class UndoPolicy {
    Ask, // a person answers one box (Yes: undo, No: keep)
    Undo, // unattended: undo
    Keep, // unattended with --keep-partial: keep
};
void SetUndoPolicy(UndoPolicy policy);

// Before the install: offers to undo the killed runs of the same application.
void RecoverInterruptedRuns(const SetupRun& run);
// After the closing box: keeps the journal of a run that succeeded, and offers the undo of one
// that ended with an error or was cancelled after the copy began.
void FinishRunJournal(const SetupRun& run);
