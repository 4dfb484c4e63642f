/*
 * Carries out Program Manager execute commands by writing freedesktop menu files. Execute parses a
 * command list and runs it in order; CreateGroup writes a group's directory and menu files and
 * makes it the active group, which ReplaceItem and AddItem then work on, so a group must come
 * first. An item reaches its group through a category built from the group's name key, which the
 * menu file includes. A guard, when set, is asked before CreateGroup and AddItem write and told
 * once they have.
 */
#include "platform/progman/program_manager.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/xdg_folders.h"
#include "platform/profile/profile_file.h"
#include "platform/progman/progman_commands.h"
#include "platform/progman/progman_log.h"
#include "platform/tasks/command_line.h"
#include "platform/tasks/win_exec.h"
#include "platform/text/name_key.h"
#include "platform/text/text.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Starts the name of every group and item file made here; ItemsOf and ShowGroup look files up by
// it, so changing it loses those already on disk.
const std::string kPrefix = "velmora-";

// One argument of an Exec line, before the value escaping.
std::string pm_ExecArgument(const std::string& arg)
{
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`=";
    std::string out;
    // An empty argument needs the quotes too: without them it would leave only a blank in the line
    // and the program would not receive it.
    const bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
    for (const char c : arg) {
        if (c == '%')
            out += "%%";
        else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += std::string("\\") + c;
        else
            out += c;
    }
    return quote ? "\"" + out + "\"" : out;
}

std::string pm_XmlEscape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool pm_WriteAtomic(const fs::path& path, const std::string& bytes)
{
    // Without a home folder the menu folders are none: never a folder relative to this one.
    if (!path.is_absolute())
        return false;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    try {
        ReplaceHostFileThroughLinks(path, bytes);
        return true;
    } catch (const EInOutError& e) {
        qCDebug(lcProgman) << "cannot write" << path.c_str() << e.what();
        return false;
    }
}

// A doubled backslash names the same folder once ("C:\\\\APP.EXE" for a destination C:\).
std::string pm_SingleBackslashes(const std::string& path)
{
    std::string out;
    for (const char c : path) {
        if (c == '\\' && !out.empty() && out.back() == '\\')
            continue;
        out += c;
    }
    return out;
}

// Goes by the name alone, so it also answers for a program that is not there yet; case does not
// matter, and C:\APP\RUN.exe counts.
bool pm_IsWindowsExtension(const fs::path& host)
{
    const std::string ext = UpperAscii(host.extension().string());
    return ext == ".EXE" || ext == ".COM" || ext == ".BAT" || ext == ".PIF";
}

// Used both for an item's Categories line and for the menu's Include rule; the two must stay equal
// or the item drops out of its group.
std::string pm_Category(const std::string& group)
{
    return "X-Velmora-" + NameKey(group);
}

fs::path pm_ItemFile(const std::string& group, const std::string& caption, int copy)
{
    std::string name = kPrefix + NameKey(group) + "-" + NameKey(caption);
    // The first copy has no number, the second ends in -2; ReplaceItem relies on this to find the
    // first.
    if (copy > 1)
        name += "-" + std::to_string(copy);
    return XdgDataHome() / "applications" / (name + ".desktop");
}

} // namespace

// Line breaks become the two characters \n or \r, so a caption cannot add a line to the entry. A
// blank needs its escape only in front, where a reader would drop it.
std::string DesktopStringValue(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsControlChar(c) && c != '\n' && c != '\r')
            out += "\xEF\xBF\xBD"; // a value may hold no control character
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

// Two layers of escaping, in this order: each argument is quoted for the Exec syntax, then the
// whole line is escaped as a value. So a\b becomes "a\\b" and stands as "a\\\\b" in the file.
std::string DesktopExecLine(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty())
            line += ' ';
        line += pm_ExecArgument(arg);
    }
    return DesktopStringValue(line);
}

// An unquoted line may have blanks in the program's path, so growing heads are tried. For C:\My
// App\RUN.EXE /S the head C:\My is passed over if no such file exists; C:\My App\RUN.EXE is next,
// leaving /S as the argument. A quoted line, or one where no head fits, is split into words; a
// blank line gives an empty program.
ItemCommand SplitItemCommand(const std::string& commandLine)
{
    DosNamespace& dos = DosNamespace::Instance();
    const std::string line(TrimBlanks(commandLine));
    if (line.empty())
        return {};
    if (line.front() != '"') {
        if (dos.FileExists(pm_SingleBackslashes(line)))
            return { pm_SingleBackslashes(line), {} };
        // The shortest part before a blank that names a file; failing that, one that names a
        // program by its extension (a program not installed yet).
        for (const bool byName : { false, true }) {
            for (std::size_t blank = line.find_first_of(" \t"); blank != std::string::npos;
                 blank = line.find_first_of(" \t", blank + 1)) {
                const std::string head = pm_SingleBackslashes(line.substr(0, blank));
                if (byName ? !pm_IsWindowsExtension(fs::path(head)) : !dos.FileExists(head))
                    continue;
                // The rest split by the rules of a command tail.
                std::vector<std::string> words = SplitCommandLine("x " + line.substr(blank + 1));
                words.erase(words.begin());
                return { head, std::move(words) };
            }
        }
    }
    std::vector<std::string> words = SplitCommandLine(line);
    if (words.empty())
        return {};
    ItemCommand item { pm_SingleBackslashes(words.front()), {} };
    item.arguments.assign(words.begin() + 1, words.end());
    return item;
}

ProgramManager& ProgramManager::Instance()
{
    static ProgramManager instance;
    return instance;
}

fs::path ProgramManager::DirectoryEntryOf(const std::string& group)
{
    return XdgDataHome() / "desktop-directories" / (kPrefix + NameKey(group) + ".directory");
}

// Desktops merge the files of this folder into their applications menu. ShowGroup takes this file
// as the sign that a group exists.
fs::path ProgramManager::MenuFileOf(const std::string& group)
{
    return XdgConfigHome() / "menus" / "applications-merged" / (kPrefix + NameKey(group) + ".menu");
}

std::vector<fs::path> ProgramManager::ItemsOf(const std::string& group)
{
    std::vector<fs::path> items;
    const std::string start = kPrefix + NameKey(group) + "-";
    std::error_code ec;
    // A missing folder sets ec and gives an empty loop, so the answer is then an empty list.
    for (const auto& entry : fs::directory_iterator(XdgDataHome() / "applications", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(start) && name.ends_with(".desktop"))
            items.push_back(entry.path());
    }
    std::sort(items.begin(), items.end());
    return items;
}

fs::path ProgramManager::ItemsFolder()
{
    return XdgDataHome() / "applications";
}

// Takes a command already split and uses neither the active group nor the guard. The id, not the
// caption, names the file, so the same group and id replace the entry, where AddItem would make
// another copy.
bool ProgramManager::AddHostItem(const std::string& group, const std::string& id,
    const std::string& caption, const std::vector<std::string>& argv)
{
    const std::string text
        = "[Desktop Entry]\nType=Application\nName=" + DesktopStringValue(caption)
        + "\nExec=" + DesktopExecLine(argv) + "\nCategories=" + pm_Category(group) + ";\n";
    return pm_WriteAtomic(ItemsFolder() / (kPrefix + NameKey(group) + "-" + id + ".desktop"), text);
}

// Stops at the first command that fails or is unknown; what the earlier ones wrote stays. A text
// that does not parse is refused before anything runs.
bool ProgramManager::Execute(const std::string& topic, const std::string& command)
{
    if (!EqualsIgnoreAsciiCase(topic, "PROGMAN"))
        return false;
    const auto commands = ParseProgManCommands(command);
    if (!commands) {
        qCDebug(lcProgman) << "not a command list:" << command.c_str();
        return false;
    }
    for (const ProgManCommand& c : *commands) {
        const auto arg
            = [&c](std::size_t i) { return i < c.args.size() ? c.args[i] : std::string(); };
        bool ok = false;
        if (EqualsIgnoreAsciiCase(c.name, "CreateGroup"))
            ok = CreateGroup(arg(0));
        else if (EqualsIgnoreAsciiCase(c.name, "ReplaceItem"))
            ok = ReplaceItem(arg(0));
        else if (EqualsIgnoreAsciiCase(c.name, "AddItem"))
            ok = AddItem(arg(0), arg(1));
        else if (EqualsIgnoreAsciiCase(c.name, "ShowGroup"))
            ok = ShowGroup(arg(0), std::atoi(arg(1).c_str()));
        if (!ok)
            return false;
    }
    return true;
}

ProgManGuard* ProgramManager::SetGuard(ProgManGuard* guard)
{
    // After the swap the parameter holds the previous guard, which the caller can put back later.
    // Only the pointer is kept, so the guard must stay alive while it is set.
    std::swap(guard, guard_);
    return guard;
}

bool ProgramManager::CreateGroup(const std::string& name)
{
    if (name.empty())
        return false;
    if (guard_ && !guard_->AllowGroup(name)) {
        qCDebug(lcProgman) << "CreateGroup" << name.c_str() << "refused by the installer";
        return false;
    }
    const std::string directory
        = "[Desktop Entry]\nType=Directory\nName=" + DesktopStringValue(name) + "\n";
    const std::string menu = "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
                             "<Menu>\n"
                             "  <Name>Applications</Name>\n"
                             "  <Menu>\n"
                             "    <Name>"
        + kPrefix + NameKey(name)
        + "</Name>\n"
          "    <Directory>"
        + DirectoryEntryOf(name).filename().string()
        + "</Directory>\n"
          "    <Include>\n"
          "      <Category>"
        + pm_XmlEscape(pm_Category(name))
        + "</Category>\n"
          "    </Include>\n"
          "  </Menu>\n"
          "</Menu>\n";
    // The menu file comes last, so ShowGroup does not find a new group whose directory entry
    // failed. On a failure the active group stays the one before.
    if (!pm_WriteAtomic(DirectoryEntryOf(name), directory)
        || !pm_WriteAtomic(MenuFileOf(name), menu)) {
        qCDebug(lcProgman) << "CreateGroup" << name.c_str() << "failed";
        return false;
    }
    active_ = name;
    if (guard_)
        guard_->Written(name);
    qCDebug(lcProgman) << "CreateGroup" << name.c_str() << "->" << MenuFileOf(name).c_str();
    return true;
}

// True also when there was nothing to remove, so the AddItem that follows still runs. Only the
// first copy goes: with copies 1 and 2 on disk, the next AddItem of that caption takes the freed
// first name and the second stays.
bool ProgramManager::ReplaceItem(const std::string& caption)
{
    if (active_.empty() || caption.empty())
        return false;
    std::error_code ec;
    const fs::path item = pm_ItemFile(active_, caption, 1);
    const bool removed = fs::remove(item, ec);
    qCDebug(lcProgman) << "ReplaceItem" << caption.c_str() << (removed ? "removed" : "none");
    return true;
}

// Gives empty text when the command names no program or a missing program's path maps to no host
// file; AddItem takes that as a refusal.
std::string ProgramManager::DesktopEntryFor(
    const std::string& group, const std::string& commandLine, const std::string& caption)
{
    DosNamespace& dos = DosNamespace::Instance();
    const ItemCommand item = SplitItemCommand(commandLine);
    if (item.program.empty())
        return {};
    const FoundProgram found = FindProgram(item.program);
    fs::path host = found.host;
    ProgramKind kind = found.kind;
    if (found.error != 0) {
        // Program Manager takes an item whose file is not there yet; judge it by its name.
        const auto missing = dos.ToHost(dos.FullPath(item.program));
        if (!missing)
            return {};
        host = *missing;
        kind = pm_IsWindowsExtension(host) ? ProgramKind::Windows : ProgramKind::Other;
    }
    std::vector<std::string> argv;
    std::string tryExec;
    if (kind == ProgramKind::Windows) {
        argv = { "wine", ToWinePath(host) };
        tryExec = "wine";
    } else if (kind == ProgramKind::Native) {
        argv = { host.string() };
    } else {
        // A document: the desktop's own opener chooses the program for it.
        argv = { "xdg-open", host.string() };
        tryExec = "xdg-open";
    }
    for (const std::string& argument : item.arguments)
        argv.push_back(HostFormOfArgument(argument, kind == ProgramKind::Windows));

    std::string text = "[Desktop Entry]\nType=Application\nName=" + DesktopStringValue(caption)
        + "\nExec=" + DesktopExecLine(argv) + "\n";
    // Desktops hide an entry whose TryExec program is not installed; a native program is run
    // directly and gets none.
    if (!tryExec.empty())
        text += "TryExec=" + tryExec + "\n";
    text += "Path=" + DesktopStringValue(host.parent_path().string()) + "\n";
    text += "Categories=" + pm_Category(group) + ";\n";
    // Desktops ignore keys starting with X- that they do not know; this one keeps the command as
    // it was passed in, before splitting and path changes.
    text += "X-Velmora-CommandLine=" + DesktopStringValue(commandLine) + "\n";
    return text;
}

bool ProgramManager::AddItem(const std::string& commandLine, const std::string& caption)
{
    if (active_.empty())
        return false;
    const ItemCommand item = SplitItemCommand(commandLine);
    if (item.program.empty())
        return false;
    std::string name = caption;
    if (name.empty()) {
        name = ExtractFileName(item.program);
        // Cut at the first dot: C:\APP\SETUP.EXE gives the caption SETUP.
        name = name.substr(0, name.find('.'));
    }
    if (guard_ && !guard_->AllowItem(active_, item)) {
        qCDebug(lcProgman) << "AddItem" << commandLine.c_str() << "refused by the installer";
        return false;
    }
    const std::string text = DesktopEntryFor(active_, commandLine, name);
    if (text.empty())
        return false;
    // A second item of the same caption is a second entry, as in Program Manager.
    int copy = 1;
    std::error_code ec;
    while (fs::exists(pm_ItemFile(active_, name, copy), ec) && copy < 1000)
        ++copy;
    const fs::path file = pm_ItemFile(active_, name, copy);
    const bool ok = pm_WriteAtomic(file, text);
    // Told only after the file is in place, so a failed write is not reported to the guard.
    if (ok && guard_)
        guard_->Written(active_);
    qCDebug(lcProgman) << "AddItem" << commandLine.c_str() << name.c_str() << "->" << file.c_str()
                       << ok;
    return ok;
}

// Nothing is shown or made active: the answer is only whether the group's menu file exists, and an
// empty name or a failed lookup gives false.
bool ProgramManager::ShowGroup(const std::string& name, int showCommand) const
{
    (void)showCommand;
    std::error_code ec;
    return !name.empty() && fs::exists(MenuFileOf(name), ec);
}
