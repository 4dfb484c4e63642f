// The built setup program, run silently over an earlier install and killed at random moments:
// every file it touches is afterwards absent, the previous version or complete, but for a file
// the run was making anew, which may stop short (see CheckConsistent); every INI key holds its
// old or its new value; and the next run finishes and leaves no temporary or partial file.

#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file that is absent or cannot be opened reads as an empty string, so callers can compare the
// result with expected bytes without testing for existence first.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, so the file is written out and closed before the function returns and
// a child process can read it at once.
void WriteFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Starts `argv` with `env` added to this process's environment; the child's pid.
pid_t Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
{
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Inherited entries that `env` sets anew are left out, so the child does not get the same
        // name twice.
        if (!env.contains(entry.substr(0, entry.find('='))))
            envText.push_back(entry);
    }
    for (const auto& [k, v] : env)
        envText.push_back(k + "=" + v);
    // These arrays point into the strings of `argv` and `envText`. Both must be complete by now,
    // since adding to `envText` could move its strings and leave the pointers dangling. Each array
    // needs a closing null pointer.
    std::vector<char*> args, envs;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : envText)
        envs.push_back(const_cast<char*>(e.c_str()));
    envs.push_back(nullptr);
    pid_t pid = -1;
    // The program is looked up in PATH, which lets "mscompress" be started by its bare name.
    // Failure is returned as an error number, not as -1.
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), envs.data()) != 0)
        return -1;
    return pid;
}

// Waits for the child at most `limit`; its wait status, or none when it had to be killed.
std::optional<int> Wait(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (Clock::now() > deadline) {
            // After the kill a blocking wait collects the child, so no zombie process stays
            // behind.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Several MB that compress, different for each seed.
std::string Payload(std::size_t size, unsigned seed)
{
    // The standard fixes this generator's sequence, so the same seed gives the same bytes. The
    // scattered numbers keep the text from being a mere mix of ten words, and the final resize
    // cuts it to the exact size.
    std::mt19937 gen(seed);
    static const char* const words[] = { "alpha ", "bravo ", "charlie ", "delta ", "echo ",
        "foxtrot ", "golf ", "hotel ", "india\r\n", "juliet " };
    std::string s;
    s.reserve(size + 16);
    while (s.size() < size) {
        s += words[gen() % 10];
        if (gen() % 7 == 0)
            s += std::to_string(gen());
    }
    s.resize(size);
    return s;
}

// Writes the length as one byte, twice, and then the characters: "abc" becomes 3, 3, a, b, c. The
// length must therefore fit into a byte.
std::string IniDatString(const std::string& s)
{
    return std::string(2, char(s.size())) + s;
}
// A 16-bit count with its low byte first; the high byte is fixed at 0, so `n` must stay below 256.
std::string IniDatCount(std::size_t n)
{
    return std::string(1, char(n)) + '\0';
}

// One version of the application: its files and its INI entries.
struct Version {
    std::map<std::string, std::string> files; // installed name -> bytes
    std::map<std::string, std::map<std::string, std::string>> ini; // section -> key -> value
};

const char* const kIniName = "CRASHAPP.INI";

class KilledInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root / "C" / "WINDOWS" / "SYSTEM");
        // Maps setup's drive C: to a folder below the test's root. The variables set next move the
        // data and configuration folders there too, so that Snapshot and Restore can reach what
        // setup writes.
        WriteFile(root / "drives.ini", "[Drives]\nC=" + (root / "C").string() + ",fixed\n");
        env = { { "VELMORA_DRIVE_MAP", (root / "drives.ini").string() },
            { "XDG_DATA_HOME", (root / "data").string() },
            { "XDG_CONFIG_HOME", (root / "config").string() }, { "QT_QPA_PLATFORM", "offscreen" } };
        oldVersion = MakeVersion(1, false);
        newVersion = MakeVersion(2, true);
        MakeDisk(root / "old" / "DISK1", oldVersion);
        MakeDisk(root / "new" / "DISK1", newVersion);
        // mscompress is slow; its runs go side by side.
        for (const auto& [pid, plain] : compressing) {
            const auto status = Wait(pid, std::chrono::seconds(120));
            ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << plain;
            // The plain file may go only once mscompress has succeeded, since it is the
            // compressor's input.
            fs::remove(plain);
            // NAME.DAT_ becomes NAME.DA_, recording the T it replaced.
            const std::string base = plain.filename().string();
            const fs::path shortName
                = plain.parent_path() / (base.substr(0, base.size() - 1) + "_");
            fs::rename(plain.string() + "_", shortName);
            std::fstream f(shortName, std::ios::binary | std::ios::in | std::ios::out);
            // Byte 9 of the compressed file's header holds the character missing from the name.
            // Opening for both reading and writing keeps the rest of the file, which writing alone
            // would truncate.
            f.seekp(9);
            f.put(base.back());
        }
    }

    static Version MakeVersion(unsigned seed, bool withExtra)
    {
        Version v;
        // The seeds are 11, 12 and 13 for version 1 and 21, 22 and 23 for version 2, so no two of
        // these files share their text and a mixture of versions is noticed.
        v.files["MAIN.DAT"] = Payload(2 << 20, seed * 10 + 1);
        v.files["DATA/BIG.DAT"] = Payload(3 << 20, seed * 10 + 2);
        v.files["HELP.DAT"] = Payload(1 << 20, seed * 10 + 3);
        v.files["README.TXT"] = "read me, version " + std::to_string(seed) + "\r\n";
        // A file that just the new version has covers the case of nothing to replace.
        if (withExtra)
            v.files["EXTRA.DAT"] = Payload(1 << 20, seed * 10 + 4);
        const std::string tag = seed == 1 ? "old" : "new";
        for (const char* section : { "Paths", "Options" })
            for (int k = 1; k <= 3; ++k)
                v.ini[section]["Key" + std::to_string(k)] = tag + "-" + section + std::to_string(k);
        return v;
    }

    // The disk: SETUP.LST, ini.dat, README.TXT as it is and the rest compressed by mscompress.
    void MakeDisk(const fs::path& disk, const Version& v)
    {
        fs::create_directories(disk);
        std::string list = "[Options]\r\nAppname=Crash Test\r\nDefaultDir=C:\\CRASHAPP\r\n"
                           "IniFiles=True\r\n[Subdirs]\r\nDATA=\r\n[FileList]\r\n";
        for (const auto& [name, bytes] : v.files) {
            const fs::path p(name);
            const std::string base = p.filename().string();
            const std::string dir = p.has_parent_path() ? p.parent_path().string() : "";
            if (base == "README.TXT") {
                WriteFile(disk / base, bytes);
                list += base + "=" + dir + "\r\n";
                continue;
            }
            const fs::path plain = disk / base;
            WriteFile(plain, bytes);
            // The compressor is only started here; SetUp waits for it later. The list therefore
            // already names the short file, BIG.DA_ for BIG.DAT, before SetUp has made it by
            // renaming.
            const pid_t pid = Start({ "mscompress", plain.string() }, {});
            ASSERT_GT(pid, 0) << "mscompress cannot be started";
            compressing.push_back({ pid, plain });
            const std::string shortName = base.substr(0, base.size() - 1) + "_";
            list += shortName + "=" + dir + "\r\n";
        }
        list += "[PMMappings]\r\nREADME.TXT=Read Me\r\n";
        WriteFile(disk / "SETUP.LST", list);
        // The data is nested by counts: one INI file with its name, its number of sections, then
        // for each section the bracketed name, its number of keys and the key=value strings. %W in
        // the name leads to the Windows folder, where Ini() looks for the file.
        std::string dat = IniDatCount(1) + IniDatString(std::string("%W\\") + kIniName)
            + IniDatCount(v.ini.size());
        for (const auto& [section, keys] : v.ini) {
            dat += IniDatString("[" + section + "]") + IniDatCount(keys.size());
            for (const auto& [key, value] : keys)
                dat += IniDatString(key + "=" + value);
        }
        WriteFile(disk / "ini.dat", dat);
    }

    pid_t StartSetup(const char* version)
    {
        return Start({ SETUP_PROGRAM, (root / version / "DISK1").string(), "--silent", "--log",
                         (root / "setup.log").string() },
            env);
    }

    // A whole run to its end; its exit status.
    int RunToEnd(const char* version)
    {
        // A failed start, a timeout and an end by a signal come back as -1, so comparing the
        // result with 0 catches them too.
        const pid_t pid = StartSetup(version);
        if (pid < 0)
            return -1;
        const auto status = Wait(pid, std::chrono::seconds(60));
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }

    // Waits until a run started at `from` has written its first line to the journal (the
    // earlier install's journal grows; at most a minute); how long that took.
    Clock::duration JournalOpens(Clock::time_point from) const
    {
        const auto size = [this] {
            std::error_code ec;
            std::uintmax_t bytes = 0;
            for (const auto& e : fs::recursive_directory_iterator(root / "data", ec))
                if (e.path().filename() == "journal.txt")
                    bytes += e.file_size(ec);
            return bytes;
        };
        const std::uintmax_t earlier = size();
        while (size() <= earlier && Clock::now() - from < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return Clock::now() - from;
    }

    fs::path App() const { return root / "C" / "CRASHAPP"; }
    fs::path Ini() const { return root / "C" / "WINDOWS" / kIniName; }

    // Every file below the C: drive, the menu folders and setup's own records, relative to
    // the test's root; with `touched`, only those an install changes for the user.
    std::vector<std::string> AllFiles(bool touched = false) const
    {
        static const char* const all[] = { "C", "data", "config" };
        static const char* const installed[]
            = { "C", "data/applications", "data/desktop-directories", "config/menus" };
        std::vector<std::string> names;
        for (const char* top :
            touched ? std::span<const char* const>(installed) : std::span<const char* const>(all)) {
            if (!fs::exists(root / top))
                continue;
            for (const auto& e : fs::recursive_directory_iterator(root / top))
                if (e.is_regular_file())
                    names.push_back(fs::relative(e.path(), root.Path()).generic_string());
        }
        // Directory iteration has no fixed order. Sorting also gives the order of a std::map's
        // keys, which lets the test compare this list directly with the names in a snapshot.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The files and their bytes below C: and the menu folders.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> all;
        // AllFiles is called without `touched`, so setup's own records are included and Restore
        // brings them back with the rest.
        for (const std::string& name : AllFiles())
            all[name] = ReadFile(root / name);
        return all;
    }

    void Restore(const std::map<std::string, std::string>& snapshot)
    {
        // Whole trees are removed first, so files added by the last run cannot survive into the
        // next round. A snapshot holds no empty folders, which is why WINDOWS\SYSTEM is created
        // again at the end.
        for (const char* top : { "C", "data", "config" })
            fs::remove_all(root / top);
        for (const auto& [name, bytes] : snapshot)
            WriteFile(root / name, bytes);
        fs::create_directories(root / "C" / "WINDOWS" / "SYSTEM");
    }

    // Sections and keys of an INI file; fails the test on a line that is neither.
    std::map<std::string, std::map<std::string, std::string>> ParseIni(const fs::path& p)
    {
        std::map<std::string, std::map<std::string, std::string>> ini;
        std::istringstream in(ReadFile(p));
        std::string line, section;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            if (line.front() == '[' && line.back() == ']') {
                section = line.substr(1, line.size() - 2);
                // Enters the section even if no key follows it.
                ini[section];
                continue;
            }
            const auto eq = line.find('=');
            EXPECT_NE(eq, std::string::npos) << p << " holds the line " << line;
            EXPECT_FALSE(section.empty()) << p << ": a key before any section";
            if (eq != std::string::npos)
                ini[section][line.substr(0, eq)] = line.substr(eq + 1);
        }
        return ini;
    }

    // The lines of the last run of the journals, each its fields unescaped.
    std::vector<std::vector<std::string>> LastRunLines() const
    {
        const auto unescape = [](const std::string& field) {
            std::string out;
            for (std::size_t i = 0; i < field.size(); ++i) {
                if (field[i] == '%' && i + 2 < field.size()) {
                    out += char(std::stoi(field.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    out += field[i];
                }
            }
            return out;
        };
        std::vector<std::vector<std::string>> run;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(root / "data", ec)) {
            if (e.path().filename() != "journal.txt")
                continue;
            std::vector<std::vector<std::string>> lines;
            const std::string text = ReadFile(e.path());
            // A line cut short by the kill has no end yet: it is no line.
            for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
                 at = end + 1) {
                std::vector<std::string> fields;
                std::istringstream line(text.substr(at, end - at));
                for (std::string field; std::getline(line, field, '\t');)
                    fields.push_back(unescape(field));
                if (!fields.empty())
                    lines.push_back(std::move(fields));
            }
            std::size_t last = 0;
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (lines[i][0] == "run")
                    last = i;
            run.insert(run.end(), lines.begin() + std::ptrdiff_t(last), lines.end());
        }
        return run;
    }

    // The files the last run names in lines of `kind` ("new", "done"), by their host paths
    // with the folders' links followed.
    std::set<fs::path> LastRunFiles(const std::string& kind) const
    {
        std::set<fs::path> files;
        std::error_code ec;
        for (const auto& line : LastRunLines())
            if (line.size() >= 2 && line[0] == kind)
                files.insert(fs::weakly_canonical(line[1], ec));
        return files;
    }

    bool LastRunEnded() const
    {
        const auto lines = LastRunLines();
        return std::any_of(
            lines.begin(), lines.end(), [](const auto& line) { return line[0] == "end"; });
    }

    // Begun ("new") and not yet written ("done").
    std::set<fs::path> BegunNewFiles() const
    {
        std::set<fs::path> begun = LastRunFiles("new");
        for (const fs::path& p : LastRunFiles("done"))
            begun.erase(p);
        return begun;
    }

    // After a kill: each file of `before` (the earlier install) and of `after` (the finished
    // new one) is absent where `before` lacks it, or one of the two versions whole; INI keys
    // hold one of their two values; nothing else has appeared but temporary files.
    //
    // One exception: a file that was not there before is written in place, not through a
    // temporary file, because the journal lists it as new before its first byte and the undo
    // removes it. Stopped in the middle it is the start of its new bytes, and only while the
    // journal lists it as begun and not written; the next run's undo removes it (checked
    // after it). On a loaded machine a kill lands inside that write often: no rare case. With
    // `partialAllowed` false (a stop the program's signal handler saw, which removes the file being
    // written) not even that may stay.
    void CheckConsistent(const std::map<std::string, std::string>& before,
        const std::map<std::string, std::string>& after, bool partialAllowed = true)
    {
        const std::set<fs::path> begun = BegunNewFiles();
        const fs::path iniName = fs::relative(Ini(), root.Path());
        for (const std::string& name : AllFiles(true)) {
            const std::string bytes = ReadFile(root / name);
            if (fs::path(name) == iniName) {
                const auto ini = ParseIni(root / name);
                for (const auto& [section, keys] : newVersion.ini)
                    for (const auto& [key, value] : keys) {
                        const auto s = ini.find(section);
                        const std::string got = s == ini.end() || !s->second.contains(key)
                            ? std::string("(none)")
                            : s->second.at(key);
                        EXPECT_TRUE(got == value || got == oldVersion.ini.at(section).at(key))
                            << section << "/" << key << " = " << got;
                    }
                continue;
            }
            const bool wasBefore = before.contains(name) && before.at(name) == bytes;
            const bool isAfter = after.contains(name) && after.at(name) == bytes;
            if (wasBefore || isAfter)
                continue;
            if (name.find(".~tmp") != std::string::npos)
                continue; // what a killed run leaves; the next run must remove it
            std::error_code ec;
            const bool isStart = after.contains(name) && after.at(name).starts_with(bytes);
            if (!before.contains(name) && isStart && partialAllowed
                && begun.contains(fs::weakly_canonical(root / name, ec)))
                continue;
            ADD_FAILURE() << name << " is neither the previous version nor complete ("
                          << bytes.size() << " bytes)"
                          << (before.contains(name)
                                     ? ""
                                     : ", and no partial new file the journal lists");
        }
    }

    TempFolder root { "killed-install" };
    std::vector<std::pair<pid_t, fs::path>> compressing;
    std::map<std::string, std::string> env;
    Version oldVersion, newVersion;
};

TEST_F(KilledInstall, EveryKillLeavesOldOrNewAndTheNextRunCleansUp)
{
    ASSERT_EQ(RunToEnd("old"), 0) << ReadFile(root / "setup.log");
    const auto before = Snapshot();
    ASSERT_EQ(ReadFile(App() / "DATA" / "BIG.DAT"), oldVersion.files["DATA/BIG.DAT"]);

    const auto start = Clock::now();
    const pid_t measured = StartSetup("new");
    ASSERT_GT(measured, 0);
    const auto copyBegins = JournalOpens(start);
    const auto ended = Wait(measured, std::chrono::seconds(60));
    ASSERT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0)
        << ReadFile(root / "setup.log");
    const auto runTime = Clock::now() - start;
    const auto after = Snapshot();
    for (const auto& [name, bytes] : newVersion.files)
        ASSERT_TRUE(ReadFile(App() / name) == bytes) << name;
    for (const auto& [name, bytes] : after)
        ASSERT_EQ(name.find(".~tmp"), std::string::npos) << name;

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 gen(seed);
    const auto us = [](Clock::duration d) {
        return std::max<long long>(
            1, std::chrono::duration_cast<std::chrono::microseconds>(d).count());
    };
    std::uniform_int_distribution<long long> moment(0, us(runTime));
    std::uniform_int_distribution<long long> installing(0, us(runTime - copyBegins));
    std::vector<int> signals(30, SIGKILL);
    signals.insert(signals.end(), 10, SIGTERM);
    std::shuffle(signals.begin(), signals.end(), gen);
    int midway = 0;

    // On a loaded machine the run's pace varies from the measured one, and every kill can land
    // before or after the copy; then more kills are made until one lands in it.
    for (std::size_t i = 0; i < signals.size() || (midway == 0 && i < 3 * signals.size()); ++i) {
        const int sig = signals[i % signals.size()];
        // Half the kills land anywhere, start-up included; the others once the run's journal
        // is open, however much of the run start-up takes on a loaded machine.
        const bool afterJournal = i % 2 == 1;
        const auto delay = std::chrono::microseconds(afterJournal ? installing(gen) : moment(gen));
        SCOPED_TRACE("kill " + std::to_string(i) + " with signal " + std::to_string(sig) + " "
            + std::to_string(delay.count()) + " us after "
            + (afterJournal ? "the journal opened" : "the start"));
        Restore(before);
        const auto started = Clock::now();
        const pid_t pid = StartSetup("new");
        ASSERT_GT(pid, 0);
        if (afterJournal)
            JournalOpens(started);
        std::this_thread::sleep_for(delay);
        kill(pid, sig);
        const auto status = Wait(pid, std::chrono::seconds(30));
        ASSERT_TRUE(status) << "setup did not stop";
        bool handled = false;
        if (sig == SIGTERM && WIFEXITED(*status)) {
            // Ended by the signal's handler, or it had finished already.
            EXPECT_TRUE(WEXITSTATUS(*status) == 128 + SIGTERM || WEXITSTATUS(*status) == 0)
                << "exit status " << WEXITSTATUS(*status);
            if (WEXITSTATUS(*status) == 128 + SIGTERM) {
                handled = true;
                for (const std::string& name : AllFiles())
                    EXPECT_EQ(name.find(".~tmp"), std::string::npos) << name << " after SIGTERM";
            }
        }
        CheckConsistent(before, after, !handled);
        // What the killed run made anew, partial or whole, its undo is to remove.
        const std::set<fs::path> madeByKilled
            = LastRunEnded() ? std::set<fs::path>() : LastRunFiles("new");
        // A kill in the middle leaves some files old and some new.
        bool someOld = false, someNew = false;
        for (const auto& [name, bytes] : newVersion.files) {
            const std::string got = ReadFile(App() / name);
            someNew = someNew || got == bytes;
            someOld = someOld || (oldVersion.files.contains(name) && got == oldVersion.files[name]);
        }
        midway += someOld && someNew;
        if (HasFailure())
            break;

        ASSERT_EQ(RunToEnd("new"), 0) << ReadFile(root / "setup.log");
        EXPECT_EQ(AllFiles(), [&] {
            std::vector<std::string> names;
            for (const auto& [name, bytes] : after)
                names.push_back(name);
            return names;
        }()) << "the run after the kill left files behind";
        for (const auto& [name, bytes] : newVersion.files)
            EXPECT_TRUE(ReadFile(App() / name) == bytes) << name << " after the next run";
        // The undo removed what the killed run made anew: the next run found no such file and
        // made it anew itself.
        const std::set<fs::path> made = LastRunFiles("new");
        for (const fs::path& file : madeByKilled)
            EXPECT_TRUE(made.contains(file))
                << file << " was there when the run after the kill began";
        if (HasFailure())
            break;
    }
    EXPECT_GT(midway, 0) << "no kill landed while the files were being copied";
}

} // namespace
