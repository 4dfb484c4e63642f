#pragma once
// The external task stage: the [Tasks] programs run one after another, each to its end.
// (Part of the old Main unit.)

#include <cstdint>

class SetupView;
struct SetupRun;

// False when the disk check before a task was cancelled or ignored (no further task runs),
// or when a task could not be started (after its entry 11 box; the other tasks still run).
bool RunTasks(SetupRun& run, SetupView& view);
// True while the task walk holds a task of that instance handle.
bool TaskRunning(std::uint16_t Instance);
