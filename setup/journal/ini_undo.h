#pragma once
// Uninstall of the INI keys a run wrote: the keys of one file are put back in one read and
// one write of it, as the run wrote them.

#include "setup/journal/journal.h"

#include <memory>
#include <string>

class ProfileEditor;

class IniUndo {
public:
    IniUndo();
    ~IniUndo();
    IniUndo(const IniUndo&) = delete;
    IniUndo& operator=(const IniUndo&) = delete;

    // One journal line of kind Ini, taken in reverse journal order: the key gets its previous
    // value back (or goes), unless it changed since; what happened goes into `report`.
    void Undo(const JournalEntry& line, UninstallReport& report);
    // Writes the file being put back; before anything else reads or writes it.
    void Flush();

private:
    std::string dos_;
    std::unique_ptr<ProfileEditor> editor_;
};
