#pragma once
// The destination stage: the person chooses the destination directory, which is made with
// the [Subdirs] folders below it before anything is copied.

#include "setup/view/setup_view.h"

#include <string>

struct SetupRun;

// Makes `dir` (the destination) or, when it exists, asks whether to use it. Again after the
// box that says why not.
DestinationCheck CheckDestination(SetupRun& run, SetupView& view, const std::string& dir);
// Makes each [Subdirs] folder below `dir`, one level each, in list order; false after the
// box that ends the run.
bool CreateSubdirs(SetupRun& run, SetupView& view, const std::string& dir);

// One choice, as the destination request hands it over: `dir` becomes the run's destination,
// is checked, and gets its subdirectories.
DestinationCheck TryDestination(SetupRun& run, SetupView& view, const std::string& dir);

// The stage: true once a destination is chosen and made (run.Destination holds it). Else
// the outcome is set: the person's Cancel, or a destination that could not be made.
bool ChooseDestination(SetupRun& run, SetupView& view);
