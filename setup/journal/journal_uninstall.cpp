// Uninstall by a finished journal: what the application owns goes, what changed since the
// install, was never ours or lies outside what setup may change stays and is reported.
#include "platform/dos/content_hash.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_file.h"
#include "platform/progman/program_manager.h"
#include "platform/text/text.h"
#include "setup/journal/ini_undo.h"
#include "setup/journal/install_index.h"
#include "setup/journal/journal.h"
#include "setup/journal/journal_format.h"

#include <algorithm>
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

// Another install that lists a file as its own, as one its run replaced, or as one it uses;
// an unfinished one (still running, or killed) counts as well.
struct OtherUser {
    fs::path journal;
    std::string appName;
    bool finished = false;
};

// Every file of `ours` the other installs list, with who lists it: their indexes keep the
// shared files they list; an install whose own folder holds one of ours is read whole.
std::map<std::string, std::vector<OtherUser>> otherUsers(
    const fs::path& journal, const std::set<std::string>& ours)
{
    std::vector<std::pair<fs::path, JournalSummary>> journals;
    std::error_code ec;
    if (!JournalsHome().empty())
        for (const auto& appFolder : fs::directory_iterator(JournalsHome(), ec))
            for (JournalSummary& s : journalsOf(appFolder.path(), true)) {
                fs::path file = appFolder.path() / s.folder / kJournalName;
                if (s.hasRun && file != journal && file != current().file)
                    journals.emplace_back(std::move(file), std::move(s));
            }
    // In the order of the journals' paths, as FindInstalls lists them.
    std::sort(journals.begin(), journals.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto holdsOneOfOurs = [&ours](const std::string& root) {
        const auto it = ours.lower_bound(root + '/');
        return it != ours.end() && isInside(*it, root);
    };
    std::map<std::string, std::vector<OtherUser>> users;
    for (const auto& [file, s] : journals) {
        const OtherUser user { file, s.appName, s.finished };
        if (holdsOneOfOurs(s.root)) {
            for (const JournalEntry& e : readJournal(file))
                if (e.kind == LineKind::New || e.kind == LineKind::Old || e.kind == LineKind::Uses)
                    users[e.Field(0)].push_back(user);
        } else {
            for (const FileUse& use : s.uses)
                users[use.file].push_back(user);
        }
    }
    return users;
}

// A file of ours stays for another install, which owns it from now on: its journal's lines
// that found it already there say now that it installed it, with the bytes we installed, so
// the last one out removes it.
void handOver(const std::string& target, const fs::path& journal, const std::string& hash)
{
    std::vector<JournalEntry> entries = readJournal(journal);
    bool changed = false;
    bool hasDone = false;
    for (JournalEntry& e : entries) {
        if ((e.kind == LineKind::Old || e.kind == LineKind::Uses) && e.Field(0) == target) {
            const std::string dos = e.kind == LineKind::Old ? e.Field(2) : e.Field(1);
            e = { LineKind::New, { target, dos } };
            changed = true;
        }
        hasDone = hasDone || (e.kind == LineKind::Done && e.Field(0) == target);
    }
    if (!changed)
        return;
    if (!hasDone && !hash.empty()) {
        // Before the end line, so the run still reads as finished.
        auto at = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->kind == LineKind::End)
                at = it;
        entries.insert(at, { LineKind::Done, { target, hash } });
    }
    rewriteJournal(journal, entries);
}

// A file another install owns that we replaced and left as we wrote it (a menu item of the
// application's group that a second install rewrote, a newer shared library): it stays with
// that install, whose journal takes the digest of our bytes, so the last one out removes it.
void handBack(
    const std::string& target, const std::vector<OtherUser>& users, const std::string& hash)
{
    for (const OtherUser& other : users) {
        if (!other.finished)
            continue;
        std::vector<JournalEntry> entries = readJournal(other.journal);
        bool changed = false;
        for (JournalEntry& e : entries)
            if (e.kind == LineKind::Done && e.Field(0) == target && e.Field(1) != hash) {
                e.fields.resize(std::max<std::size_t>(e.fields.size(), 2));
                e.fields[1] = hash;
                changed = true;
            }
        if (changed)
            rewriteJournal(other.journal, entries);
    }
}

// A folder we made that stays because it holds a file another finished install keeps (the
// menu folders, the system folder): that install takes over its making, so the last one out
// removes it once it is empty. The line goes before every file line of the journal, which the
// uninstall reads last first.
void handOverFolder(const fs::path& journal, const std::string& folder)
{
    std::vector<JournalEntry> entries = readJournal(journal);
    auto at = entries.end();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->kind == LineKind::Dir && it->Field(0) == folder)
            return;
        if (it->kind == LineKind::Run && at == entries.end())
            at = std::next(it);
    }
    if (at == entries.end())
        return;
    entries.insert(at, { LineKind::Dir, { folder } });
    rewriteJournal(journal, entries);
}

// A shared file we created (an INI file, the alias store) that stays because another finished
// install wrote into it after us: that install's line takes over its creation, so the file goes
// once its last user has taken its entries out.
void handOverCreated(const fs::path& journal, const std::string& target)
{
    for (const InstallRecord& record : FindInstalls()) {
        if (record.journal == journal || !record.finished)
            continue;
        std::vector<JournalEntry> entries = readJournal(record.journal);
        bool changed = false;
        for (JournalEntry& e : entries)
            if (e.kind == LineKind::TouchOld && e.Field(0) == target) {
                e = { LineKind::TouchNew, { target, e.Field(2) } };
                changed = true;
            }
        if (changed && rewriteJournal(record.journal, entries))
            return;
    }
}

// An INI key another finished install wrote over ours: that install's line takes over what
// ours found, so its uninstall puts back what was there before either.
std::string handOverKey(const fs::path& journal, const JournalEntry& ours, const std::string& now)
{
    for (const InstallRecord& record : FindInstalls()) {
        if (record.journal == journal || !record.finished)
            continue;
        std::vector<JournalEntry> entries = readJournal(record.journal);
        bool changed = false;
        for (JournalEntry& e : entries) {
            if (e.kind != LineKind::Ini || !EqualsIgnoreAsciiCase(e.Field(0), ours.Field(0))
                || !EqualsIgnoreAsciiCase(e.Field(1), ours.Field(1))
                || !EqualsIgnoreAsciiCase(e.Field(2), ours.Field(2)) || e.Field(5) != now
                || e.Field(3) != "1" || e.Field(4) != ours.Field(5))
                continue;
            e.fields.resize(std::max<std::size_t>(e.fields.size(), 9));
            e.fields[3] = ours.Field(3);
            e.fields[4] = ours.Field(4);
            if (ours.Field(6) != "1") {
                e.fields[6] = ours.Field(6);
                e.fields[7] = ours.Field(7);
            }
            changed = true;
        }
        if (changed && rewriteJournal(record.journal, entries))
            return record.appName;
    }
    return {};
}

} // namespace

UninstallReport UninstallByJournal(const fs::path& journal)
{
    UninstallReport report;
    const ChangeScope scope = ChangeScope::Current();
    const std::vector<JournalEntry> entries = readJournal(journal);
    // What the application owns, and the bytes each of its files had when installed.
    std::set<std::string> ours;
    std::map<std::string, std::string> installedHash;
    std::map<std::string, std::string> dosOf;
    for (const JournalEntry& e : entries) {
        if (e.kind == LineKind::New) {
            ours.insert(e.Field(0));
            if (!e.Field(1).empty())
                dosOf[e.Field(0)] = e.Field(1);
        } else if (e.kind == LineKind::Done) {
            installedHash[e.Field(0)] = e.Field(1);
        }
    }
    // A file written through a link of the person's: its bytes are those the link's line has.
    for (const auto& [file, hash] : std::map(installedHash))
        if (isLink(file))
            installedHash.emplace(RealFileOf(file).string(), hash);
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
    std::set<std::string> listed;
    for (const JournalEntry& e : entries)
        if (e.kind == LineKind::New || e.kind == LineKind::Old)
            listed.insert(e.Field(0));
    const std::map<std::string, std::vector<OtherUser>> users = otherUsers(journal, listed);
    // The lines of what could not be removed: the journal keeps them for the next try.
    std::vector<JournalEntry> unfinished;
    std::set<std::string> seen;
    // The files that stay for another finished install, with its journal.
    std::vector<std::pair<std::string, fs::path>> keptFor;
    std::error_code ec;
    const auto couldNotRemove = [&](const std::string& target, const std::string& why) {
        report.left.push_back(target + " (" + why + ")");
        report.failed = true;
        unfinished.push_back({ LineKind::New, { target, dosOf[target] } });
        if (const auto hash = installedHash.find(target); hash != installedHash.end())
            unfinished.push_back({ LineKind::Done, { target, hash->second } });
    };
    // `groupStays`: a group entry of a group that keeps an item; it stays, but goes to its
    // other users as a file does.
    const auto removeFile = [&](const std::string& target, bool groupStays = false) {
        if (!seen.insert(target).second || !present(target))
            return;
        const auto hash = installedHash.find(target);
        const auto user = users.find(target);
        if (!ours.count(target)) {
            if (user != users.end() && hash != installedHash.end()
                && ContentHash::FileMatches(target, hash->second))
                handBack(target, user->second, hash->second);
            if (user != users.end())
                for (const OtherUser& other : user->second)
                    if (other.finished) {
                        keptFor.emplace_back(target, other.journal);
                        break;
                    }
            if (!groupStays)
                report.left.push_back(target + " (there before the install)");
            return;
        }
        // Shared: another application lists it, so it stays until the last goes.
        if (user != users.end()) {
            report.left.push_back(target + " (used by " + user->second.front().appName + ")");
            for (const OtherUser& other : user->second)
                if (other.finished) {
                    handOver(target, other.journal,
                        hash != installedHash.end() ? hash->second : std::string());
                    keptFor.emplace_back(target, other.journal);
                    break;
                }
            return;
        }
        if (groupStays) {
            report.left.push_back(target + " (its group holds an item that stays)");
            return;
        }
        // Only what the install wrote: a file it journalled but never wrote is someone's.
        if (hash == installedHash.end()) {
            report.left.push_back(target + " (not written by the install)");
            return;
        }
        if (!ContentHash::FileMatches(target, hash->second)) {
            report.left.push_back(target + " (changed since the install)");
            return;
        }
        const std::string why = removeThroughGate(scope, target, dosOf[target]);
        if (why.starts_with("could not remove"))
            couldNotRemove(target, why);
        else if (!why.empty())
            report.left.push_back(target + " (" + why + ")");
        else
            report.removed.push_back(target);
    };
    // The keys a run wrote into one INI file go back in one read and one write of it.
    IniUndo iniUndo([&journal](const JournalEntry& line, const std::string& now) {
        return handOverKey(journal, line, now);
    });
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
                { ProgramManager::DirectoryEntryOf(group), ProgramManager::MenuFileOf(group) })
                removeFile(file.string(), holdsItems);
            break;
        }
        case LineKind::Dir: {
            if (!seen.insert(target).second || !fs::exists(target, ec))
                continue;
            const std::string why = removeFolderThroughGate(scope, target);
            if (why.empty()) {
                report.removed.push_back(target + "/");
            } else {
                report.left.push_back(target + "/ (" + why + ")");
                const auto kept = std::find_if(keptFor.begin(), keptFor.end(),
                    [&](const auto& k) { return isInside(k.first, target); });
                if (kept != keptFor.end())
                    handOverFolder(kept->second, target);
                if (why.starts_with("could not remove")) {
                    report.failed = true;
                    unfinished.push_back(e);
                }
            }
            break;
        }
        case LineKind::Ini:
            iniUndo.Undo(e, report);
            break;
        case LineKind::Alias: {
            const std::string& store = e.Field(1);
            if (store.empty() || !CheckTarget(scope, store))
                break;
            if (containsName(namesOf(std::nullopt, store), target)) {
                if (!WritePrivateProfileString(target, std::nullopt, std::nullopt, store)) {
                    report.left.push_back(
                        "alias " + target + " (could not remove: cannot write " + store + ")");
                    report.failed = true;
                    unfinished.push_back(e);
                    break;
                }
                if (!e.Field(2).empty() && !scope.RefusalOfHost(e.Field(2), store))
                    restoreLineEndTail(e.Field(2), e.Field(3));
                report.removed.push_back("alias " + target);
            }
            break;
        }
        case LineKind::TouchNew: {
            // A shared file the install created goes once nothing but ours was in it.
            if (!seen.insert(target).second || !fs::exists(target, ec))
                break;
            if (!onlyBlanks(target)) {
                handOverCreated(journal, target);
                break;
            }
            const std::string why = removeThroughGate(scope, target, e.Field(1));
            if (why.empty())
                report.removed.push_back(target);
            else if (why.starts_with("could not remove"))
                couldNotRemove(target, why);
            break;
        }
        // Their files and folders carry what uninstall needs, or nothing is left to remove.
        case LineKind::Magic:
        case LineKind::Run:
        case LineKind::End:
        case LineKind::TouchOld:
        case LineKind::Done:
        case LineKind::Uses:
            break;
        }
    }
    iniUndo.Flush();
    if (!report.failed) {
        rewriteJournal(journal, {});
        return report;
    }
    // A journal of what is left, in the order it was made, so `--uninstall` can try again.
    std::vector<JournalEntry> left;
    for (const JournalEntry& e : entries)
        if (e.kind == LineKind::Magic || e.kind == LineKind::Run) {
            left.push_back(e);
            if (e.kind == LineKind::Run)
                break;
        }
    for (auto it = iniUndo.Unfinished().rbegin(); it != iniUndo.Unfinished().rend(); ++it)
        left.push_back(*it);
    for (auto it = unfinished.rbegin(); it != unfinished.rend(); ++it)
        left.push_back(*it);
    left.push_back({ LineKind::End, { "kept" } });
    rewriteJournal(journal, left);
    return report;
}
