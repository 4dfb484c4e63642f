// The index beside an application's journals: its text reads back as written and nothing
// else reads at all, a new install reads it instead of the earlier journals, and uninstalls
// decide about shared files as they would from the journals, whatever state the index is in.

#include "setup/journal/install_index.h"
#include "setup/journal/journal.h"
#include "setup/journal/journal_format.h"
#include "setup/journal/uninstall.h"
#include "tests/setup/journal/journal_run.h"

#include <chrono>
#include <fstream>
#include <gmock/gmock.h>

namespace install_test {
namespace {

using namespace journal_detail;
using ::testing::HasSubstr;

// One record with a finished run and three uses, one for each of the kinds New, Old and Uses, and
// one without a run or uses, so both shapes must survive the round trip.
std::vector<JournalSummary> Sample()
{
    JournalSummary a;
    a.folder = "c-app-f4cc5def";
    // The two middle values differ by one. Near 1.8e18 a double steps by 256, so only exact
    // integer handling brings both back distinct.
    a.stamp = { 4096, 1799066255229700895u, 1799066255229700896u, 11199480 };
    a.hasRun = true;
    a.finished = true;
    a.appName = "Velmora Demo";
    a.destination = "C:\\APP";
    a.root = "/tmp/x/C/APP";
    // The third path holds a tab, a newline and a percent sign. Tabs part the fields, newlines end
    // the lines and percent starts an escape, so written raw it would split into other fields and
    // lines.
    a.uses = { { "/tmp/x/C/WINDOWS/SYSTEM/SHARED.DLL", LineKind::New, "xxh3:3:00ff" },
        { "/tmp/x/menu/app.menu", LineKind::Old, "" },
        { "/tmp/x/C/WINDOWS/a\tb\nc%.dll", LineKind::Uses, "" } };
    JournalSummary b;
    b.folder = "d-app-00000000";
    b.hasRun = false;
    return { a, b };
}

TEST(InstallIndex, ReadsBackWhatWasWrittenAndNothingElse)
{
    const std::vector<JournalSummary> journals = Sample();
    const std::string text = formatInstallIndex(journals);
    ASSERT_EQ(parseInstallIndex(text, true), journals);
    std::vector<JournalSummary> records = journals;
    // A parse with false leaves the uses out, so the expected records are the same summaries with
    // theirs emptied.
    for (JournalSummary& s : records)
        s.uses.clear();
    EXPECT_EQ(parseInstallIndex(text, false), records) << "the records alone";
    // An index of no journals is valid text and reads as an empty list, unlike the empty string
    // below, which is refused.
    EXPECT_EQ(parseInstallIndex(formatInstallIndex({}), true), std::vector<JournalSummary>());

    // Steps over the newline that find matched, to the first "uses" line itself. The cut at uses +
    // 20 keeps "uses", a tab, the 14 characters of the folder and the next tab, so the line ends
    // before its path.
    const std::size_t uses = text.find("\nuses\t") + 1;
    // Changes the first match only. If the format moves on and `from` no longer occurs, replace
    // throws out_of_range on npos, so a row cannot pass on undamaged text unnoticed.
    const auto replaced = [&text](const std::string& from, const std::string& to) {
        std::string t = text;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // Some rows stay well formed: 4097 is as good a number as 4096, and SHARED.DLX as good a name
    // as SHARED.DLL. Their refusal has to come from a check over the content, not from reading the
    // fields.
    const struct {
        const char* what;
        std::string text;
        bool recordsStillRead; // the damage lies in the uses alone
    } damaged[] = {
        { "empty", "", false },
        { "another version", replaced("index\t2\n", "index\t1\n"), false },
        { "cut in the records", text.substr(0, text.find("\ntable\t") - 3), false },
        { "cut in the uses", text.substr(0, uses + 20), true },
        { "without its last newline", text.substr(0, text.size() - 1), true },
        { "a record's size changed", replaced("\t4096\t", "\t4097\t"), false },
        { "a record's flag not 0 or 1", replaced("\t1\t1\tVelmora", "\t1\t2\tVelmora"), false },
        { "a number that is not one", replaced("\t4096\t", "\t40x6\t"), false },
        { "a folder that climbs out", replaced("d-app-00000000", ".."), false },
        { "a used file changed", replaced("SHARED.DLL", "SHARED.DLX"), true },
        { "a use of a journal not listed", replaced("uses\tc-app", "uses\tx-app"), true },
        { "an unknown kind of use", replaced("\tuses\t\n", "\tkept\t\n"), true },
        { "a line after the end", text + "uses\tc-app-f4cc5def\t/x\tnew\t\n", true },
        { "a field not escaped", replaced("Velmora%20Demo", "Velmora Demo"), false },
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        // Damage gives no list at all, not a shorter one: a use silently dropped would make a
        // shared file look unused to an uninstall.
        EXPECT_EQ(parseInstallIndex(d.text, true), std::nullopt);
        EXPECT_EQ(parseInstallIndex(d.text, false).has_value(), d.recordsStillRead);
    }
}

class IndexRun : public JournalRun {
protected:
    // Returns void because ASSERT_EQ needs it. A failed run ends only this helper, and the calling
    // test goes on.
    void Install(const std::string& app, const std::string& dir, const std::string& rest,
        std::map<std::string, std::string> files, bool olderShared = false)
    {
        files["SETUP.LST"]
            = "[Options]\r\nAppname=" + app + "\r\nDefaultDir=" + dir + "\r\n" + rest;
        MakeDisks({ files });
        // The date is set on the disk's copy, after MakeDisks has written it and before the run
        // compares it. 24 * 400 hours puts it 400 days back, older than a copy installed moments
        // ago. `files` must hold SHARED.DLL, or last_write_time throws.
        if (olderShared)
            fs::last_write_time(drives.Disk('A', 0) / "SHARED.DLL",
                fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        NewRun();
        const std::string log = RunSilently(dir);
        ASSERT_EQ(run.RunOutcome, SetupOutcome::Success) << log;
    }
    static std::string Uninstall(const std::string& app)
    {
        std::ostringstream report;
        EXPECT_EQ(UninstallApplication(app, false, report), 0) << report.str();
        return report.str();
    }
    // One index serves an application, beside the folders of its installs, however many
    // destinations it has.
    static fs::path IndexOf(const std::string& app) { return JournalFolderOf(app) / kIndexName; }
};

// ONE installs a file that TWO, installed before it, takes up in a later run: TWO's index
// was written before that run. Whatever the index holds then, ONE's uninstall leaves the file
// to TWO with ONE's digest, and TWO's takes it away.
TEST_F(IndexRun, UninstallAnswersAreTheJournalsWhateverTheIndexHolds)
{
    const fs::path system = drives.Host('C') / "WINDOWS" / "SYSTEM";
    const struct {
        const char* what;
        std::string twoDir;
        std::string oneList;
        std::string twoList;
        fs::path shared;
        bool older; // TWO's copy is older: it keeps ONE's ("uses")
    } scenarios[] = {
        { "a library in the system folder, kept by TWO", "C:\\TWO",
            "[FileList]\r\nONE.EXE=\r\n[WinFiles]\r\nSHARED.DLL=%S\r\n",
            "[FileList]\r\nTWO.EXE=\r\n[WinFiles]\r\nSHARED.DLL=%S\r\n", system / "SHARED.DLL",
            true },
        { "a file of ONE's folder that TWO installs into it too", "C:\\ONE",
            "[FileList]\r\nONE.EXE=\r\nSHARED.DLL=\r\n",
            "[FileList]\r\nTWO.EXE=\r\nSHARED.DLL=\r\n", drives.Host('C') / "ONE" / "SHARED.DLL",
            false },
    };
    enum class Index { Current, Missing, Stale, Cut, Changed, OtherVersion };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.what);
        // Set by the first state, Current, and compared with the later ones, so Current must stay
        // first in the list. Each scenario starts with its own.
        std::optional<std::pair<std::string, std::string>> expected;
        for (const Index state : { Index::Current, Index::Missing, Index::Stale, Index::Cut,
                 Index::Changed, Index::OtherVersion }) {
            // The trace shows the position in the enum: 0 is Current, 5 is OtherVersion.
            SCOPED_TRACE(static_cast<int>(state));
            const std::map<std::string, std::string> files
                = { { "ONE.EXE", "one" }, { "TWO.EXE", "two" }, { "SHARED.DLL", "library" } };
            Install("TWO", s.twoDir, "[FileList]\r\nTWO.EXE=\r\n", files);
            // Sound text, but from before TWO took up the shared file, so it lists no use of it.
            // An uninstall of ONE that believed it would delete the file under TWO.
            const std::string stale = ReadHost(IndexOf("TWO"));
            Install("ONE", "C:\\ONE", s.oneList, files);
            Install("TWO", s.twoDir, s.twoList, files, s.older);
            ASSERT_TRUE(fs::exists(s.shared));
            std::string index = ReadHost(IndexOf("TWO"));
            // Shows that the index matched its journal before the switch below disturbs it.
            ASSERT_EQ(parseInstallIndex(index, true)->front().stamp,
                stampOf(FindInstalls("TWO").front().journal))
                << "written when the run ended";
            switch (state) {
            case Index::Current:
                break;
            case Index::Missing:
                fs::remove(IndexOf("TWO"));
                break;
            case Index::Stale:
                std::ofstream(IndexOf("TWO"), std::ios::binary) << stale;
                break;
            case Index::Cut:
                std::ofstream(IndexOf("TWO"), std::ios::binary)
                    << index.substr(0, index.size() / 2);
                break;
            case Index::Changed:
                // Offset 8 passes the newline, "uses" and the tab, and lands on the third
                // character of the folder name. Flipping its lowest bit keeps the length and the
                // line structure.
                index[index.find("\nuses\t") + 8] ^= 1;
                std::ofstream(IndexOf("TWO"), std::ios::binary) << index;
                break;
            case Index::OtherVersion:
                // The character before the first newline is the version, so "2" becomes "9" and
                // the rest stays intact.
                index[index.find('\n') - 1] = '9';
                std::ofstream(IndexOf("TWO"), std::ios::binary) << index;
                break;
            }
            const std::string first = Uninstall("ONE");
            EXPECT_THAT(first, HasSubstr("left: " + s.shared.string() + " (used by TWO)"));
            EXPECT_EQ(ReadHost(s.shared), "library");
            // The index was mended and follows the journal the hand-over rewrote.
            const auto mended = parseInstallIndex(ReadHost(IndexOf("TWO")), true);
            ASSERT_TRUE(mended);
            EXPECT_EQ(mended->front().stamp, stampOf(FindInstalls("TWO").front().journal));
            const std::string last = Uninstall("TWO");
            EXPECT_FALSE(fs::exists(s.shared)) << last;
            EXPECT_TRUE(FindInstalls().empty());
            // With both applications gone the whole journal folder goes too, so the next state
            // starts from nothing.
            EXPECT_FALSE(fs::exists(JournalsHome())) << "no index is left behind";
            if (!expected)
                expected.emplace(first, last);
            // Whole reports are compared, which works because every state installs to the same
            // paths.
            EXPECT_EQ(std::pair(first, last), *expected) << "the same answers";
        }
    }
}

// A new install reads the earlier installs' index, not their journals: it reads as many
// journals (its own) as the first install does.
TEST_F(IndexRun, ANewInstallReadsNoEarlierJournal)
{
    const std::map<std::string, std::string> files = { { "APP.EXE", "program" } };
    // The counter runs on through the process, so only the difference around one install counts.
    const auto readsOf = [&](const std::string& dir) {
        const std::size_t before = journalsRead();
        Install("APP", dir, "[FileList]\r\nAPP.EXE=\r\n", files);
        return journalsRead() - before;
    };
    const std::size_t first = readsOf("C:\\A0");
    // These four only add earlier installs; with A0 there are five before A5 is measured.
    for (int i = 1; i < 5; ++i)
        readsOf("C:\\A" + std::to_string(i));
    EXPECT_EQ(readsOf("C:\\A5"), first);
    // Without its index the earlier journals are read once, and the index is made again.
    fs::remove(IndexOf("APP"));
    // A0 to A5 are six earlier journals; the expected rise is seven, one more than their number.
    EXPECT_EQ(readsOf("C:\\A6"), first + 7);
    // Back to the first count, although seven installs now come before it: A6 wrote the index
    // anew.
    EXPECT_EQ(readsOf("C:\\A7"), first);
    EXPECT_EQ(FindInstalls("APP").size(), 8u);
    for (const auto& entry : fs::directory_iterator(JournalFolderOf("APP")))
        EXPECT_TRUE(entry.is_directory() || entry.path().filename() == kIndexName)
            << "no temporary file is left: " << entry.path();
}

} // namespace
} // namespace install_test
