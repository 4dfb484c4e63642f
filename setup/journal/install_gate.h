#pragma once
// The one gate for every change an install makes to the host: which host folders this
// install may change, and the answer to each change the stages ask for. Writes, backups,
// restores and removals of the copy, INI, menu and alias stages, of the undo and of uninstall
// are asked for here first; the gate journals each one before it is made (install_gate.cpp is
// the journal's writer) and refuses anything outside the scope.
//
// The scope: C: and every drive the person's own drive map lists as fixed, the menu folders
// and the alias store. Never the host root that the default map adds as Z: for browsing, a
// removable, CD or network drive, or a name that climbs out of its drive with "..". Links the
// person keeps inside those folders are followed as the writers follow them.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the gate says to one change.
struct GateAnswer {
    bool allowed = true;
    std::string box; // the text a person is shown when it is refused
    std::string log; // the log line (control characters escaped)
    bool journalTrouble = false; // the journal, not the target, is why: no other target will do
    explicit operator bool() const { return allowed; }
};

class ChangeScope {
public:
    // The scope as the drive map, the XDG folders and the engine's configuration say now.
    static ChangeScope Current();

    // Why a DOS name may not be changed; none when it may.
    std::optional<std::string> RefusalOf(const std::string& dosName) const;
    // The same for a host path a journal names (`dosName` as the journal recorded it, when
    // it did): inside an allowed folder, or the file the DOS name leads to through links.
    std::optional<std::string> RefusalOfHost(
        const std::filesystem::path& host, const std::string& dosName = {}) const;

    // The same for a folder an install made: also the folders it made on the way to a menu
    // folder (only ever removed when empty).
    std::optional<std::string> RefusalOfFolder(const std::filesystem::path& folder) const;

private:
    // The alias store, looked up only when a name is outside every allowed folder.
    const std::vector<std::filesystem::path>& StoreFiles() const;

    std::vector<char> drives_;
    std::vector<std::filesystem::path> roots_;
    std::vector<std::filesystem::path> menuFolders_;
    mutable std::optional<std::vector<std::filesystem::path>> files_;
};

// A name of more than this many characters is refused, never cut into another file's name.
inline constexpr std::size_t kLongestTarget = 255;

// The gate's answer for a target, without journalling anything (the box names it).
GateAnswer CheckTarget(const std::string& dosName);
GateAnswer CheckTarget(const ChangeScope& scope, const std::string& dosName);
