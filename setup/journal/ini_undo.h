#pragma once
// Uninstall of the INI keys a run wrote: the keys of one file are put back in one read and
// one write of it, as the run wrote them.

#include "setup/journal/journal.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ProfileEditor;

class IniUndo {
public:
    // Asked for a key another install wrote over since (it holds `now`): that install takes
    // over what this one found there, and its name comes back (empty when none did).
    using HandOver = std::function<std::string(const JournalEntry& line, const std::string& now)>;

    explicit IniUndo(HandOver handOver = {});
    ~IniUndo();
    IniUndo(const IniUndo&) = delete;
    IniUndo& operator=(const IniUndo&) = delete;

    // One journal line of kind Ini, taken in reverse journal order: the key gets its previous
    // value back (or goes), unless it changed since; what happened goes into `report`.
    void Undo(const JournalEntry& line, UninstallReport& report);
    // Writes the file being put back; before anything else reads or writes it. A file that
    // cannot be written keeps its lines in Unfinished().
    void Flush();
    const std::vector<JournalEntry>& Unfinished() const { return unfinished_; }

private:
    std::string dos_;
    std::unique_ptr<ProfileEditor> editor_;
    HandOver handOver_;
    std::vector<JournalEntry> pending_;
    std::vector<std::string> pendingWhat_;
    std::vector<JournalEntry> unfinished_;
    UninstallReport* report_ = nullptr;
};
