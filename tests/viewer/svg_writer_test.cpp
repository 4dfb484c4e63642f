/*
 * Runs a copy of the built artvane program from a temporary folder, with its SVG module missing,
 * in either of two places, or replaced by junk, and checks exit status, error text and output
 * files. RunArtvane builds a shell command with a cleared environment and sends stderr to a file
 * in the home folder, which it reads back. The test converts one small metafile to SVG and then to
 * PNG in each case.
 */
#include "tests/platform/pictures/picture_builders.h"
#include "tests/support/temp_folder.h"

#include <QByteArray>
#include <QSvgRenderer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// The status stays -1 when the program didn't exit by itself, for example when a signal ended it,
// and so matches no expected status.
struct ArtvaneRun {
    int status = -1;
    std::string err;
};

// The program as a user starts it: no display, a home of its own, no drive map.
ArtvaneRun RunArtvane(const fs::path& program, const fs::path& home, const std::string& args)
{
    // env -i drops the caller's environment, so the sanitizer options are handed on one by one.
    // Paths stand in single quotes and must not contain one; args goes in as it is, so callers
    // quote their own paths.
    std::string command = "env -i PATH=/usr/bin:/bin HOME='" + home.string() + "'";
    for (const char* sanitizer : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" })
        if (const char* value = std::getenv(sanitizer))
            command += std::string(" ") + sanitizer + "='" + value + "'";
    const fs::path err = home / "stderr.txt";
    command += " '" + program.string() + "' " + args + " 2>'" + err.string() + "' >/dev/null";
    ArtvaneRun run;
    const int rc = std::system(command.c_str());
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    run.err = Slurp(err);
    return run;
}

} // namespace

// SVG is written by a module artvane loads only then: found in the library folder as the
// install lays it out or beside the program; without it an SVG is refused, naming the
// module, and nothing is written, while the other formats go on.
TEST(SvgWriter, ModuleIsFoundFromTheProgramAndItsAbsenceIsAClearError)
{
    const fs::path built = ARTVANE_PROGRAM;
    const fs::path module = SVG_MODULE;
    // The module's place relative to the program in the build tree, used again below bin. With
    // x/bin/artvane and x/lib/m.so it would be ../lib/m.so, which lands in lib inside the
    // temporary folder.
    const fs::path layout = fs::relative(module, built.parent_path());
    enum class Where { Nowhere, LibraryFolder, Beside, NotAModule };
    const struct {
        Where where;
        int status;
        const char* message;
    } cases[] = {
        { Where::Nowhere, 1, "its module artvane-svg-writer.so is not installed" },
        { Where::LibraryFolder, 0, "" },
        { Where::Beside, 0, "" },
        { Where::NotAModule, 1, "cannot be loaded" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.where));
        // A new folder for each case, so a module copied for one isn't found by the next.
        TempFolder temp;
        const fs::path bin = temp.Path() / "bin";
        const fs::path home = temp.Path() / "home";
        const fs::path files = temp.Path() / "files";
        for (const fs::path& p : { bin, home, files })
            fs::create_directories(p);
        const fs::path program = bin / "artvane";
        fs::copy_file(built, program);
        switch (c.where) {
        case Where::Nowhere:
            break;
        case Where::LibraryFolder:
            fs::create_directories((bin / layout).parent_path());
            fs::copy_file(module, bin / layout);
            break;
        case Where::Beside:
            fs::copy_file(module, bin / module.filename());
            break;
        case Where::NotAModule:
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the program runs.
            std::ofstream(bin / module.filename()) << "not a module";
            break;
        }
        const fs::path wmf = files / "van.wmf";
        std::ofstream(wmf, std::ios::binary) << testpic::AsString(testpic::RedBlueWmf());

        const ArtvaneRun svg
            = RunArtvane(program, home, "--convert --to svg '" + wmf.string() + "'");
        EXPECT_EQ(svg.status, c.status) << svg.err;
        if (c.status == 0) {
            QSvgRenderer renderer(QByteArray::fromStdString(Slurp(files / "van.svg")));
            EXPECT_TRUE(renderer.isValid());
        } else {
            EXPECT_NE(svg.err.find(c.message), std::string::npos) << svg.err;
            EXPECT_FALSE(fs::exists(files / "van.svg"));
        }
        // PNG must work in all four cases, also where the SVG run has just failed.
        const ArtvaneRun png
            = RunArtvane(program, home, "--convert --to png '" + wmf.string() + "'");
        EXPECT_EQ(png.status, 0) << png.err;
        EXPECT_TRUE(fs::exists(files / "van.png"));
    }
}
