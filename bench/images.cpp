// Disk and CD images as drives: the root folder of a 650 MB CD image shown (the image opened
// afresh each time), and an unattended install from three floppy images against the same
// install from three folders, each a whole run of the setup program.

#include "platform/dos/dos_namespace.h"
#include "platform/images/disk_image.h"

#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> made; // the scratch folders to remove at the end

// mkdtemp replaces the six X's in the string itself, so `pattern` holds the real folder name only
// after the call. The name is then noted in `made`, which main walks at the end; a scratch folder
// made any other way would stay on the disk.
fs::path ScratchFolder(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    made.emplace_back(pattern);
    return pattern;
}

// True only if the program started, ended by itself and returned 0. The arguments go over as a
// list with no shell between, so paths with spaces need no quoting.
bool Run(const std::string& program, const QStringList& args, const fs::path& workDir = {},
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workDir.empty())
        process.setWorkingDirectory(QString::fromStdString(workDir.string()));
    process.start(QString::fromStdString(program), args);
    // The wait blocks without an event loop, for at most 600,000 ms, ten minutes. It is also false
    // for a program that could not be started, and the exit code counts only after a normal exit,
    // so the order of the tests matters.
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// --- A 650 MB clipart CD ----------------------------------------------------------------
// 40 folders of 100 pictures each beside one large file that makes up the size.

struct Cd {
    fs::path base;
    // Empty when the image could not be made; both CD benchmarks test this before their loops.
    fs::path iso;
};

// Built on the first call and kept for the rest of the run. The benchmarks call it ahead of their
// timed loops, so making the image is in no figure.
const Cd& Clipart()
{
    static Cd cd = [] {
        Cd c;
        c.base = ScratchFolder("bench-images-cd");
        const fs::path src = c.base / "src";
        std::string picture(2000, 'w');
        for (int f = 0; f < 40; ++f) {
            const fs::path folder = src / ("Category " + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < 100; ++i)
                std::ofstream(folder / ("Picture " + std::to_string(i) + ".wmf")) << picture;
        }
        std::ofstream(src / "README.TXT") << "clipart\r\n";
        // Holes read as zeros: the image still holds every byte of it.
        fs::create_directories(src / "VIDEO");
        {
            // resize_file needs a file that exists, so an empty one is made and closed first.
            std::ofstream(src / "VIDEO" / "INTRO.AVI");
        }
        // 640 x 2^20 = 671,088,640 bytes; with 4,000 pictures of 2,000 bytes that comes to about
        // 648 MiB.
        fs::resize_file(src / "VIDEO" / "INTRO.AVI", 640ull << 20);
        c.iso = c.base / "clipart.iso";
        // -J adds Joliet names, which keep long names with spaces such as "Picture 12.wmf".
        if (!Run("xorriso",
                { "-as", "mkisofs", "-quiet", "-J", "-V", "CLIPART", "-o",
                    QString::fromStdString(c.iso.string()), QString::fromStdString(src.string()) }))
            c.iso.clear();
        fs::remove_all(src);
        return c;
    }();
    return cd;
}

void BM_CdRoot650_Open(benchmark::State& state)
{
    const Cd& cd = Clipart();
    if (cd.iso.empty()) {
        state.SkipWithError("xorriso could not make the image");
        return;
    }
    for (auto _ : state) {
        // Opened inside the loop and closed at the end of each pass, so every pass pays for both.
        ImageDisk disk = OpenImageDisk(cd.iso);
        benchmark::DoNotOptimize(disk.image->List(disk.rootId).size());
    }
    state.counters["image_MB"] = double(fs::file_size(cd.iso)) / (1 << 20);
}

// The same through the DOS namespace, as the Clipart page's lists ask for it.
void BM_CdRoot650_Drive(benchmark::State& state)
{
    const Cd& cd = Clipart();
    if (cd.iso.empty()) {
        state.SkipWithError("xorriso could not make the image");
        return;
    }
    DosNamespace& dos = DosNamespace::Instance();
    for (auto _ : state) {
        // Mapping and unmapping are part of the timed pass, and no pass finds the drive still
        // mapped from the one before.
        dos.MapDrive('D', cd.iso, DRIVE_CDROM);
        benchmark::DoNotOptimize(dos.ListDirectory("D:\\").size());
        benchmark::DoNotOptimize(dos.VolumeLabel('D'));
        dos.UnmapDrive('D');
    }
}

// --- Three floppies ---------------------------------------------------------------------

struct Floppies {
    fs::path base;
    std::vector<fs::path> folders;
    // Holds three entries only if every disk was made; see the test in BM_ThreeFloppies_Images.
    std::vector<fs::path> images;
};

const Floppies& Set()
{
    static Floppies s = [] {
        Floppies f;
        f.base = ScratchFolder("bench-images-set");
        // A fixed seed gives the same file contents in every run.
        std::mt19937 gen { 3 };
        std::string list = "[Options]\r\nAppname=Floppies\r\nDefaultDir=C:\\FLOPPIES\r\n"
                           "[FileList]\r\n";
        for (int d = 1; d <= 3; ++d) {
            const fs::path folder = f.base / "folders" / ("DISK" + std::to_string(d));
            fs::create_directories(folder);
            for (int i = 0; i < 26; ++i) {
                const std::string name = "D" + std::to_string(d) + "F" + std::to_string(i) + ".DAT";
                // 26 files of 51,200 bytes are 1,331,200 bytes a disk, which leaves room on a
                // 1,440 KB floppy for the file system and, on the first, SETUP.LST.
                std::string bytes(50 * 1024, '\0');
                for (char& c : bytes)
                    c = char(gen());
                std::ofstream(folder / name, std::ios::binary) << bytes;
                list += name + "=\r\n";
            }
            f.folders.push_back(folder);
        }
        // Written once the list names all 78 files, and before the images are made, since those
        // are filled from these folders.
        std::ofstream(f.folders[0] / "SETUP.LST", std::ios::binary) << list;
        for (int d = 1; d <= 3; ++d) {
            const fs::path image = f.base / "images" / ("DISK" + std::to_string(d) + ".IMG");
            fs::create_directories(image.parent_path());
            const QString img = QString::fromStdString(image.string());
            bool ok = Run("mformat", { "-C", "-f", "1440", "-i", img, "::" });
            // After one failure `ok` stays false and the remaining copies are not started.
            for (const auto& e : fs::directory_iterator(f.folders[std::size_t(d - 1)]))
                ok = ok
                    && Run("mcopy",
                        { "-m", "-i", img, QString::fromStdString(e.path().string()), "::" });
            // A failure empties the list, but later disks are still added: if disk 2 fails, disk 3
            // alone remains.
            if (!ok)
                f.images.clear();
            else
                f.images.push_back(image);
        }
        fs::create_directories(f.base / "C" / "WINDOWS" / "SYSTEM");
        std::ofstream(f.base / "drives.ini") << "[Drives]\nC=" << (f.base / "C").string() << "\n";
        return f;
    }();
    return s;
}

// Times whole setup runs from `firstDisk`. The drive map, data, configuration and home of the
// child process all lie in the scratch folder, so C:\FLOPPIES lands there and not in the user's
// own folders.
void InstallFrom(benchmark::State& state, const fs::path& firstDisk)
{
    const Floppies& f = Set();
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_DRIVE_MAP", QString::fromStdString((f.base / "drives.ini").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((f.base / "data").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((f.base / "config").string()));
    env.insert("HOME", QString::fromStdString(f.base.string()));
    for (auto _ : state) {
        // Each pass must install onto a drive without the last result. Removing it and flushing
        // pending writes stay outside the timing.
        state.PauseTiming();
        fs::remove_all(f.base / "C" / "FLOPPIES");
        fs::remove_all(f.base / "data");
        ::sync();
        state.ResumeTiming();
        if (!Run(SETUP_PROGRAM,
                { QString::fromStdString(firstDisk.string()), "--silent", "--dir", "C:\\FLOPPIES" },
                {}, env)) {
            state.SkipWithError("the install did not succeed");
            break;
        }
    }
    // 3 disks x 26 files x 50 KiB, or 3,993,600 bytes a pass; SETUP.LST is not counted.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 78 * 50 * 1024);
}

void BM_ThreeFloppies_Folders(benchmark::State& state)
{
    InstallFrom(state, Set().folders[0]);
}

void BM_ThreeFloppies_Images(benchmark::State& state)
{
    // Compared with 3 and not tested for emptiness, because a failed disk can leave one or two
    // images behind.
    if (Set().images.size() != 3) {
        state.SkipWithError("mtools could not make the images");
        return;
    }
    InstallFrom(state, Set().images[0]);
}

BENCHMARK(BM_CdRoot650_Open)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CdRoot650_Drive)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// The install runs in a child process, whose work is missing from this process's CPU time, so the
// rate has to come from the wall clock.
BENCHMARK(BM_ThreeFloppies_Folders)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ThreeFloppies_Images)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Only fixtures that a chosen benchmark asked for were built, so a filter on the CD alone
    // leaves one folder here.
    for (const fs::path& folder : made)
        fs::remove_all(folder);
    return 0;
}
