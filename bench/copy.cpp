// The copy box's engine against plain loops over the same files, in one run: 1 GiB in 100 files,
// and 10,000 files of 4 KiB and of 392 bytes (also through the copy box's window, whose drawing
// must not be what the copy waits for). Data is made once in a temporary folder, and the targets
// already exist, as when a set is copied again. Two loops: one truncates each target and writes
// it in place (a failure leaves it half written), the other gives the engine's guarantee by
// writing a temporary file and renaming it over the target.
//
// Each benchmark is one pass over its set; scripts/bench repeats them in shuffled turns and
// pairs the passes.
//
//   bench_copy --benchmark_filter=Large     (about 3 x 1 GiB of writes)
//   xvfb-run bench_copy --benchmark_filter=Tiny     (the form on a real X server)

#include "dialogs/copy_box.h"
#include "dialogs/copy_engine.h"
#include "platform/dos/dos_namespace.h"
#include "platform/ui/ui_service.h"

#include <QApplication>
#include <QDialog>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// No boxes are expected in a clean run; one would mean the figures are meaningless.
class bench_NullUi : public UiService {
public:
    int MessageBox(const MessageBoxRequest& request) override
    {
        std::fprintf(stderr, "unexpected box: %s\n", request.text.c_str());
        std::abort();
    }
    int ShowModal(QDialog&) override { return mrCancel; }
    std::optional<std::string> SelectDirectory(const std::string&) override { return {}; }
    std::optional<std::string> ChooseFile(const FileDialogRequest&) override { return {}; }
    // The copy box's own message processing, so the window route draws as it would for real.
    void ProcessMessages() override { QCoreApplication::processEvents(); }
};

struct bench_Set {
    char letter; // source drive; the target is the next letter
    fs::path source;
    fs::path target;
    std::vector<std::string> names;
    std::uint64_t bytes = 0; // of one pass over the set
};

bool bench_made = false;

const fs::path& bench_Base()
{
    static const fs::path base = [] {
        std::string pattern = (fs::temp_directory_path() / "velmora-bench-copy-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        // A private, empty namespace: no drive map of the user's, C: made inside the folder.
        setenv("VELMORA_DRIVE_MAP", (fs::path(pattern) / "none.ini").c_str(), 1);
        setenv("XDG_DATA_HOME", (fs::path(pattern) / "data").c_str(), 1);
        static bench_NullUi ui;
        SetUiService(&ui);
        bench_made = true;
        return fs::path(pattern);
    }();
    return base;
}

void bench_WriteFile(const fs::path& path, std::size_t size, unsigned seed)
{
    std::vector<char> block(std::min(size, std::size_t(1) << 20));
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + seed * 7) & 0xFF);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        const std::size_t n = std::min(block.size(), size - done);
        if (std::fwrite(block.data(), 1, n, f) != n)
            std::abort();
        done += n;
    }
    std::fclose(f);
}

bench_Set bench_MakeSet(char letter, const char* name, std::size_t count, std::size_t size)
{
    bench_Set set { letter, bench_Base() / name / "src", bench_Base() / name / "dst", {} };
    fs::create_directories(set.source);
    fs::create_directories(set.target / "ENGINE");
    fs::create_directories(set.target / "PLAIN");
    fs::create_directories(set.target / "GUARDED");
    fs::create_directories(set.target / "WINDOW");
    for (std::size_t i = 0; i < count; ++i) {
        char file[16];
        std::snprintf(file, sizeof file, "F%05zu.BIN", i);
        set.names.emplace_back(file);
        bench_WriteFile(set.source / file, size, unsigned(i));
        // Both loops replace files already there, so every timed iteration does the same work.
        fs::copy_file(set.source / file, set.target / "ENGINE" / file);
        fs::copy_file(set.source / file, set.target / "PLAIN" / file);
        fs::copy_file(set.source / file, set.target / "GUARDED" / file);
        set.bytes += size;
        fs::copy_file(set.source / file, set.target / "WINDOW" / file);
    }
    auto& ns = DosNamespace::Instance();
    ns.MapDrive(letter, set.source, DRIVE_FIXED);
    ns.MapDrive(char(letter + 1), set.target, DRIVE_FIXED);
    return set;
}

const bench_Set& bench_Large()
{
    static const bench_Set set = bench_MakeSet('L', "large", 100, (std::size_t(1) << 30) / 100);
    return set;
}

const bench_Set& bench_Small()
{
    static const bench_Set set = bench_MakeSet('S', "small", 10000, 4096);
    return set;
}

const bench_Set& bench_Tiny()
{
    static const bench_Set set = bench_MakeSet('W', "tiny", 10000, 392);
    return set;
}

// Writes of the run before are put to disk outside the timing, so no figure pays for the
// writeback of another.
void bench_Settle(benchmark::State& state)
{
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
}

void bench_Engine(benchmark::State& state, const bench_Set& set)
{
    TCopyEngine engine;
    engine.SourceDir = std::string(1, set.letter) + ":\\";
    engine.TargetDir = std::string(1, char(set.letter + 1)) + ":\\ENGINE";
    engine.FileList = set.names;
    TNullCopyProgress progress;
    for (auto _ : state) {
        bench_Settle(state);
        if (engine.Run(progress) != TCopyResult::Completed)
            state.SkipWithError("the run did not complete");
    }
    state.SetBytesProcessed(std::int64_t(set.bytes * state.iterations()));
}

// The copy box as the Clipart page runs it: the progress form shown and drawn, messages
// processed between files.
void bench_Window(benchmark::State& state, const bench_Set& set)
{
    TCCopyBoxDlg box;
    box.SourceDir = std::string(1, set.letter) + ":\\";
    box.TargetDir = std::string(1, char(set.letter + 1)) + ":\\WINDOW";
    box.FileList = set.names;
    for (auto _ : state) {
        bench_Settle(state);
        if (box.Execute() != TCopyResult::Completed)
            state.SkipWithError("the run did not complete");
    }
    state.SetBytesProcessed(std::int64_t(set.bytes * state.iterations()));
}

// Copies one open file into another in 32 KiB blocks.
void bench_Pump(int in, int out, std::vector<char>& buffer)
{
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0)
            std::abort();
        if (got == 0)
            break;
        if (::write(out, buffer.data(), std::size_t(got)) != got)
            std::abort();
    }
}

// What any program would do: open, truncate the target and write it in 32 KiB blocks, close.
void bench_Plain(benchmark::State& state, const bench_Set& set)
{
    std::vector<char> buffer(kCopyBlockSize);
    for (auto _ : state) {
        bench_Settle(state);
        for (const std::string& n : set.names) {
            const int in = ::open((set.source / n).c_str(), O_RDONLY | O_CLOEXEC);
            const int out = ::open(
                (set.target / "PLAIN" / n).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (in < 0 || out < 0)
                std::abort();
            bench_Pump(in, out, buffer);
            ::close(in);
            ::close(out);
        }
    }
    state.SetBytesProcessed(std::int64_t(set.bytes * state.iterations()));
}

// The least a program does that never leaves a target half written: the copy goes to a new
// file beside the target and is renamed over it once whole.
void bench_Guarded(benchmark::State& state, const bench_Set& set)
{
    std::vector<char> buffer(kCopyBlockSize);
    for (auto _ : state) {
        bench_Settle(state);
        for (const std::string& n : set.names) {
            const fs::path target = set.target / "GUARDED" / n;
            const std::string temp = target.string() + ".tmp";
            const int in = ::open((set.source / n).c_str(), O_RDONLY | O_CLOEXEC);
            const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (in < 0 || out < 0)
                std::abort();
            bench_Pump(in, out, buffer);
            ::close(in);
            if (::close(out) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
                std::abort();
        }
    }
    state.SetBytesProcessed(std::int64_t(set.bytes * state.iterations()));
}

void BM_CopyLarge_Engine(benchmark::State& state)
{
    bench_Engine(state, bench_Large());
}
void BM_CopyLarge_Plain(benchmark::State& state)
{
    bench_Plain(state, bench_Large());
}
void BM_CopyLarge_Guarded(benchmark::State& state)
{
    bench_Guarded(state, bench_Large());
}
void BM_CopySmall_Guarded(benchmark::State& state)
{
    bench_Guarded(state, bench_Small());
}
void BM_CopySmall_Engine(benchmark::State& state)
{
    bench_Engine(state, bench_Small());
}
void BM_CopySmall_Plain(benchmark::State& state)
{
    bench_Plain(state, bench_Small());
}
void BM_CopySmall_Window(benchmark::State& state)
{
    bench_Window(state, bench_Small());
}
void BM_CopyTiny_Plain(benchmark::State& state)
{
    bench_Plain(state, bench_Tiny());
}
void BM_CopyTiny_Guarded(benchmark::State& state)
{
    bench_Guarded(state, bench_Tiny());
}
void BM_CopyTiny_Engine(benchmark::State& state)
{
    bench_Engine(state, bench_Tiny());
}
void BM_CopyTiny_Window(benchmark::State& state)
{
    bench_Window(state, bench_Tiny());
}

} // namespace

BENCHMARK(BM_CopyLarge_Plain)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyLarge_Guarded)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyLarge_Engine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopySmall_Plain)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopySmall_Guarded)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopySmall_Engine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopySmall_Window)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyTiny_Plain)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyTiny_Guarded)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyTiny_Engine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyTiny_Window)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The window route needs a display; without one Qt's offscreen platform stands in.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (bench_made) {
        std::error_code ec;
        fs::remove_all(bench_Base(), ec);
    }
    return 0;
}
