#pragma once
// The window calls the Program Manager stage makes. This desktop has no Program Manager
// window: FindWindow finds none, and ShowWindow of no window does nothing.

#include <cstdint>

using HWND = std::uintptr_t;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

HWND FindWindow(const char* className, const char* windowName);
bool ShowWindow(HWND window, int showCommand);
