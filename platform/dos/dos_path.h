#pragma once
// DOS names as text: drive letters, components, full paths, masks and packed dates. Nothing
// here touches the host, so every rule can be checked on its own.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// 'a'..'z' to 'A'..'Z'; every other byte unchanged.
char DosUpperLetter(char c);
bool IsDriveLetter(char c);

// "A\B\\C" -> {"A","B","C"}: the components below a drive's root, empty ones dropped.
std::vector<std::string> SplitDosComponents(std::string_view rest);
// 'C', {"A","B"} -> "C:\A\B"; no components give the root "C:\".
std::string JoinDosPath(char letter, const std::vector<std::string>& parts);

// The full DOS path of `name` ("C:\DIR\NAME"): forward slashes become backslashes, a name
// without a drive is on `currentDrive`, a name not starting at the root starts in
// `currentDirOf(letter)`, "." and ".." are resolved (".." stops at the root). Empty for a
// malformed name (control characters, a bad drive, a second colon, a network name).
std::string DosFullPath(std::string_view name, char currentDrive,
    const std::function<std::vector<std::string>(char)>& currentDirOf);

// The parts of a DOS name, split at its last "\", "/" or ":" (so "A:X" splits after the
// drive), and its extension at the last dot of the last part. Every program splits names here.
// Where the last part starts: 0 for a bare name.
std::size_t DosNameStart(std::string_view name);
// "C:\A\B.TXT" -> "B.TXT".
std::string_view DosFileNamePart(std::string_view name);
// "C:\A\B.TXT" -> "C:\A\", "A:X" -> "A:", "X" -> "".
std::string_view DosFolderPart(std::string_view name);
// "C:\A\B.TXT" -> ".TXT"; empty when the last part has no dot.
std::string_view DosExtension(std::string_view name);
// The folder a full path is in: "C:\A\B" -> "C:\A", "C:\B" -> "C:\" (a root keeps its
// backslash); empty for a name without a folder.
std::string DosParentFolder(std::string_view fullPath);
// The old platform's names: the file name part, and the folder part with its separator.
std::string ExtractFileName(const std::string& name);
std::string ExtractFilePath(const std::string& name);

// Does `name` match the DOS mask ("*.*", "*.WMF", "A?.TXT"), case-blind as DOS names are?
bool MatchesDosMask(const std::string& name, const std::string& mask);

// DOS packed date and time (local time, 2-second steps) to and from seconds since the epoch.
std::uint32_t ToDosDateTime(std::int64_t unixSeconds);
std::int64_t FromDosDateTime(std::uint32_t dosDateTime);
