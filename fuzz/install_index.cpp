// The index beside an application's journals, of any content, as a damaged, cut or
// hand-edited file would be: reading it must not crash, what it reads must write back to the
// same, and whatever it holds, what the journals' readers get from it is what the journals say.

#include "setup/journal/install_index.h"

#include "fuzz/scratch_home.h"
#include "setup/journal/journal.h"
#include "setup/journal/journal_format.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace journal_detail;

namespace {

struct World {
    fs::path appFolder;
    std::vector<JournalSummary> truth;
};

void WriteJournal(const fs::path& file, const std::vector<JournalEntry>& entries)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    for (const JournalEntry& e : entries)
        out << FormatJournalLine(e) << '\n';
}

// Two journals of one application in a temporary folder of its own: a finished install with
// files of its own folder and a shared one, and a killed one.
const World& TheWorld()
{
    static const World world = [] {
        const std::string& folder = FuzzScratchHome();
        World w;
        w.appFolder = JournalFolderOf("APP");
        const std::string c = folder + "/C";
        WriteJournal(InstallFolderOf("APP", "C:\\APP") / kJournalName,
            { { LineKind::Magic, { "1" } }, { LineKind::Run, { "1", "APP", "C:\\APP" } },
                { LineKind::Dir, { c + "/APP" } },
                { LineKind::New, { c + "/APP/APP.EXE", "C:\\APP\\APP.EXE" } },
                { LineKind::Done, { c + "/APP/APP.EXE", "xxh3:1:00" } },
                { LineKind::New,
                    { c + "/WINDOWS/SYSTEM/SHARED.DLL", "C:\\WINDOWS\\SYSTEM\\SHARED.DLL" } },
                { LineKind::Done, { c + "/WINDOWS/SYSTEM/SHARED.DLL", "xxh3:2:01" } },
                { LineKind::End, { "complete" } } });
        WriteJournal(InstallFolderOf("APP", "C:\\TWO") / kJournalName,
            { { LineKind::Magic, { "1" } }, { LineKind::Run, { "2", "APP", "C:\\TWO" } },
                { LineKind::Uses,
                    { c + "/WINDOWS/SYSTEM/SHARED.DLL", "C:\\WINDOWS\\SYSTEM\\SHARED.DLL" } } });
        w.truth = journalsOf(w.appFolder, true);
        if (w.truth.size() != 2 || w.truth.front().uses.size() != 1)
            std::abort();
        return w;
    }();
    return world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const World& w = TheWorld();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = parseInstallIndex(bytes, true);
    if (parsed && parseInstallIndex(formatInstallIndex(*parsed), true) != parsed)
        std::abort();
    // The records alone read wherever the whole does, and the same.
    const auto records = parseInstallIndex(bytes, false);
    if (parsed) {
        std::vector<JournalSummary> bare = *parsed;
        for (JournalSummary& s : bare)
            s.uses.clear();
        if (records != bare)
            std::abort();
    }
    // Whatever the file holds, the readers get what the journals say.
    std::ofstream(w.appFolder / kIndexName, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (journalsOf(w.appFolder, true) != w.truth)
        std::abort();
    std::ofstream(w.appFolder / kIndexName, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::vector<JournalSummary> bare = w.truth;
    for (JournalSummary& s : bare)
        s.uses.clear();
    if (journalsOf(w.appFolder, false) != bare)
        std::abort();
    return 0;
}
