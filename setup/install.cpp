#include "setup/install.h"

void StartSetup(TfrmMain& /*form*/) { }
