// ini.dat files of any content: reading one must not crash, read past the end, hang or
// allocate without bound, and what it read, written back, must read the same.

#include "setup/run/ini_data.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Writes a string; false when it does not fit one length byte.
bool PutString(std::string& out, const std::string& s)
{
    if (s.size() > 255)
        return false;
    out += static_cast<char>(s.size());
    out += static_cast<char>(s.size());
    out += s;
    return true;
}

void PutCount(std::string& out, std::size_t n)
{
    out += static_cast<char>(n & 0xFF);
    out += '\0';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniData parsed;
    try {
        parsed = ParseIniData(bytes, "A:ini.dat");
    } catch (const EIniDataError&) {
        return 0;
    }
    // At most 255 files, each at most 255 sections of at most 255 entries.
    if (parsed.size() > 255)
        std::abort();
    for (const IniDataFile& file : parsed) {
        if (file.sections.size() > 255)
            std::abort();
        for (const IniDataSection& section : file.sections) {
            if (section.entries.size() > 255)
                std::abort();
        }
    }
    std::string again;
    bool fits = true;
    PutCount(again, parsed.size());
    for (const IniDataFile& file : parsed) {
        fits = fits && PutString(again, file.name);
        PutCount(again, file.sections.size());
        for (const IniDataSection& section : file.sections) {
            fits = fits && PutString(again, section.name);
            PutCount(again, section.entries.size());
            for (const std::string& entry : section.entries)
                fits = fits && PutString(again, entry);
        }
    }
    if (fits && ParseIniData(again, "A:ini.dat") != parsed)
        std::abort();
    return 0;
}
