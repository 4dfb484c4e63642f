// An unattended install of 2,000 compressed files (about 200 MB expanded) from two disks,
// against the msexpand tool doing the same expansions plus the copying; and what the install
// journal costs, against the limits of the same work.

#include "bench/support/szdd_set.h"
#include "platform/dos/dos_namespace.h"
#include "platform/ui/ui_service.h"
#include "setup/journal/journal.h"
#include "setup/run/setup_run.h"
#include "setup/stages/install_sequence.h"
#include "setup/view/backdrop.h"
#include "setup/view/silent_view.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Times unattended runs of the setup code against command line tools and libmspack doing
// comparable work. Data() builds a two-disk compressed set and Sets() two one-disk sets, each once
// on first use, before any timed loop. UseDrives() points the DOS namespace at one of them, and
// RunSilent() then performs a single install from A: to C:. Drives, environment variables and the
// journal switch belong to the whole process, so every install benchmark sets up its drives again
// before its loop. The timer is paused by the caller and restarted inside RunSilent(), just before
// the setup starts.
constexpr int kFiles = 2000;
constexpr int kDistinct = 32; // compressed once each by mscompress, then reused under new names
constexpr std::size_t kFileSize = 100 * 1024;

struct DataSet {
    fs::path base;
    fs::path disks[2];
    fs::path driveC;
    std::uint64_t expandedBytes = 0;
};

// Gives the name without its last character: callers add "_" for a compressed file (F0007.DA_) or
// "T" for a plain one (F0007.DAT). The buffer suits the four-digit indexes used here.
std::string FileName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.DA", i);
    return name;
}

// Text-like contents so the compression ratio is that of ordinary program files.
std::string Contents(int seed)
{
    static const char* const words[] = { "install", "disk", "program", "manager", "window", "file",
        "copy", "expand", "setup", "group", "item", "alias", "task", "INI", "path" };
    // The seed fixes the text, so the same index gives the same contents in every run.
    std::mt19937 gen { static_cast<unsigned>(seed) };
    std::string s;
    while (s.size() < kFileSize) {
        s += words[gen() % 15];
        s += gen() % 9 == 0 ? "\r\n" : " ";
        if (gen() % 5 == 0)
            s += std::to_string(gen() % 100000);
    }
    // The loop stops only after passing the size, so the surplus is cut off. Each file expands to
    // exactly 102,400 bytes, which expandedBytes relies on.
    s.resize(kFileSize);
    return s;
}

// A new folder under the temporary folder.
fs::path ScratchFolder(const std::string& prefix)
{
    // mkdtemp replaces the X's inside this string, so after the call it holds the real folder
    // name.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

const DataSet& Data()
{
    static DataSet data = [] {
        DataSet d;
        d.base = ScratchFolder("bench-install");
        d.disks[0] = d.base / "DISK1";
        d.disks[1] = d.base / "DISK2";
        d.driveC = d.base / "C";
        for (const auto& p :
            { d.disks[0], d.disks[1], d.driveC / "WINDOWS" / "SYSTEM", d.base / "packed" })
            fs::create_directories(p);
        std::vector<std::string> packed;
        for (int k = 0; k < kDistinct; ++k) {
            fs::path plain = d.base / "packed" / ("P" + std::to_string(k) + ".DAT");
            std::ofstream(plain, std::ios::binary) << Contents(k);
            std::string cmd = "mscompress '" + plain.string() + "' >/dev/null";
            if (std::system(cmd.c_str()) != 0)
                std::abort();
            fs::path out = plain;
            out += "_";
            std::ifstream in(out, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            std::string b = bytes.str();
            b[9] = 'T'; // the recorded name: F0000.DA_ expands to F0000.DAT
            packed.push_back(b);
        }
        std::string list = "[Options]\r\nAppname=Bench\r\nDefaultDir=C:\\BENCH\r\n[FileList]\r\n";
        for (int i = 0; i < kFiles; ++i) {
            // Files 0 to 999 go to DISK1 and 1000 to 1999 to DISK2, so an install has to change
            // disks once. Contents repeat every 32 files: file 33 has the same bytes as file 1.
            std::ofstream(d.disks[i < kFiles / 2 ? 0 : 1] / (FileName(i) + "_"), std::ios::binary)
                << packed[std::size_t(i % kDistinct)];
            list += FileName(i) + "_=\r\n";
        }
        // Only the first disk carries the list, and it names the files of both disks.
        std::ofstream(d.disks[0] / "SETUP.LST", std::ios::binary) << list;
        d.expandedBytes = std::uint64_t(kFiles) * kFileSize;

        // The map names no drives; UseDrives() adds C: and A: itself after loading it.
        std::ofstream(d.base / "drives.ini") << "[Drives]\n";
        return d;
    }();
    return data;
}

// Drive C: and a removable A: holding `disks`, journals and settings in `base`.
void UseDrives(const fs::path& base, const fs::path& driveC, const std::vector<fs::path>& disks)
{
    // The variable must be set before Reload(), so that the namespace reads this set's map and not
    // the user's.
    setenv("VELMORA_DRIVE_MAP", (base / "drives.ini").c_str(), 1);
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    DosNamespace& dos = DosNamespace::Instance();
    dos.Reload();
    dos.MapDrive('C', driveC, DRIVE_FIXED);
    // The list must not be empty, because front() is taken from it. A: is mapped to the first
    // disk, then given the whole set for later disk changes.
    dos.MapDrive('A', disks.front(), DRIVE_REMOVABLE);
    dos.SetDiskSet('A', disks);
}

// One unattended install from A: into `destination`, timed from the start of the run to its
// end; the caller has paused the timing and finds it running again.
bool RunSilent(benchmark::State& state, const std::string& destination)
{
    DosNamespace& dos = DosNamespace::Instance();
    // An earlier install from two disks can leave the second one in the drive, so every run puts
    // the first back.
    dos.InsertDisk('A', 0);
    dos.SetCurrentDir("A:\\");
    SetupRun run;
    SetProgramPath("A:\\SETUP.EXE");
    std::ostringstream log;
    SilentView silent(log, destination);
    // The view is a local object, so the previous service has to be put back before this function
    // returns; otherwise the global service would point at a dead object.
    UiService* previous = SetUiService(&silent);
    // The form is built and titled while the timer is paused, so that its construction is not part
    // of the figure. It is declared after the run it refers to, and so is destroyed before it.
    auto mainForm = std::make_unique<TfrmMain>(run);
    mainForm->SetAutoStart(false);
    mainForm->SetTitle();
    state.ResumeTiming();

    StartSetup(run, silent);

    // Restoring the service and printing the log of a failed run are kept out of the figure.
    state.PauseTiming();
    SetUiService(previous);
    const bool ok = run.RunOutcome == SetupOutcome::Success;
    if (!ok) {
        std::fprintf(stderr, "%s\n", log.str().c_str());
        state.SkipWithError("the install did not succeed");
    }
    // The caller's next pass opens with PauseTiming(), which expects a running timer.
    state.ResumeTiming();
    return ok;
}

void BM_SilentInstall(benchmark::State& state)
{
    const DataSet& d = Data();
    UseDrives(d.base, d.driveC, { d.disks[0], d.disks[1] });
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass installs into a folder that does not exist yet, so no pass replaces the files
        // of the one before.
        fs::remove_all(d.driveC / "BENCH");
        if (!RunSilent(state, "C:\\BENCH"))
            break;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * d.expandedBytes));
}

// The same result by hand: copy each disk's files into the destination, expand them there
// with msexpand (one run a disk), drop the compressed copies.
void BM_MsexpandAndCopy(benchmark::State& state)
{
    const DataSet& d = Data();
    fs::path target = d.base / "manual";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        // Creating the target folder is timed here, as the install also has to create its own.
        state.ResumeTiming();
        fs::create_directories(target);
        for (const auto& disk : d.disks) {
            // The shell changes into the target first, so bare file names are enough. At ten
            // characters a name with its space, a disk's 1,000 files add about 10,000 characters
            // to the command.
            std::string cmd = "cd '" + target.string() + "' && msexpand";
            std::vector<fs::path> copies;
            for (const auto& e : fs::directory_iterator(disk)) {
                // This leaves out SETUP.LST, which lies on the first disk among the compressed
                // files.
                if (e.path().extension() != ".DA_")
                    continue;
                fs::copy_file(e.path(), target / e.path().filename());
                cmd += " " + e.path().filename().string();
                copies.push_back(target / e.path().filename());
            }
            cmd += " >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0)
                state.SkipWithError("msexpand failed");
            // Deleting the compressed copies is timed too, since it is part of reaching the same
            // result as the install.
            for (const auto& c : copies)
                fs::remove(c);
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * d.expandedBytes));
}

// --- What the journal costs -------------------------------------------------------------
// The same unattended install with and without its journal, against the limits: 201 SZDD
// files (about 100 MB expanded) against libmspack with a buffered write, and 1,000 plain
// files of 4 KB against cp and one sync -f of the target's file system.

constexpr int kSmallFiles = 1000;
constexpr std::size_t kSmallSize = 4096;

struct JournalSets {
    fs::path base;
    fs::path szdd; // the first (only) disk of each set
    fs::path small;
    fs::path driveC;
};

// The application name also becomes the default folder: "SZDD" gives C:\SZDD. InstallSet() uses
// the same name for its destination and for the folder it deletes between passes.
std::string SetupList(const std::string& app, const std::vector<std::string>& names)
{
    std::string list
        = "[Options]\r\nAppname=" + app + "\r\nDefaultDir=C:\\" + app + "\r\n[FileList]\r\n";
    for (const std::string& name : names)
        list += name + "=\r\n";
    return list;
}

const JournalSets& Sets()
{
    static JournalSets sets = [] {
        JournalSets s;
        s.base = ScratchFolder("bench-journal");
        s.szdd = s.base / "szdd" / "DISK1";
        s.small = s.base / "small" / "DISK1";
        s.driveC = s.base / "C";
        fs::create_directories(s.driveC / "WINDOWS" / "SYSTEM");
        fs::create_directories(s.small);
        MakeSet(s.szdd, 201, 500);
        // The names are taken from the disk itself, before SETUP.LST is written there.
        std::vector<std::string> names;
        for (const fs::path& file : CompressedFiles(s.szdd))
            names.push_back(file.filename().string());
        std::ofstream(s.szdd / "SETUP.LST", std::ios::binary) << SetupList("SZDD", names);
        names.clear();
        std::mt19937 gen { 7 };
        for (int i = 0; i < kSmallFiles; ++i) {
            std::string bytes(kSmallSize, '\0');
            for (char& c : bytes)
                c = char(gen());
            // These names end in .DAT, the pattern by which BM_Small1000_CpSync picks the files
            // and passes over SETUP.LST.
            names.push_back(FileName(i) + "T");
            std::ofstream(s.small / names.back(), std::ios::binary) << bytes;
        }
        std::ofstream(s.small / "SETUP.LST", std::ios::binary) << SetupList("SMALL", names);
        std::ofstream(s.base / "drives.ini") << "[Drives]\n";
        return s;
    }();
    return sets;
}

// One body serves both journal settings, so a pair of benchmarks differs only in the switch.
// `bytes` is the expanded size of one pass and affects only the reported rate.
void InstallSet(benchmark::State& state, const fs::path& disk, const std::string& app, bool journal,
    std::uint64_t bytes)
{
    const JournalSets& s = Sets();
    UseDrives(s.base, s.driveC, { disk });
    EnableInstallJournal(journal);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(s.driveC / app);
        // UseDrives() made this base the data and settings home, so what the last run stored under
        // it goes as well.
        fs::remove_all(s.base / "velmora");
        // The last run's writes reach the disk outside the timing.
        ::sync();
        if (!RunSilent(state, "C:\\" + app))
            break;
    }
    // A failed run leaves the loop by break and still gets here. BM_SilentInstall does not set the
    // switch itself, so it runs without the journal after these benchmarks.
    EnableInstallJournal(false);
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}

void BM_Szdd201_Install(benchmark::State& state)
{
    // The product is 102,912,000 bytes, which fits in 32-bit unsigned arithmetic.
    InstallSet(state, Sets().szdd, "SZDD", true, 201u * 500u * 1024u);
}

void BM_Szdd201_NoJournal(benchmark::State& state)
{
    InstallSet(state, Sets().szdd, "SZDD", false, 201u * 500u * 1024u);
}

void BM_Szdd201_Mspack(benchmark::State& state)
{
    const JournalSets& s = Sets();
    const fs::path out = s.base / "mspack";
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        ::sync();
        state.ResumeTiming();
        fs::create_directories(out);
        // The total grows with each pass, so it is reported below without multiplying by the
        // iterations.
        bytes += ExpandReference(s.szdd, out);
    }
    state.SetBytesProcessed(std::int64_t(bytes));
}

void BM_Small1000_Install(benchmark::State& state)
{
    InstallSet(state, Sets().small, "SMALL", true, kSmallFiles * kSmallSize);
}

void BM_Small1000_NoJournal(benchmark::State& state)
{
    InstallSet(state, Sets().small, "SMALL", false, kSmallFiles * kSmallSize);
}

void BM_Small1000_CpSync(benchmark::State& state)
{
    const JournalSets& s = Sets();
    const fs::path out = s.base / "cp";
    // The pattern stands outside the quotes so that the shell expands it, while the paths stay
    // quoted. Because of &&, a failure of either command makes the result nonzero, and the flush
    // to disk counts in the time.
    const std::string cmd = "cp -- '" + s.small.string() + "'/*.DAT '" + out.string()
        + "'/ && sync -f '" + out.string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        ::sync();
        state.ResumeTiming();
        fs::create_directories(out);
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kSmallFiles * kSmallSize));
}

// Fixed iteration counts keep the library from choosing its own number of long passes. Real time
// is used because waiting for the disk and work in child processes do not show in this process's
// CPU time.
BENCHMARK(BM_Szdd201_Install)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Szdd201_NoJournal)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Szdd201_Mspack)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Small1000_Install)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_Small1000_NoJournal)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_Small1000_CpSync)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

BENCHMARK(BM_SilentInstall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// msexpand moves a byte per call and takes minutes for the whole set: one run is enough.
BENCHMARK(BM_MsexpandAndCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // This has to precede QApplication, which reads it on construction; the setup form then needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Data().base);
    return 0;
}
