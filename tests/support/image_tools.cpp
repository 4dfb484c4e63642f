/*
 * Makes floppy images, CD images and archives by running command-line tools as child processes.
 * The three makers share one shape: prepare the destination, build an argument vector, pass it to
 * RunImageTool. That function starts the program without a shell, so names with spaces need no
 * quoting, and records a failed run as a test failure. The makers return nothing, so the test
 * carries on after one.
 */
#include "tests/support/image_tools.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

bool HaveImageTool(const std::string& program)
{
    return !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
}

bool RunImageTool(const std::vector<std::string>& argv, const fs::path& workDir)
{
    QProcess process;
    QStringList args;
    for (std::size_t i = 1; i < argv.size(); ++i)
        args << QString::fromStdString(argv[i]);
    if (!workDir.empty())
        process.setWorkingDirectory(QString::fromStdString(workDir.string()));
    // mtools asks nothing and checks no geometry of a file it is told to format.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("MTOOLS_SKIP_CHECK", "1");
    env.insert("MTOOLS_NO_VFAT", "0");
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(argv.front()), args);
    // Also false when the program could not be started, so the exit status and code count only
    // once this has succeeded.
    const bool done = process.waitForFinished(60000);
    const bool ok = done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    EXPECT_TRUE(ok) << argv.front() << " failed: " << process.readAllStandardError().toStdString();
    return ok;
}

void MakeFloppy(const fs::path& image, const fs::path& folder, const std::string& label, bool dmf)
{
    std::error_code ec;
    fs::remove(image, ec);
    fs::create_directories(image.parent_path(), ec);
    std::vector<std::string> format { "mformat", "-C", "-i", image.string(), "-v", label };
    // 80 tracks x 2 heads x 21 sectors of 512 bytes make 1,720,320 bytes. The single root sector
    // holds 16 entries of 32 bytes.
    if (dmf)
        format.insert(format.end(), { "-t", "80", "-h", "2", "-s", "21", "-c", "2", "-r", "1" });
    else
        format.insert(format.end(), { "-f", "1440" });
    format.push_back("::");
    if (!RunImageTool(format) || folder.empty())
        return;
    for (const auto& e : fs::directory_iterator(folder)) {
        RunImageTool({ "mcopy", "-s", "-m", "-i", image.string(), e.path().string(),
            "::" + e.path().filename().string() });
    }
}

void MakeIso(const fs::path& image, const fs::path& folder, const std::string& label, bool joliet)
{
    std::error_code ec;
    fs::create_directories(image.parent_path(), ec);
    std::vector<std::string> argv { "xorriso", "-as", "mkisofs", "-quiet", "-V", label };
    if (joliet)
        argv.push_back("-J");
    argv.insert(argv.end(), { "-o", image.string(), folder.string() });
    RunImageTool(argv);
}

void MakeArchive(
    const fs::path& archive, const fs::path& folder, const std::vector<std::string>& members)
{
    std::error_code ec;
    // Both tools add to an archive that already exists, so old members would otherwise survive.
    fs::remove(archive, ec);
    fs::create_directories(archive.parent_path(), ec);
    std::vector<std::string> argv;
    // The tool runs inside `folder`, where a relative archive name would be resolved too, hence
    // the absolute one.
    if (archive.extension() == ".zip" || archive.extension() == ".ZIP")
        argv = { "zip", "-q", "-X", "-D", fs::absolute(archive).string() };
    else
        argv = { "7zz", "a", "-bd", "-bso0", fs::absolute(archive).string() };
    argv.insert(argv.end(), members.begin(), members.end());
    RunImageTool(argv, folder);
}
