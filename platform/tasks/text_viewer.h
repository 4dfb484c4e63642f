#pragma once
// The old platform's text viewer, NOTEPAD.EXE, stood in for where it cannot run: a task that
// opens a text file with it shows the file in the desktop's viewer for text, or else in
// xmessage, given the text with its DOS line ends read.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether a command line's program word names the old text viewer (NOTEPAD, NOTEPAD.EXE, in
// any folder, any case).
bool IsOldTextViewer(std::string_view programWord);

// A DOS text as a viewer of LF lines wants it: CR LF and a lone CR become LF, and the text
// ends at a Ctrl-Z.
std::string TextWithLfLines(std::string_view dosText);

// How the text file `file` is shown: the program's arguments (argv[0] the host program), and
// what it reads on its standard input. Empty argv when no viewer is at hand.
struct TextViewerPlan {
    std::vector<std::string> argv;
    std::optional<std::string> input;
};
TextViewerPlan PlanTextViewer(const std::filesystem::path& file);

// The Exec value of a desktop entry's [Desktop Entry] group, its string escapes read; none
// without one.
std::optional<std::string> DesktopEntryExec(std::string_view entry);

// The arguments of a desktop entry's Exec value for one file, as its format reads them
// (quoting and escapes; %f %F %u %U give the file, which is added at the end when none is
// there); empty when the value cannot be read.
std::vector<std::string> DesktopExecArguments(std::string_view exec, const std::string& file);
