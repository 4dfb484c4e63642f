// SZDD expansion of a set of compressed files: ours (CopyLZFile through DosFile) against a
// plain reference that drives libmspack directly with a buffered write callback, the best
// a caller of the library can do. Both run in one process, on one set, so the ratio holds.
//
//   bench_szdd                       Google Benchmark of both on a set it makes (~200 files)
//   bench_szdd make DIR [FILES] [KB] make the set in DIR (mscompress)
//   bench_szdd ours DIR OUT          expand every DIR/*_ into OUT, ours
//   bench_szdd reference DIR OUT     the same through libmspack alone
//   bench_szdd plain DIR OUT         libmspack with a plain buffered write (no 1-byte path)

#include "bench/support/szdd_set.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/lz/lzexpand.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// --- Ours --------------------------------------------------------------------------------

std::uint64_t ExpandOurs(const fs::path& dir, const fs::path& out)
{
    auto& ns = DosNamespace::Instance();
    const std::string outDos = ns.ToDos(fs::absolute(out));
    if (outDos.empty())
        std::abort();
    LZStart();
    std::uint64_t total = 0;
    for (const fs::path& file : CompressedFiles(dir)) {
        DosFile in, target;
        if (!in.Open(ns.ToDos(fs::absolute(file)), DosFile::Mode::Read)
            || !target.Open(outDos + "\\" + file.filename().string(), DosFile::Mode::Create))
            std::abort();
        const long n = CopyLZFile(in, target);
        if (n < 0)
            std::abort();
        total += std::uint64_t(n);
    }
    LZDone();
    return total;
}

// No drive map: Z: is the host root, so every host path has a DOS name. The default C: goes
// into a throw-away folder rather than the user's data folder.
void UseHostRoot(const fs::path& scratch)
{
    setenv("VELMORA_DRIVE_MAP", (scratch / "no-drives.ini").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    DosNamespace::Instance().Reload();
}

struct BenchSet {
    fs::path base;
    BenchSet()
    {
        std::string pattern = (fs::temp_directory_path() / "velmora-bench-szdd-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        base = pattern;
        MakeSet(base / "set", 200, 500);
        fs::create_directories(base / "out");
        UseHostRoot(base);
    }
    ~BenchSet()
    {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

BenchSet& Set()
{
    static BenchSet set;
    return set;
}

void BM_ExpandOurs(benchmark::State& state)
{
    std::uint64_t bytes = 0;
    for (auto _ : state)
        bytes += ExpandOurs(Set().base / "set", Set().base / "out");
    state.SetBytesProcessed(std::int64_t(bytes));
}
BENCHMARK(BM_ExpandOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ExpandReference(benchmark::State& state)
{
    std::uint64_t bytes = 0;
    for (auto _ : state)
        bytes += ExpandReference(Set().base / "set", Set().base / "out");
    state.SetBytesProcessed(std::int64_t(bytes));
}
BENCHMARK(BM_ExpandReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ExpandReferencePlain(benchmark::State& state)
{
    std::uint64_t bytes = 0;
    for (auto _ : state)
        bytes += ExpandReference(Set().base / "set", Set().base / "out", false);
    state.SetBytesProcessed(std::int64_t(bytes));
}
BENCHMARK(BM_ExpandReferencePlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc >= 3) {
        MakeSet(argv[2], argc > 3 ? std::atoi(argv[3]) : 200, argc > 4 ? std::stoul(argv[4]) : 500);
        return 0;
    }
    if ((mode == "ours" || mode == "reference" || mode == "plain") && argc == 4) {
        const fs::path out = argv[3];
        fs::create_directories(out);
        if (mode != "ours") {
            ExpandReference(argv[2], out, mode == "reference");
            return 0;
        }
        const fs::path scratch = out / ".velmora";
        fs::create_directories(scratch);
        UseHostRoot(scratch);
        ExpandOurs(argv[2], out);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
