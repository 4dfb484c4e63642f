/*
 * Answers the window calls with fixed results: no window found, nothing shown.
 */
#include "platform/progman/progman_window.h"

HWND FindWindow(const char* className, const char* windowName)
{
    (void)className;
    (void)windowName;
    return 0;
}

bool ShowWindow(HWND window, int showCommand)
{
    (void)window;
    (void)showCommand;
    return false;
}
