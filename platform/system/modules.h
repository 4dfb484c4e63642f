#pragma once
// Modules of the old platform, as far as programs read strings from them: the USER library's
// string table holds the name and company the system is registered to. Ours come from
// [Registration] User= and Company= of the drive map; the user defaults to the account's full
// name (its login name when the account has none), the company to nothing.

#include <cstddef>
#include <cstdint>
#include <string>

using HINSTANCE = std::uint16_t;

// Handles below this are the old error codes of LoadLibrary.
inline constexpr HINSTANCE HINSTANCE_ERROR = 32;
inline constexpr int ERROR_MODULE_NOT_FOUND = 2;

// String ids of the USER library's registration strings.
inline constexpr unsigned IDS_REGISTERED_USER = 514;
inline constexpr unsigned IDS_REGISTERED_COMPANY = 515;

// "USER" or "USER.EXE" (any case) gives a handle of 32 or more; anything else
// ERROR_MODULE_NOT_FOUND. Each load is matched by one FreeLibrary.
HINSTANCE LoadLibrary(const std::string& moduleName);
void FreeLibrary(HINSTANCE module);
// String `id` of a loaded module into `buffer`, cut to `bufferSize` - 1 characters as the old
// call cut it to its buffer (the size counts the terminator). Returns the characters copied:
// 0 for a missing string, a module not loaded or a buffer without room.
int LoadString(HINSTANCE module, unsigned id, std::string& buffer, std::size_t bufferSize);
