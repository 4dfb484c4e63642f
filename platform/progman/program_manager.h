#pragma once
// Our stand-in for Program Manager: it takes the execute commands CreateGroup, ReplaceItem,
// AddItem and ShowGroup and keeps each group and its items as desktop menu entries of the
// freedesktop desktop-menu layout, in the user's XDG folders:
//   $XDG_DATA_HOME/desktop-directories/velmora-<group>.directory   the group's name
//   $XDG_CONFIG_HOME/menus/applications-merged/velmora-<group>.menu  the group as a submenu
//   $XDG_DATA_HOME/applications/velmora-<group>-<item>.desktop     one entry per item
// <group> and <item> are made of the names' letters and digits and a hash of the whole name,
// so no name from a setup list can reach outside these folders. Every file is replaced
// atomically; a file that is a symbolic link is replaced where the link leads, and the link
// stays.

#include "platform/progman/dde_client.h"

#include <filesystem>
#include <string>
#include <vector>

// Desktop entry values: a string value escaped (\\, \n, \t, \r, a leading \s; any other control
// character, which a value may not hold, becomes U+FFFD), and an Exec value built from an
// argument vector (each argument quoted where the key's rules want it, % doubled, then
// escaped as a string value).
std::string DesktopStringValue(const std::string& text);
std::string DesktopExecLine(const std::vector<std::string>& argv);

// An item's command line as Program Manager splits it: the program, then its arguments
// (blanks separate them, double quotes group, as the old platform's command lines). The
// program is the whole line when that names a file, else the shortest part before a blank that
// names one (so a destination with blanks works), else the shortest such part that ends in a
// program's extension (.EXE, .COM, .BAT, .PIF), else the first word; doubled backslashes in it
// count once.
struct ItemCommand {
    std::string program; // a DOS path
    std::vector<std::string> arguments;
};
ItemCommand SplitItemCommand(const std::string& commandLine);

// What the installer lets the channel make, and hears of what it made: the channel asks before
// every group and item, whoever wrote the command.
class ProgManGuard {
public:
    virtual ~ProgManGuard() = default;
    // Before a group's files are written; false refuses the command.
    virtual bool AllowGroup(const std::string& group) = 0;
    // Before an item's entry is written; false refuses the command.
    virtual bool AllowItem(const std::string& group, const ItemCommand& item) = 0;
    // After a group's or an item's files were written.
    virtual void Written(const std::string& group) = 0;
};

class ProgramManager : public DdeServer {
public:
    static ProgramManager& Instance();

    // Runs the commands of `command` in order; false at the first one refused.
    bool Execute(const std::string& topic, const std::string& command) override;

    // Creates the group (or keeps it) and makes it the active group; false when its files
    // cannot be written.
    bool CreateGroup(const std::string& name);
    // Removes the item of that caption from the active group, if there is one.
    bool ReplaceItem(const std::string& caption);
    // An item in the active group whose command line is a DOS path; without a caption the
    // file's name is the caption.
    bool AddItem(const std::string& commandLine, const std::string& caption);
    // True when the group exists; nothing is shown on this desktop.
    bool ShowGroup(const std::string& name, int showCommand) const;

    // The files of a group and its items (tests, logs).
    static std::filesystem::path DirectoryEntryOf(const std::string& group);
    static std::filesystem::path MenuFileOf(const std::string& group);
    static std::vector<std::filesystem::path> ItemsOf(const std::string& group);
    // The folder every group's item entries are filed in.
    static std::filesystem::path ItemsFolder();
    // An item that starts a host program with its arguments (not a DOS command line), filed in
    // `group` as its other items are, under `id` where they have their caption's key; written
    // atomically. False when it could not be written.
    static bool AddHostItem(const std::string& group, const std::string& id,
        const std::string& caption, const std::vector<std::string>& argv);
    const std::string& ActiveGroup() const { return active_; }

    // Installs the guard (nullptr: none); returns the previous one.
    ProgManGuard* SetGuard(ProgManGuard* guard);

    // The desktop entry text for an item; empty when the command line names no host file.
    static std::string DesktopEntryFor(
        const std::string& group, const std::string& commandLine, const std::string& caption);

private:
    ProgramManager() = default;
    std::string active_;
    ProgManGuard* guard_ = nullptr;
};
