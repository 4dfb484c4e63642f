// Filling the Clipart file list from a folder of 10,000 files.

#include "platform/dos/dos_namespace.h"
#include "platform/widgets/file_list_box.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Times refilling a list box with the *.wmf names of one temporary folder, first with the folder's
// scan kept between passes, then with it dropped before each pass. The folder is built on first
// use, mapped as drive C: through a drive map of its own and made the current directory. Both
// benchmarks share it, so each calls TheFolder() before it creates its list.
struct Folder {
    std::filesystem::path base;
    Folder()
    {
        base = std::filesystem::temp_directory_path()
            / ("bench_file_list_" + std::to_string(::getpid()));
        const std::filesystem::path dir = base / "C" / "ART";
        std::filesystem::create_directories(dir);
        for (int i = 0; i < 10000; ++i) {
            // Nine in ten match the mask, in mixed case.
            const char* ext = i % 10 == 0 ? ".bmp" : (i % 2 ? ".WMF" : ".wmf");
            std::ofstream(dir / ("pic" + std::to_string(i) + ext)) << 'x';
        }
        std::ofstream(base / "drives.ini") << "[Drives]\nC=" << (base / "C").string() << ",fixed\n";
        // The map file is complete here, since its temporary stream closed with its statement.
        // Reload() needs both file and variable, and the directory change needs the drive.
        setenv("VELMORA_DRIVE_MAP", (base / "drives.ini").string().c_str(), 1);
        DosNamespace::Instance().Reload();
        DosNamespace::Instance().SetCurrentDir("C:\\ART");
    }
    ~Folder() { std::filesystem::remove_all(base); }
};

Folder& TheFolder()
{
    static Folder folder;
    return folder;
}

void BM_FillFileList(benchmark::State& state)
{
    TheFolder();
    TFileListBox list;
    list.SetMask("*.wmf");
    for (auto _ : state) {
        list.Update();
        benchmark::DoNotOptimize(list.Count());
    }
    // Of 10,000 files the 1,000 with .bmp fall outside the mask, so 9,000 are expected here.
    state.counters["files"] = list.Count();
}
BENCHMARK(BM_FillFileList)->Unit(benchmark::kMillisecond);

// A fresh listing each time: the folder's cached scan is dropped first.
void BM_FillFileListUncached(benchmark::State& state)
{
    Folder& folder = TheFolder();
    TFileListBox list;
    list.SetMask("*.wmf");
    for (auto _ : state) {
        DosNamespace::Instance().ForgetFolder(folder.base / "C" / "ART");
        list.Update();
        benchmark::DoNotOptimize(list.Count());
    }
}
BENCHMARK(BM_FillFileListUncached)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // Qt picks its platform while QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
