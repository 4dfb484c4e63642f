/*
 * Turns the command line into a SetupOptions, puts the distribution disks on a DOS drive, and maps
 * the outcome of a run to the exit status of the process. main parses first and acts on help,
 * errors and the listing and uninstall options before PlaceDistribution is called, since that call
 * changes the drive map and the current directory. Problems come back as text in an error string
 * for main to print. Images opened while the disks are checked are held in a static list, so they
 * outlast the call.
 */
#include "setup/run/command_line.h"

#include "platform/dos/dos_namespace.h"
#include "platform/text/text.h"
#include "setup/run/install_paths.h"

#include <system_error>

namespace fs = std::filesystem;

// Parsing stops at the first bad argument, and rules that join two options are checked only after
// the loop, so --dir may come before --silent. A repeated --disk adds a disk, in order; a repeated
// --dir, --log or --uninstall replaces the earlier value.
SetupOptions ParseCommandLine(const std::vector<std::string>& args)
{
    SetupOptions options;
    bool haveDir = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the argument after the current one and moves i onto it, so the loop doesn't read
        // it again as an option. With --dir at index 0 and its path at 1, the next pass starts at
        // 2. The value is taken as it stands, even when it begins with a dash. With nothing left
        // it sets the error, and the caller leaves its option untouched.
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                options.error = std::string(name) + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (arg == "--disk") {
            if (auto v = value("--disk"))
                options.extraDisks.emplace_back(*v);
        } else if (arg == "--dir") {
            if (auto v = value("--dir"))
                options.destination = *v;
        } else if (arg == "--keep-partial") {
            options.keepPartial = true;
        } else if (arg == "--uninstall") {
            if (auto v = value("--uninstall"))
                options.uninstall = *v;
        } else if (arg == "--list-installed") {
            options.listInstalled = true;
        } else if (arg == "--log") {
            if (auto v = value("--log"))
                options.logFile = fs::path(*v);
        } else if (arg.starts_with("-") && arg != "-") {
            // A lone "-" does not come here: it is taken as the first disk like any other plain
            // argument.
            options.error = "unknown option " + arg;
        } else if (haveDir) {
            options.error = "more than one first disk given: " + arg;
        } else {
            options.firstDisk = arg;
            haveDir = true;
        }
        // Leaving at once keeps the message about the earliest mistake. Help seen before it stays
        // set and main looks at help first, so "--help --bogus" prints the usage with status 0,
        // while "--bogus --help" is an error with status 1.
        if (!options.error.empty())
            return options;
    }
    if (!options.silent && (options.destination || options.logFile))
        options.error = "--dir and --log need --silent";
    else if (!options.silent && options.keepPartial)
        options.error = "--keep-partial needs --silent";
    // The destination edit holds no more; cutting the name would install somewhere else.
    else if (options.destination && CharCount(*options.destination) > std::size_t(kMaxDestDirChars))
        options.error = "--dir is " + std::to_string(CharCount(*options.destination))
            + " characters long; a destination holds at most " + std::to_string(kMaxDestDirChars);
    // The error_code form gives an empty path instead of throwing when the current directory
    // cannot be read.
    if (!haveDir) {
        std::error_code ec;
        options.firstDisk = fs::current_path(ec);
    }
    return options;
}

// Typed out by hand, so it must be kept in step with the code: the 128 characters with
// kMaxDestDirChars, and the status numbers with ExitStatus below.
std::string UsageText()
{
    return "Usage: setup [DIR|IMAGE] [--disk DIR2|IMAGE2 ...] [--silent [--dir PATH]\n"
           "             [--log FILE] [--keep-partial]] [--help]\n"
           "       setup --uninstall NAME [--silent]\n"
           "       setup --list-installed\n"
           "\n"
           "Installs what the setup list SETUP.LST of a distribution disk names.\n"
           "\n"
           "  DIR           the first distribution disk (default: the current directory).\n"
           "                It becomes a removable drive, A: unless the drive map maps A: to\n"
           "                another folder (then B:, or the first free letter), holding the\n"
           "                disk set: DIR, then the --disk folders, or else the numbered\n"
           "                siblings of DIR (DISK1, DISK2 ...; disk1, disk2 ...). The first\n"
           "                disk is inserted, the drive and its root are current, and the\n"
           "                program runs as that drive's \\SETUP.EXE.\n"
           "  IMAGE         a disk image (DISK1.IMG: a FAT floppy image; its numbered\n"
           "                siblings DISK2.IMG ... are the set), a CD image (.iso) or a ZIP\n"
           "                or 7z archive: one holding SETUP.LST is a disk; one holding disk\n"
           "                images or DISK1, DISK2 ... folders is the set, in its own order.\n"
           "                Images are read as they are, never mounted or unpacked.\n"
           "  --disk DIR2   a further disk of the set (repeatable, in disk order).\n"
           "  --silent      run unattended, without windows: every box is answered with its\n"
           "                positive choice (OK or Yes); a prompt for the next disk inserts\n"
           "                the next disk of the set, or cancels when there is none.\n"
           "  --dir PATH    destination directory in silent mode (DOS path, e.g. C:\\APP),\n"
           "                at most 128 characters; default: the setup list's DefaultDir.\n"
           "  --log FILE    silent mode: write each box and its answer to FILE (default:\n"
           "                standard error).\n"
           "  --keep-partial  silent mode: a run that fails after the copy began keeps\n"
           "                what it changed (default: it is undone).\n"
           "  --uninstall NAME  remove the application NAME by its install journal: asks\n"
           "                once (not with --silent), then lists what it removed and what it\n"
           "                left (files changed since the install, things that were there).\n"
           "  --list-installed  print each application that has an install journal and\n"
           "                its destination.\n"
           "  --help        show this text and exit.\n"
           "\n"
           "Exit status: 0 installation successful, 3 error initializing setup (no\n"
           "usable SETUP.LST), 4 the destination or its subdirectories could not be\n"
           "made, 5 error during installation, 6 error in an external task,\n"
           "10 cancelled, 1 anything else (including a wrong command line);\n"
           "stopped by SIGHUP, SIGINT or SIGTERM: 128 + the signal number.\n";
}

namespace {
// Compares what the paths lead to, not their spelling, so a link and its target match. A path that
// cannot be looked up counts as different.
bool sameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// A: unless the map already uses it for another folder; then B:, then any free letter.
char chooseLetter(const fs::path& firstDisk)
{
    DosNamespace& dos = DosNamespace::Instance();
    for (char letter : { 'A', 'B' }) {
        if (!dos.IsMapped(letter))
            return letter;
        const auto disks = dos.DiskSet(letter);
        if (!disks.empty() && sameFolder(disks.front(), firstDisk))
            return letter;
    }
    // Neither C: nor Z: is ever tried. When all the others are taken the result is 0, which the
    // caller reports as an error.
    for (char letter = 'D'; letter <= 'Y'; ++letter) {
        if (!dos.IsMapped(letter))
            return letter;
    }
    return 0;
}
}

namespace {

// The images checked here stay open for the run: the drive then reads them as they are,
// without opening them again.
std::vector<ImageDisk>& keptImages()
{
    // Built on first use and kept until the program exits; nothing here removes an entry.
    static std::vector<ImageDisk> kept;
    return kept;
}

// A disk given on the command line: a folder, or an image (or archive) that can be read.
// Empty `error` when it is one.
fs::path diskArgument(const fs::path& given, const char* what, bool& isImage, std::string& error)
{
    std::error_code ec;
    const fs::path disk = fs::absolute(given, ec).lexically_normal();
    isImage = false;
    if (!ec && fs::is_directory(disk, ec))
        return disk;
    // ec still holds a failure from making the path absolute or from the folder test, so a missing
    // path ends here, as does anything that is neither folder nor regular file.
    if (ec || !fs::is_regular_file(disk, ec)) {
        error = std::string(what) + given.string() + " is not a folder or a disk image";
        return {};
    }
    try {
        keptImages().push_back(OpenImageDisk(disk));
    } catch (const ImageError& e) {
        error = std::string(what) + given.string() + " cannot be read: " + e.what();
        return {};
    }
    isImage = true;
    return disk;
}

} // namespace

// Returns the drive letter, or 0 with the reason in error. Every disk named on the command line is
// checked before the drive map is touched, so a bad --disk leaves the map as it was.
char PlaceDistribution(const SetupOptions& options, std::string& error)
{
    bool firstIsImage = false;
    const fs::path first
        = diskArgument(options.firstDisk, "the distribution disk ", firstIsImage, error);
    if (first.empty())
        return 0;
    std::vector<fs::path> disks;
    if (options.extraDisks.empty()) {
        // A CD image or an archive may hold the whole set; a floppy image or a folder has
        // its set beside it.
        if (firstIsImage) {
            try {
                disks = DisksInside(first, "SETUP.LST");
            } catch (const ImageError& e) {
                error = "the distribution disk " + options.firstDisk.string()
                    + " cannot be read: " + e.what();
                return 0;
            }
        }
        // Looks beside the disk when nothing was found inside it, or only the image itself. A
        // single disk inside an archive has another path, so it stays as the whole set.
        if (disks.size() <= 1 && (disks.empty() || disks.front() == first))
            disks = FindNumberedDisks(first);
        // The set must not be empty, since its front is mapped below.
        if (disks.empty())
            disks = { first };
    } else {
        // With --disk the set is just what was given, in that order: neither the inside of an
        // image nor numbered siblings are searched.
        disks.push_back(first);
        for (const fs::path& extra : options.extraDisks) {
            bool isImage = false;
            const fs::path disk = diskArgument(extra, "the disk ", isImage, error);
            if (disk.empty())
                return 0;
            disks.push_back(disk);
        }
    }
    const char letter = chooseLetter(first);
    if (letter == 0) {
        error = "no free drive letter for the distribution disk";
        return 0;
    }
    DosNamespace& dos = DosNamespace::Instance();
    // The drive has to exist before it is given its set, and the first disk (index 0) has to be in
    // before the drive and its root are made current. For letter A the root is "A:\" and the
    // program path "A:\SETUP.EXE".
    dos.MapDrive(letter, disks.front(), DRIVE_REMOVABLE);
    dos.SetDiskSet(letter, disks);
    dos.InsertDisk(letter, 0);
    const std::string root = std::string(1, letter) + ":\\";
    if (!dos.SetCurrentDrive(letter) || !dos.SetCurrentDir(root)) {
        error = "cannot make " + root + " the current directory";
        return 0;
    }
    SetProgramPath(root + "SETUP.EXE");
    return letter;
}

// There is no default label, so a compiler that checks switches over enums can point out a new
// outcome without a status. A run that never set an outcome gives 1.
int ExitStatus(SetupOutcome outcome)
{
    switch (outcome) {
    case SetupOutcome::Success:
        return 0;
    case SetupOutcome::InitError:
        return 3;
    case SetupOutcome::InstallError:
        return 5;
    case SetupOutcome::TaskError:
        return 6;
    case SetupOutcome::Cancelled:
        return 10;
    case SetupOutcome::DestinationError:
        return 4;
    case SetupOutcome::None:
        break;
    }
    return 1;
}

// A successful run with a task that did not start gets a status of its own; any other outcome
// takes precedence over that flag.
int ExitStatus(const SetupRun& run)
{
    if (run.RunOutcome == SetupOutcome::Success && run.TaskNotStarted)
        return kExitTaskNotStarted;
    return ExitStatus(run.RunOutcome);
}
