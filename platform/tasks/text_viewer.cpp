/*
 * Works out the command that shows a text file on the host desktop without starting the viewer
 * itself; the only process run here is the xdg-mime query, which the caller waits for.
 * PlanTextViewer first tries the desktop's own handler: the query gives an entry name, the entry's
 * Exec value is unescaped by DesktopEntryExec, and DesktopExecArguments then splits it into
 * arguments. Those two steps must keep that order, since the quoting is only readable once the
 * string escapes are gone. A failure on this path comes back as an empty argument list, which
 * makes the plan fall back to xmessage with converted text on its standard input.
 */
#include "platform/tasks/text_viewer.h"

#include "platform/dos/dos_path.h"
#include "platform/tasks/tasks_log.h"
#include "platform/tasks/win_exec.h"
#include "platform/text/text.h"

#include <QProcess>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// What xmessage is given at most: a read-me, not a book.
constexpr std::size_t kMaxShownText = 1 << 20;
constexpr std::size_t kMaxDesktopEntry = 1 << 16;

// The folders desktop entries are looked up in, the user's first.
std::vector<fs::path> viewer_ApplicationFolders()
{
    std::vector<fs::path> folders;
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home)
        folders.emplace_back(fs::path(home) / "applications");
    else if (const char* h = std::getenv("HOME"); h && *h)
        folders.emplace_back(fs::path(h) / ".local" / "share" / "applications");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view rest = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        // An empty element is skipped, as it would otherwise become the relative folder
        // "applications" under the current directory: "/a::/b" gives /a/applications and
        // /b/applications.
        if (colon != 0)
            folders.emplace_back(fs::path(std::string(rest.substr(0, colon))) / "applications");
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return folders;
}

// At most the first `limit` bytes of a file.
std::string viewer_ReadHead(const fs::path& file, std::size_t limit)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(limit, '\0');
    // A file shorter than the limit sets the stream's fail bit, which is expected here; gcount
    // still tells what arrived, and is 0 for a file that could not be opened, so that gives an
    // empty string.
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The desktop's program for text/plain, as xdg-mime names it.
std::vector<std::string> viewer_Desktop(const fs::path& file)
{
    const std::optional<fs::path> mime = FindOnSearchPath("xdg-mime");
    if (!mime)
        return {};
    QProcess query;
    query.start(QString::fromStdString(mime->string()), { "query", "default", "text/plain" });
    // Also false when the program could not be started. The kill and the second wait matter for a
    // query still running after five seconds.
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit
        || query.exitCode() != 0) {
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    const std::string id = query.readAllStandardOutput().trimmed().toStdString();
    // A name, not a path: an entry found only in the applications folders.
    if (id.empty() || !id.ends_with(".desktop") || id.find('/') != std::string::npos
        || id.starts_with('.'))
        return {};
    for (const fs::path& folder : viewer_ApplicationFolders()) {
        std::error_code ec;
        const fs::path entry = folder / id;
        if (!fs::is_regular_file(entry, ec))
            continue;
        // A desktop entry is a few lines; a huge file is none.
        const std::optional<std::string> exec
            = DesktopEntryExec(viewer_ReadHead(entry, kMaxDesktopEntry));
        // The first folder holding the entry decides. A user's entry without an Exec value hides a
        // system-wide one of the same name, and the search does not go on to it.
        if (!exec)
            return {};
        std::vector<std::string> argv = DesktopExecArguments(*exec, file.string());
        if (argv.empty())
            return {};
        // The program as the entry names it, found as a shell would find it.
        if (argv.front().find('/') == std::string::npos) {
            const std::optional<fs::path> program = FindOnSearchPath(argv.front());
            if (!program)
                return {};
            argv.front() = program->string();
        }
        return argv;
    }
    return {};
}

} // namespace

// Returns the first Exec line of the group, so Exec lines of other groups in the entry are passed
// over. An Exec line with nothing after the sign gives an empty string, not nullopt.
std::optional<std::string> DesktopEntryExec(std::string_view entry)
{
    bool inGroup = false;
    while (!entry.empty()) {
        const std::size_t nl = entry.find('\n');
        std::string_view line = entry.substr(0, nl);
        // A last line without a line feed takes all that is left, which ends the loop.
        entry.remove_prefix(nl == std::string_view::npos ? entry.size() : nl + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with('[')) {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup || !line.starts_with("Exec="))
            continue;
        const std::string_view value = line.substr(5);
        // The general escapes of a string value come before the Exec quoting.
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] != '\\' || i + 1 == value.size()) {
                out += value[i];
                continue;
            }
            // Stepping past the escaped character keeps it from being read again: two backslashes
            // and an n give one backslash and an n, not a line feed.
            switch (const char c = value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // An unknown escape keeps its backslash, because it may belong to the Exec quoting
                // that DesktopExecArguments reads next.
                out += '\\';
                out += c;
            }
        }
        return out;
    }
    return std::nullopt;
}

bool IsOldTextViewer(std::string_view programWord)
{
    const std::size_t cut = programWord.find_last_of("\\/:");
    const std::string_view name
        = cut == std::string_view::npos ? programWord : programWord.substr(cut + 1);
    return EqualsIgnoreAsciiCase(name, "NOTEPAD") || EqualsIgnoreAsciiCase(name, "NOTEPAD.EXE");
}

std::string TextWithLfLines(std::string_view dosText)
{
    const std::size_t end = dosText.find('\x1A');
    const std::string_view text = dosText.substr(0, end);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        // A CR LF pair is taken as one line end, so "a\r\nb\rc" becomes "a\nb\nc".
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return out;
}

std::vector<std::string> DesktopExecArguments(std::string_view exec, const std::string& file)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    bool gaveFile = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Inside quotes blanks and % are ordinary characters, and a backslash escapes only a
        // quote, a backquote, a dollar sign or another backslash.
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()
                && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                word += exec[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::exchange(word, {}));
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            if (code == '%') {
                word += '%';
            } else if (std::string_view("fFuU").find(code) != std::string_view::npos) {
                // The path joins the current word and is not split again, so --open=%f with
                // "/tmp/a b.txt" stays one argument. The URL codes get the plain path too.
                word += file;
                gaveFile = true;
            }
            // Every other field code (%i, %c, %k and the deprecated ones) gives nothing.
        } else {
            word += c;
        }
    }
    // A quote left open makes the whole value unreadable.
    if (quoted)
        return {};
    if (inWord)
        words.push_back(std::move(word));
    // A word that was only a field code giving nothing is no argument.
    std::erase_if(words, [](const std::string& w) { return w.empty(); });
    if (words.empty())
        return {};
    if (!gaveFile)
        words.push_back(file);
    return words;
}

TextViewerPlan PlanTextViewer(const fs::path& file)
{
    TextViewerPlan plan;
    plan.argv = viewer_Desktop(file);
    if (!plan.argv.empty()) {
        qCDebug(lcTasks) << "text viewer: the desktop's," << plan.argv.front().c_str();
        return plan;
    }
    const std::optional<fs::path> xmessage = FindOnSearchPath("xmessage");
    if (!xmessage)
        return plan;
    // Enter closes it too.
    plan.argv = { xmessage->string(), "-center", "-default", "okay", "-title",
        file.filename().string(), "-file", "-" };
    // The size limit applies to the raw bytes, before line ends are converted. The desktop's
    // viewer gets no input, as it opens the file by its path.
    plan.input = TextWithLfLines(viewer_ReadHead(file, kMaxShownText));
    return plan;
}
