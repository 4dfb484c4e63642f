// Case-blind resolution of every name of one folder through the DOS namespace. Names are
// asked for in upper case while the host has them in mixed case, so each one misses the
// exact-name stat and goes through the folder's cached listing; the cost per name must not
// grow with the folder. Names deep in folders cost one look at the name itself while the
// folders are remembered.

#include "platform/dos/dos_namespace.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path base;
    std::vector<std::string> dosNames; // as a DOS program would type them
    std::vector<std::string> exactNames; // in the host's own case
};

Folder MakeFolder(std::size_t count)
{
    Folder f;
    std::string pattern = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    f.base = pattern;
    fs::create_directories(f.base / "Clipart");
    std::mt19937 rng(1234);
    const std::string stems[] = { "Arrow", "Balloon", "Castle", "Dragon", "Eagle", "Flower" };
    const std::string exts[] = { ".Wmf", ".BMP", ".ico", ".Ico" };
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = stems[i % 6] + std::to_string(i) + exts[i % 4];
        for (char& c : name) {
            if (std::isalpha(static_cast<unsigned char>(c)) && (rng() & 1))
                c = static_cast<char>(std::islower(static_cast<unsigned char>(c))
                        ? std::toupper(c)
                        : std::tolower(c));
        }
        std::ofstream(f.base / "Clipart" / name).put('x');
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        f.dosNames.push_back("X:\\CLIPART\\" + upper);
        f.exactNames.push_back("X:\\Clipart\\" + name);
    }
    DosNamespace::Instance().MapDrive('X', f.base, DRIVE_FIXED);
    return f;
}

void Resolve(benchmark::State& state, bool upperCase)
{
    const Folder f = MakeFolder(static_cast<std::size_t>(state.range(0)));
    const auto& names = upperCase ? f.dosNames : f.exactNames;
    auto& ns = DosNamespace::Instance();
    for (const auto& name : names) {
        if (!ns.FileExists(name)) {
            state.SkipWithError("name not resolved");
            break;
        }
    }
    for (auto _ : state) {
        for (const auto& name : names)
            benchmark::DoNotOptimize(ns.ToHost(name));
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(names.size()));
    ns.UnmapDrive('X');
    std::error_code ec;
    fs::remove_all(f.base, ec);
}

void BM_ResolveMixedCaseFromUpper(benchmark::State& state)
{
    Resolve(state, true);
}

void BM_ResolveExactNames(benchmark::State& state)
{
    Resolve(state, false);
}

// Names three folders down, as an install's files are: each folder resolved component by
// component for every name, or once while a ResolvedFolders lives.
void ResolveDeep(benchmark::State& state, bool remembered)
{
    std::string pattern = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    const fs::path base = pattern;
    const fs::path folder = base / "Apps" / "Vendor" / "Data";
    fs::create_directories(folder);
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "F" + std::to_string(i) + ".DAT";
        std::ofstream(folder / name).put('x');
        names.push_back("X:\\APPS\\VENDOR\\DATA\\" + name);
    }
    auto& ns = DosNamespace::Instance();
    ns.MapDrive('X', base, DRIVE_FIXED);
    {
        std::optional<ResolvedFolders> scope;
        if (remembered)
            scope.emplace();
        for (auto _ : state)
            for (const auto& name : names)
                benchmark::DoNotOptimize(ns.FileExists(name));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
    ns.UnmapDrive('X');
    std::error_code ec;
    fs::remove_all(base, ec);
}

void BM_ResolveDeepEachTime(benchmark::State& state)
{
    ResolveDeep(state, false);
}

void BM_ResolveDeepFoldersOnce(benchmark::State& state)
{
    ResolveDeep(state, true);
}

} // namespace

BENCHMARK(BM_ResolveDeepEachTime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveDeepFoldersOnce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveMixedCaseFromUpper)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveExactNames)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
