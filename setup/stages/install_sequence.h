#pragma once
// The driver of the setup run: the start message's handler and the install stages in their
// fixed order.

#include "setup/stages/stage.h"

struct SetupRun;
class SetupView;

// The whole run: setup list, destination, install, and the end of the view.
void StartSetup(SetupRun& run, SetupView& view);
// Confirmation, progress window, the install sequence and the closing box.
void RunInstall(SetupRun& run, SetupView& view);
