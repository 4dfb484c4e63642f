// The journal records the copy's files a batch at a time, before any of them changes, with
// the digest of the bytes written; journals written with the older digest still uninstall.

#include "platform/dos/content_hash.h"
#include "platform/dos/dos_namespace.h"
#include "setup/journal/journal.h"
#include "setup/journal/rollback.h"
#include "setup/stages/install_sequence.h"
#include "setup/view/silent_view.h"
#include "tests/setup/install_fixture.h"
#include "tests/setup/journal/journal_run.h"

#include <fstream>
#include <sstream>

namespace install_test {
namespace {

// Kind and fields of each line of a journal file, as its text has them.
std::vector<std::vector<std::string>> JournalLines(const fs::path& file)
{
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t'))
            fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

using JournalBatch = JournalRun;

TEST_F(JournalBatch, EveryFileOfABatchIsRecordedBeforeTheFirstIsWritten)
{
    std::map<std::string, std::string> disk = { { "SETUP.LST",
        "[Options]\r\nAppname=Batch\r\nDefaultDir=C:\\BATCH\r\n[FileList]\r\n" } };
    for (int i = 0; i < 70; ++i) {
        const std::string name = "F" + std::to_string(i) + ".TXT";
        disk["SETUP.LST"] += name + "=\r\n";
        disk[name] = "file " + std::to_string(i);
    }
    MakeDisks({ disk });
    // One target is there before: it is kept aside by its batch and replaced.
    drives.Write('C', "BATCH/F3.TXT", "theirs");
    RunSilently("C:\\BATCH");
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success);

    const auto journals = FindInstalls(std::string("Batch"));
    ASSERT_EQ(journals.size(), 1u);
    const auto lines = JournalLines(journals[0].journal);
    std::vector<std::size_t> recorded, written; // line numbers of the copy's files
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& kind = lines[n][0];
        if ((kind == "new" || kind == "old") && lines[n][1].find("/BATCH/F") != std::string::npos)
            recorded.push_back(n);
        if (kind == "done")
            written.push_back(n);
    }
    ASSERT_EQ(recorded.size(), 70u);
    ASSERT_EQ(written.size(), 70u);
    // The first 64 files are recorded before the first is written, the rest before the 65th.
    EXPECT_LT(recorded[63], written[0]);
    EXPECT_GT(recorded[64], written[63]);
    EXPECT_LT(recorded[69], written[64]);
    // Each installed file carries the digest of its bytes.
    for (const std::size_t n : written) {
        ASSERT_EQ(lines[n].size(), 3u);
        EXPECT_EQ(lines[n][2], ContentHash::OfFile(lines[n][1])) << lines[n][1];
    }
    EXPECT_EQ(ReadHost(drives.Host('C') / "BATCH" / "F3.TXT"), "file 3");
}

TEST_F(JournalBatch, EachFolderIsResolvedOnceAndANameGivenTwiceIsOneFile)
{
    std::map<std::string, std::string> disk = { { "SETUP.LST",
        "[Options]\r\nAppname=Batch\r\nDefaultDir=C:\\BATCH\r\n[Subdirs]\r\nDATA=\r\n"
        "[FileList]\r\nTWICE.TXT=DATA\r\ntwice.txt=DATA\r\n" } };
    for (int i = 0; i < 100; ++i) {
        const std::string name = "F" + std::to_string(i) + ".TXT";
        disk["SETUP.LST"] += name + "=DATA\r\n";
        disk[name] = "file " + std::to_string(i);
    }
    disk["TWICE.TXT"] = "twice";
    MakeDisks({ disk });
    const std::uint64_t before = DosNamespace::Instance().FolderResolutions();
    RunSilently("C:\\BATCH");
    ASSERT_EQ(run.RunOutcome, SetupOutcome::Success);
    // The copy resolves C:\BATCH\DATA once, and the journal takes the names it found.
    EXPECT_LT(DosNamespace::Instance().FolderResolutions() - before, 20u);
    const fs::path data = drives.Host('C') / "BATCH" / "DATA";
    EXPECT_EQ(FilesBelow(data).size(), 101u);
    EXPECT_EQ(ReadHost(data / "TWICE.TXT"), "twice");
    EXPECT_FALSE(fs::exists(data / "twice.txt")) << "one file by either spelling";
}

TEST_F(JournalBatch, AFailedRunPutsBackEveryFileItsBatchesRecorded)
{
    MakeDisks({ { { "SETUP.LST",
                      "[Options]\r\nAppname=Batch\r\nDefaultDir=C:\\BATCH\r\n[FileList]\r\n"
                      "A.TXT=\r\nB.TXT=\r\nC.TXT=\r\n" },
        { "A.TXT", "new a" }, { "B.TXT", "new b" }, { "C.TXT", "new c" } } });
    drives.Write('C', "BATCH/B.TXT", "old b");
    // C.TXT cannot be replaced: its folder entry is a folder.
    fs::create_directories(drives.Host('C') / "BATCH" / "C.TXT");
    RunSilently("C:\\BATCH");
    EXPECT_NE(run.RunOutcome, SetupOutcome::Success);
    EXPECT_FALSE(fs::exists(drives.Host('C') / "BATCH" / "A.TXT"));
    EXPECT_EQ(ReadHost(drives.Host('C') / "BATCH" / "B.TXT"), "old b");
    EXPECT_TRUE(fs::is_directory(drives.Host('C') / "BATCH" / "C.TXT"));
}

TEST_F(JournalBatch, JournalsWithTheOlderDigestStillTellWhatChanged)
{
    const fs::path app = drives.Host('C') / "OLDAPP";
    fs::create_directories(app);
    std::ofstream(app / "SAME.TXT") << "abc";
    std::ofstream(app / "EDITED.TXT") << "abc";
    const std::string sha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const fs::path journal = drives.Base() / "old-journal.txt";
    std::ofstream(journal) << "velmora-install-journal\t1\n"
                           << "run\t1\tOld App\tC:\\OLDAPP\n"
                           << "dir\t" << app.string() << "\n"
                           << "new\t" << (app / "SAME.TXT").string() << "\n"
                           << "done\t" << (app / "SAME.TXT").string() << "\t" << sha << "\n"
                           << "new\t" << (app / "EDITED.TXT").string() << "\n"
                           << "done\t" << (app / "EDITED.TXT").string() << "\t" << sha << "\n"
                           << "end\tcomplete\n";
    std::ofstream(app / "EDITED.TXT") << "abd";
    const UninstallReport report = UninstallByJournal(journal);
    EXPECT_FALSE(fs::exists(app / "SAME.TXT"));
    EXPECT_EQ(ReadHost(app / "EDITED.TXT"), "abd");
    EXPECT_EQ(report.left.size(), 2u); // the edited file, and its folder that holds it
}

} // namespace
} // namespace install_test
