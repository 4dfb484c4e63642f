// The icon extractor on modules with 500, 5,000 and 20,000 group icons: counting, and what the
// icon list box does for a load and one screenful of cells (12 x 6 = 72 icons), at the start
// of the module and at its end; against icoutils' `wrestool -l` listing the 5,000-icon file in
// a process of its own. Each iteration starts cold: the extractor forgets what it parsed.
//   bench_extract_icons make N OUT.DLL   writes the module of N groups and ends

#include "platform/dos/dos_namespace.h"
#include "platform/icons/extract_icon.h"
#include "platform/pictures/icon.h"
#include "tests/fixtures/icon_fixtures.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kScreen = 72;

// A PE module of `icons` groups, each a 16 x 16 and a 32 x 32 image of 16 colours, as old icon
// libraries have.
std::vector<std::uint8_t> ModuleBytes(int icons)
{
    std::vector<icon_fixtures::Group> groups;
    groups.reserve(std::size_t(icons));
    for (int i = 0; i < icons; ++i) {
        groups.push_back({ icon_fixtures::Dib(16, 16, 4, std::uint8_t(i)),
            icon_fixtures::Dib(32, 32, 4, std::uint8_t(i)) });
    }
    return icon_fixtures::BuildPe(groups, false);
}

class Fixture {
public:
    Fixture()
    {
        folder_ = std::filesystem::temp_directory_path()
            / ("velmora-bench-icons-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        const auto map = folder_ / "drives.ini";
        std::ofstream(map) << "[Drives]\nX=" << folder_.string() << ",fixed\n";
        setenv("VELMORA_DRIVE_MAP", map.c_str(), 1);
        DosNamespace::Instance().Reload();
    }
    ~Fixture() { std::filesystem::remove_all(folder_); }

    // The DOS name of a module with `icons` groups, made on first use.
    const std::string& Module(int icons)
    {
        auto& name = modules_[icons];
        if (!name.empty())
            return name;
        const auto bytes = ModuleBytes(icons);
        const std::string file = "icons" + std::to_string(icons) + ".dll";
        std::ofstream(folder_ / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // A module on disk is an old file; the extractor keeps only settled files' directories.
        std::filesystem::last_write_time(
            folder_ / file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        name = "X:\\" + file;
        return name;
    }
    std::filesystem::path Host(int icons)
    {
        return folder_ / ("icons" + std::to_string(icons) + ".dll");
    }

private:
    std::filesystem::path folder_;
    std::map<int, std::string> modules_;
};

Fixture& Files()
{
    static Fixture fixture;
    return fixture;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void BM_CountIcons(benchmark::State& state)
{
    const int icons = int(state.range(0));
    const std::string& name = Files().Module(icons);
    for (auto _ : state) {
        ForgetParsedIconModules();
        const int count = ExtractIconCount(name);
        if (count != icons)
            state.SkipWithError("wrong icon count");
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_CountIcons)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A load and the paint of the first or the last screen: the count, then one extraction per
// cell.
void Screen(benchmark::State& state, bool last, bool decode)
{
    const int icons = int(state.range(0));
    const std::string& name = Files().Module(icons);
    const int first = last ? icons - kScreen : 0;
    for (auto _ : state) {
        ForgetParsedIconModules();
        const int count = ExtractIconCount(name);
        for (int i = first; i < first + kScreen && i < count; ++i) {
            if (decode) {
                auto icon = ExtractIcon(name, i);
                if (!icon)
                    state.SkipWithError("icon not extracted");
                benchmark::DoNotOptimize(icon);
            } else {
                benchmark::DoNotOptimize(ExtractIconImage(name, i));
            }
        }
    }
}

void BM_CountAndExtractFirstScreen(benchmark::State& state)
{
    Screen(state, false, true);
}
void BM_CountAndExtractLastScreen(benchmark::State& state)
{
    Screen(state, true, true);
}
// The same without decoding: the extractor's own share.
void BM_CountAndReadFirstScreenImages(benchmark::State& state)
{
    Screen(state, false, false);
}
void BM_CountAndReadLastScreenImages(benchmark::State& state)
{
    Screen(state, true, false);
}
BENCHMARK(BM_CountAndExtractFirstScreen)->Apply(Sizes);
BENCHMARK(BM_CountAndExtractLastScreen)->Apply(Sizes);
BENCHMARK(BM_CountAndReadFirstScreenImages)->Apply(Sizes);
BENCHMARK(BM_CountAndReadLastScreenImages)->Apply(Sizes);

// `wrestool -l FILE >/dev/null`, started without a shell.
void BM_WrestoolList(benchmark::State& state)
{
    Files().Module(5000);
    const std::string file = Files().Host(5000).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = { const_cast<char*>("wrestool"), const_cast<char*>("-l"),
        const_cast<char*>(file.c_str()), nullptr };
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "wrestool", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("wrestool cannot be started (install icoutils)");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("wrestool failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_WrestoolList)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

// `bench_extract_icons make N OUT.DLL` writes the module of N groups, for timing whole
// programs on it; anything else runs the benchmarks.
int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "make") {
        const auto bytes = ModuleBytes(std::atoi(argv[2]));
        std::ofstream(argv[3], std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
