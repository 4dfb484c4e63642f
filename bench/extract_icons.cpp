// The icon extractor on a module with 5,000 group icons: counting, and the first screenful
// of the icon list box (12 x 6 = 72 icons), against icoutils' `wrestool -l` listing the same
// file in a process of its own.

#include "platform/dos/dos_namespace.h"
#include "platform/icons/extract_icon.h"
#include "platform/pictures/icon.h"
#include "tests/fixtures/icon_fixtures.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kIcons = 5000;
constexpr int kFirstScreen = 72;

struct Fixture {
    std::filesystem::path folder;
    std::filesystem::path host;
    std::string dosName = "X:\\ICONS5K.DLL";

    Fixture()
    {
        folder = std::filesystem::temp_directory_path()
            / ("velmora-bench-icons-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // Each group: a 16 x 16 and a 32 x 32 image, 16 colours, as old icon libraries have.
        std::vector<icon_fixtures::Group> groups;
        groups.reserve(kIcons);
        for (int i = 0; i < kIcons; ++i) {
            groups.push_back({ icon_fixtures::Dib(16, 16, 4, std::uint8_t(i)),
                icon_fixtures::Dib(32, 32, 4, std::uint8_t(i)) });
        }
        const auto bytes = icon_fixtures::BuildPe(groups, false);
        host = folder / "icons5k.dll";
        std::ofstream(host, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const auto map = folder / "drives.ini";
        std::ofstream(map) << "[Drives]\nX=" << folder.string() << ",fixed\n";
        setenv("VELMORA_DRIVE_MAP", map.c_str(), 1);
        DosNamespace::Instance().Reload();
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& Files()
{
    static Fixture fixture;
    return fixture;
}

void BM_CountIcons(benchmark::State& state)
{
    const std::string& name = Files().dosName;
    for (auto _ : state) {
        const int count = ExtractIconCount(name);
        if (count != kIcons)
            state.SkipWithError("wrong icon count");
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_CountIcons)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What the icon list box does for a load and its first paint.
void BM_CountAndExtractFirstScreen(benchmark::State& state)
{
    const std::string& name = Files().dosName;
    for (auto _ : state) {
        const int count = ExtractIconCount(name);
        for (int i = 0; i < kFirstScreen && i < count; ++i) {
            auto icon = ExtractIcon(name, i);
            if (!icon)
                state.SkipWithError("icon not extracted");
            benchmark::DoNotOptimize(icon);
        }
    }
}
BENCHMARK(BM_CountAndExtractFirstScreen)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same without decoding: the extractor's own share.
void BM_CountAndReadFirstScreenImages(benchmark::State& state)
{
    const std::string& name = Files().dosName;
    for (auto _ : state) {
        const int count = ExtractIconCount(name);
        for (int i = 0; i < kFirstScreen && i < count; ++i)
            benchmark::DoNotOptimize(ExtractIconImage(name, i));
    }
}
BENCHMARK(BM_CountAndReadFirstScreenImages)->Unit(benchmark::kMicrosecond)->UseRealTime();

// `wrestool -l FILE >/dev/null`, started without a shell.
void BM_WrestoolList(benchmark::State& state)
{
    const std::string file = Files().host.string();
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

BENCHMARK_MAIN();
