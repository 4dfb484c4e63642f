#pragma once
// Splitting a command line into the program and its arguments by the old platform's rules, and
// the host forms of the DOS paths in it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Words of a command line. Blanks and tabs separate words; double quotes group blanks into a
// word and are removed. In the first word (the program) backslashes are always literal, so
// "C:\MY DIR\" stays a folder. In the arguments, as the C runtime of the old platform read its
// command tail: 2n backslashes before a quote give n backslashes and the quote opens or
// closes, 2n+1 give n backslashes and a literal quote, "" inside quotes is a literal quote,
// and backslashes before anything else are literal.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Is `text` a full DOS path ("C:\..." or "C:/...")? The drive need not be mapped.
bool IsFullDosPath(std::string_view text);

// An argument as a started program receives it: a full DOS path on a mapped drive becomes its
// host path (in Wine's form when `wineForm`); anything else stays as written.
std::string HostFormOfArgument(const std::string& word, bool wineForm);

// Wine's name for a host path: Z: is the host root ("/opt/a b/X.EXE" gives "Z:\opt\a b\X.EXE").
std::string ToWinePath(const std::filesystem::path& host);
