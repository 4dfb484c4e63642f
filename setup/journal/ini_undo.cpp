/*
 * Puts back INI keys line by line from the journal, holding one open editor for the current file
 * so that consecutive lines for it share one read and one write. Changes reach the disk when
 * another file's line arrives, on Flush, or on destruction. Keys whose value no longer matches
 * what was installed are left alone and reported.
 */
#include "setup/journal/ini_undo.h"

#include "platform/profile/profile.h"
#include "setup/journal/journal_format.h"

using namespace journal_detail;

// Constructor and destructor are defined here because the header only declares ProfileEditor, and
// unique_ptr needs the complete type to delete it.
IniUndo::IniUndo() = default;

IniUndo::~IniUndo()
{
    Flush();
}

void IniUndo::Flush()
{
    if (editor_)
        editor_->Commit();
    editor_.reset();
    dos_.clear();
}

void IniUndo::Undo(const JournalEntry& line, UninstallReport& report)
{
    const std::string& dos = line.Field(0);
    const std::string& section = line.Field(1);
    const std::string& key = line.Field(2);
    if (!editor_ || dos != dos_) {
        Flush();
        editor_ = std::make_unique<ProfileEditor>(dos);
        dos_ = dos;
    }
    const std::optional<std::string> now = editor_->Value(section, key);
    // A key that is already gone needs no undoing and is not reported.
    if (!now)
        return;
    const std::string what = dos + " [" + section + "] " + key;
    // Older journals hold the value as read back, without the quotes around it.
    const std::string& installed = line.Field(5);
    // A current value of "A B" in quotes thus matches a journaled A B without them.
    const bool quoted = now->size() >= 2 && now->front() == '"' && now->back() == '"';
    if (*now != installed && !(quoted && now->substr(1, now->size() - 2) == installed)) {
        report.left.push_back(what + " (changed since the install)");
        return;
    }
    const bool hadKey = line.Field(3) == "1";
    // Writing no value removes the key, for a key that did not exist before the run.
    editor_->Write(section, key, hadKey ? std::optional<std::string>(line.Field(4)) : std::nullopt);
    // Only a section the run itself added goes, and only once its last key has gone.
    if (line.Field(6) != "1" && editor_->KeyCount(section) == 0) {
        editor_->DeleteSection(section);
        // The file gets back the line ends it finished with before the section was added.
        Flush();
        // Works on the file itself, so the editor's changes must be flushed first; the next line
        // for this file then opens a fresh editor.
        restoreLineEndTail(line.Field(8), line.Field(7));
    }
    report.removed.push_back(what);
}
