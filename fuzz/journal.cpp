// Install journals of any content, as a damaged or hand-edited file would be: every line
// must parse or be refused without a crash, what parsed must write back to a line that parses
// the same, and the gate's check of a host path a line names must answer without touching it.

#include "setup/journal/journal.h"

#include "fuzz/scratch_home.h"
#include "setup/journal/install_gate.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// The scope of drives and XDG folders in a temporary folder of its own, so the harness never
// makes the default C: in the home of whoever runs it.
const ChangeScope& Scope()
{
    static const ChangeScope scope = [] {
        const std::string& folder = FuzzScratchHome();
        fs::create_directories(fs::path(folder) / "C");
        std::ofstream(folder + "/drives.ini") << "[Drives]\nC=" << folder << "/C,fixed\n";
        return ChangeScope::Current();
    }();
    return scope;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Only what the check does to a name is fuzzed, never a removal.
    const ChangeScope& scope = Scope();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (at <= bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        const std::string line(
            bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (const auto entry = ParseJournalLine(line)) {
            if (ParseJournalLine(FormatJournalLine(*entry)) != entry)
                std::abort();
            if (!entry->fields.empty())
                (void)scope.RefusalOfHost(entry->Field(0), entry->Field(entry->fields.size() - 1));
        }
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return 0;
}
