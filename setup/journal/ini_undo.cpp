#include "setup/journal/ini_undo.h"

#include "platform/profile/profile.h"
#include "setup/journal/journal_format.h"

#include <algorithm>

using namespace journal_detail;

IniUndo::IniUndo(HandOver handOver)
    : handOver_(std::move(handOver))
{
}

IniUndo::~IniUndo()
{
    Flush();
}

void IniUndo::Flush()
{
    if (editor_ && !editor_->Commit() && report_) {
        // Nothing of this file was put back: its lines stay for the next try.
        report_->failed = true;
        for (const std::string& what : pendingWhat_) {
            report_->removed.erase(
                std::remove(report_->removed.begin(), report_->removed.end(), what),
                report_->removed.end());
            report_->left.push_back(what + " (could not remove: cannot write " + dos_ + ")");
        }
        unfinished_.insert(unfinished_.end(), pending_.begin(), pending_.end());
    }
    editor_.reset();
    dos_.clear();
    pending_.clear();
    pendingWhat_.clear();
}

void IniUndo::Undo(const JournalEntry& line, UninstallReport& report)
{
    report_ = &report;
    const std::string& dos = line.Field(0);
    const std::string& section = line.Field(1);
    const std::string& key = line.Field(2);
    const std::string what = dos + " [" + section + "] " + key;
    // Only a file the gate lets the install change is put back.
    if (const GateAnswer allowed = CheckTarget(dos); !allowed) {
        report.left.push_back(what + " (outside the folders setup may change)");
        return;
    }
    if (!editor_ || dos != dos_) {
        Flush();
        editor_ = std::make_unique<ProfileEditor>(dos);
        dos_ = dos;
    }
    const std::optional<std::string> now = editor_->Value(section, key);
    if (!now)
        return;
    // Older journals hold the value as read back, without the quotes around it.
    const std::string& installed = line.Field(5);
    const bool quoted = now->size() >= 2 && now->front() == '"' && now->back() == '"';
    if (*now != installed && !(quoted && now->substr(1, now->size() - 2) == installed)) {
        const std::string by = handOver_ ? handOver_(line, *now) : std::string();
        report.left.push_back(what
            + (by.empty() ? std::string(" (changed since the install)")
                          : " (written since by " + by + ")"));
        return;
    }
    const bool hadKey = line.Field(3) == "1";
    editor_->Write(section, key, hadKey ? std::optional<std::string>(line.Field(4)) : std::nullopt);
    pending_.push_back(line);
    pendingWhat_.push_back(what);
    report.removed.push_back(what);
    if (line.Field(6) != "1" && editor_->KeyCount(section) == 0) {
        editor_->DeleteSection(section);
        // The file gets back the line ends it finished with before the section was added.
        Flush();
        if (!ChangeScope::Current().RefusalOfHost(line.Field(8), dos))
            restoreLineEndTail(line.Field(8), line.Field(7));
    }
}
