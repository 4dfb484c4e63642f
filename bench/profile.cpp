// Reading a setup list of 2,000 [FileList] entries the way the installer does: one profile
// call per value, and the key listing through the 12801-byte buffer. Writing the 4,080
// entries of a large ini.dat into one INI file: one read, the writes in order, one write.

#include "platform/profile/profile.h"

#include "platform/dos/dos_namespace.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntries = 2000;
const char kList[] = "C:\\SETUP\\SETUP.LST";

struct SetupList {
    std::filesystem::path base;
    std::vector<std::string> keys;
    SetupList()
    {
        base = std::filesystem::temp_directory_path()
            / ("bench_profile_" + std::to_string(::getpid()));
        const std::filesystem::path dir = base / "C" / "SETUP";
        std::filesystem::create_directories(base / "C" / "WINDOWS");
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / "SETUP.LST", std::ios::binary);
        out << "[Setup]\r\nTitle=Velmora Works\r\n\r\n[FileList]\r\n";
        for (int i = 0; i < kEntries; ++i) {
            const std::string key = "FILE" + std::to_string(10000 + i).substr(1) + ".DAT";
            keys.push_back(key);
            out << key << " = 1,DATA\\" << key << ",APP\\" << key << ",12345\r\n";
        }
        out << "\r\n[Groups]\r\nMain=Velmora Works\r\n";
        out.close();
        // A list on the source disk was written long before setup runs.
        std::filesystem::last_write_time(dir / "SETUP.LST",
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        std::ofstream(base / "drives.ini") << "[Drives]\nC=" << (base / "C").string() << ",fixed\n";
        setenv("VELMORA_DRIVE_MAP", (base / "drives.ini").string().c_str(), 1);
        DosNamespace::Instance().Reload();
    }
    ~SetupList() { std::filesystem::remove_all(base); }
};

SetupList& TheList()
{
    static SetupList list;
    return list;
}

void BM_ReadEveryValue(benchmark::State& state)
{
    const SetupList& list = TheList();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& key : list.keys)
            bytes += GetPrivateProfileString("FileList", key, "", 256, kList).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["keys"] = kEntries;
}
BENCHMARK(BM_ReadEveryValue)->Unit(benchmark::kMillisecond);

void BM_ListKeys(benchmark::State& state)
{
    TheList();
    for (auto _ : state) {
        const std::string names
            = GetPrivateProfileString("FileList", std::nullopt, "", 12801, kList);
        benchmark::DoNotOptimize(names.size());
    }
}
BENCHMARK(BM_ListKeys)->Unit(benchmark::kMicrosecond);

// 16 sections of 255 entries (the most one ini.dat level holds), into WIN.INI, as the INI
// stage writes them; the file is made afresh for every run.
void BM_IniDataIntoOneFile(benchmark::State& state)
{
    const SetupList& list = TheList();
    const std::filesystem::path win = list.base / "C" / "WINDOWS" / "WIN.INI";
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(win, std::ios::binary | std::ios::trunc)
            << "[windows]\r\nload=\r\nrun=\r\n\r\n[Desktop]\r\nWallpaper=(None)\r\n";
        state.ResumeTiming();
        ProfileEditor editor("WIN.INI", 127);
        for (int s = 0; s < 16; ++s) {
            const std::string section = "Section" + std::to_string(s);
            for (int e = 0; e < 255; ++e) {
                const auto r = editor.Write(section, "Key" + std::to_string(e),
                    "C:\\VELMORA\\FILE" + std::to_string(e) + ".DAT");
                benchmark::DoNotOptimize(r.previous.size());
            }
        }
        if (!editor.Commit())
            state.SkipWithError("WIN.INI not written");
    }
    state.counters["entries"] = 16 * 255;
}
BENCHMARK(BM_IniDataIntoOneFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
