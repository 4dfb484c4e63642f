#pragma once
// The driver of the setup run: the start message's handler and the install stages in their
// fixed order.

struct SetupRun;

// The whole run: setup list, destination, install, and the closing of the backdrop.
void StartSetup(SetupRun& run);
// Confirmation, progress dialog, both copy passes, the later stages and the closing box.
void RunInstall(SetupRun& run);
