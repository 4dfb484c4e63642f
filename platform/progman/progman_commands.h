#pragma once
// The execute-command syntax of Program Manager: "[Name(arg,arg)]" commands, one after another,
// with blanks and line ends between them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ProgManCommand {
    std::string name; // as written; compared case-blind
    std::vector<std::string> args; // blanks around an argument removed, quotes taken off
    bool operator==(const ProgManCommand&) const = default;
};

// Arguments are separated by commas outside double quotes. A ")" outside quotes closes the
// argument list only where "]" follows it (blanks between allowed), so "My App (beta)" stays
// one argument. An argument wholly in quotes loses them ("" inside is one quote); quotes inside
// an argument stay, so a command line keeps its quoted words. None for text that is not a
// list of commands.
std::optional<std::vector<ProgManCommand>> ParseProgManCommands(std::string_view text);

// `text` as one argument of a command: as it stands where it reads back as itself (blanks
// around it aside), else in quotes, so no caption, name or path can end its command early or
// add another.
std::string ProgManArgument(const std::string& text);
