#pragma once

class TfrmMain;

// The whole install run, started by the backdrop window's start message.
void StartSetup(TfrmMain& form);
