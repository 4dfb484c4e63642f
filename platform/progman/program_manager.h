#pragma once
// Our stand-in for Program Manager: it takes the execute commands CreateGroup, ReplaceItem,
// AddItem and ShowGroup and keeps each group and its items as desktop menu entries of the
// freedesktop menu specification, in the user's XDG folders:
//   $XDG_DATA_HOME/desktop-directories/velmora-<group>.directory   the group's name
//   $XDG_CONFIG_HOME/menus/applications-merged/velmora-<group>.menu  the group as a submenu
//   $XDG_DATA_HOME/applications/velmora-<group>-<item>.desktop     one entry per item
// <group> and <item> are made of the names' letters and digits and a hash of the whole name,
// so no name from a setup list can reach outside these folders. Every file is replaced
// atomically.

#include "platform/progman/dde_client.h"

#include <filesystem>
#include <string>
#include <vector>

// Desktop entry values: a string value escaped (\\, \n, \t, \r, a leading \s), and an Exec
// value built from an argument vector (each argument quoted where the key's rules want it,
// % doubled, then escaped as a string value).
std::string DesktopStringValue(const std::string& text);
std::string DesktopExecLine(const std::vector<std::string>& argv);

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
    const std::string& ActiveGroup() const { return active_; }

    // The desktop entry text for an item; empty when the command line names no host file.
    static std::string DesktopEntryFor(
        const std::string& group, const std::string& commandLine, const std::string& caption);

private:
    ProgramManager() = default;
    std::string active_;
};
