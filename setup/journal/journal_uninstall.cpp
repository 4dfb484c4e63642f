// Uninstall by a finished journal: what the application owns goes, what changed since the
// install or was never ours stays and is reported.
#include "platform/dos/content_hash.h"
#include "platform/profile/profile.h"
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
    std::set<std::string> seen;
    std::error_code ec;
    // The keys a run wrote into one INI file go back in one read and one write of it.
    IniUndo iniUndo;
    for (std::size_t i = entries.size(); i-- > 0;) {
        const JournalEntry& e = entries[i];
        const std::string& target = e.Field(0);
        if (e.kind != LineKind::Ini)
            iniUndo.Flush();
        switch (e.kind) {
        case LineKind::New:
        case LineKind::Old: {
            if (!seen.insert(target).second)
                continue;
            if (!fs::exists(target, ec))
                continue;
            if (!ours.count(target)) {
                report.left.push_back(target + " (there before the install)");
                continue;
            }
            const auto hash = installedHash.find(target);
            if (hash != installedHash.end() && !ContentHash::FileMatches(target, hash->second)) {
                report.left.push_back(target + " (changed since the install)");
                continue;
            }
            fs::remove(target, ec);
            noteChanged(fs::path(target).parent_path());
            report.removed.push_back(target);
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
        case LineKind::Group:
            break;
        }
    }
    iniUndo.Flush();
    fs::remove(journal, ec);
    std::vector<JournalEntry> none;
    rewriteJournal(journal, none);
    return report;
}
