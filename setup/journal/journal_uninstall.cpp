// Uninstall by a finished journal: what the application owns goes, what changed since the
// install or was never ours stays and is reported.
#include "platform/dos/content_hash.h"
#include "platform/profile/profile.h"
#include "platform/progman/program_manager.h"
#include "setup/journal/ini_undo.h"
#include "setup/journal/journal.h"
#include "setup/journal/journal_format.h"

#include <fstream>
#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;
using namespace journal_detail;

namespace {

bool onlyBlanks(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char c;
    while (in.get(c))
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

// Another install, finished, that lists a file as its own or as one its run replaced.
struct OtherUser {
    fs::path journal;
    std::string appName;
};

// Every file the other installs list, with who lists it.
std::map<std::string, std::vector<OtherUser>> otherUsers(const fs::path& journal)
{
    std::map<std::string, std::vector<OtherUser>> users;
    for (const InstallRecord& record : FindInstalls()) {
        if (record.journal == journal || !record.finished)
            continue;
        for (const JournalEntry& e : readJournal(record.journal))
            if (e.kind == LineKind::New || e.kind == LineKind::Old)
                users[e.Field(0)].push_back({ record.journal, record.appName });
    }
    return users;
}

// A file of ours stays for another install, which owns it from now on: its journal's lines
// that found it already there say now that it installed it, so the last one out removes it.
void handOver(const std::string& target, const fs::path& journal)
{
    std::vector<JournalEntry> entries = readJournal(journal);
    bool changed = false;
    for (JournalEntry& e : entries) {
        if (e.kind == LineKind::Old && e.Field(0) == target) {
            e = { LineKind::New, { target } };
            changed = true;
        }
    }
    if (changed)
        rewriteJournal(journal, entries);
}

} // namespace

UninstallReport UninstallByJournal(const fs::path& journal)
{
    UninstallReport report;
    const std::vector<JournalEntry> entries = readJournal(journal);
    // What the application owns, and the bytes each of its files had when installed.
    std::set<std::string> ours;
    std::map<std::string, std::string> installedHash;
    for (const JournalEntry& e : entries) {
        if (e.kind == LineKind::New)
            ours.insert(e.Field(0));
        else if (e.kind == LineKind::Done)
            installedHash[e.Field(0)] = e.Field(1);
    }
    // A group's own entries (its folder entry and menu) are decided with the group's line,
    // once its items are: they stay while it holds an item that stays.
    // The earliest line of a group decides, after every run's items are done with.
    std::set<std::string> groupEntries;
    std::map<std::string, std::size_t> firstGroupLine;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const JournalEntry& e = entries[i];
        if (e.kind != LineKind::Group)
            continue;
        firstGroupLine.emplace(e.Field(0), i);
        for (const fs::path& file : { ProgramManager::DirectoryEntryOf(e.Field(0)),
                 ProgramManager::MenuFileOf(e.Field(0)) })
            groupEntries.insert(file.string());
    }
    const std::map<std::string, std::vector<OtherUser>> users = otherUsers(journal);
    std::set<std::string> seen;
    std::error_code ec;
    const auto removeFile = [&](const std::string& target) {
        if (!seen.insert(target).second || !fs::exists(target, ec))
            return;
        if (!ours.count(target)) {
            report.left.push_back(target + " (there before the install)");
            return;
        }
        // Shared: another installed application lists it, so it stays until the last goes.
        if (const auto user = users.find(target); user != users.end()) {
            report.left.push_back(target + " (used by " + user->second.front().appName + ")");
            handOver(target, user->second.front().journal);
            return;
        }
        const auto hash = installedHash.find(target);
        if (hash != installedHash.end() && !ContentHash::FileMatches(target, hash->second)) {
            report.left.push_back(target + " (changed since the install)");
            return;
        }
        fs::remove(target, ec);
        noteChanged(fs::path(target).parent_path());
        report.removed.push_back(target);
    };
    // The keys a run wrote into one INI file go back in one read and one write of it.
    IniUndo iniUndo;
    for (std::size_t i = entries.size(); i-- > 0;) {
        const JournalEntry& e = entries[i];
        const std::string& target = e.Field(0);
        if (e.kind != LineKind::Ini)
            iniUndo.Flush();
        switch (e.kind) {
        case LineKind::New:
        case LineKind::Old:
            if (!groupEntries.count(target))
                removeFile(target);
            break;
        case LineKind::Group: {
            const std::string& group = target;
            if (firstGroupLine[group] != i)
                break;
            const bool holdsItems = !ProgramManager::ItemsOf(group).empty();
            for (const fs::path& file :
                { ProgramManager::DirectoryEntryOf(group), ProgramManager::MenuFileOf(group) }) {
                if (!holdsItems) {
                    removeFile(file.string());
                } else if (fs::exists(file, ec) && ours.count(file.string())
                    && seen.insert(file.string()).second) {
                    report.left.push_back(file.string() + " (its group holds an item that stays)");
                }
            }
            break;
        }
        case LineKind::Dir: {
            if (!seen.insert(target).second || !fs::exists(target, ec))
                continue;
            if (fs::remove(target, ec)) {
                report.removed.push_back(target + "/");
                noteChanged(fs::path(target).parent_path());
            } else {
                report.left.push_back(target + "/ (holds files not installed)");
            }
            break;
        }
        case LineKind::Ini:
            iniUndo.Undo(e, report);
            break;
        case LineKind::Alias: {
            const std::string& store = e.Field(1);
            if (!store.empty() && containsName(namesOf(std::nullopt, store), target)) {
                WritePrivateProfileString(target, std::nullopt, std::nullopt, store);
                if (!e.Field(2).empty())
                    restoreLineEndTail(e.Field(2), e.Field(3));
                report.removed.push_back("alias " + target);
            }
            break;
        }
        case LineKind::TouchNew: {
            // A shared file the install created goes once nothing but ours was in it.
            if (seen.insert(target).second && fs::exists(target, ec) && onlyBlanks(target)) {
                fs::remove(target, ec);
                noteChanged(fs::path(target).parent_path());
                report.removed.push_back(target);
            }
            break;
        }
        // Their files and folders carry what uninstall needs, or nothing is left to remove.
        case LineKind::Magic:
        case LineKind::Run:
        case LineKind::End:
        case LineKind::TouchOld:
        case LineKind::Done:
            break;
        }
    }
    iniUndo.Flush();
    fs::remove(journal, ec);
    std::vector<JournalEntry> none;
    rewriteJournal(journal, none);
    return report;
}
