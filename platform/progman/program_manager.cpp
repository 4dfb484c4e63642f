#include "platform/progman/program_manager.h"

#include "platform/dos/dos_namespace.h"
#include "platform/progman/progman_commands.h"
#include "platform/progman/progman_log.h"
#include "platform/tasks/command_line.h"
#include "platform/tasks/win_exec.h"
#include "platform/text/text.h"

#include <QByteArray>
#include <QSaveFile>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const std::string kPrefix = "velmora-";

fs::path pm_Home(const char* variable, const char* fallback)
{
    if (const char* value = std::getenv(variable); value && *value == '/')
        return fs::path(value);
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/") / fallback;
}

fs::path pm_DataHome()
{
    return pm_Home("XDG_DATA_HOME", ".local/share");
}

fs::path pm_ConfigHome()
{
    return pm_Home("XDG_CONFIG_HOME", ".config");
}

// Letters and digits of a name, lower case, runs of anything else as one '-'.
std::string pm_Slug(const std::string& name)
{
    constexpr std::size_t kMaxSlug = 40;
    std::string slug;
    for (const char raw : name) {
        const char c = static_cast<char>(raw >= 'A' && raw <= 'Z' ? raw - 'A' + 'a' : raw);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (slug.size() >= kMaxSlug)
                break;
            slug += c;
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
    }
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    return slug.empty() ? "x" : slug;
}

// Names are case-blind in Program Manager, so the hash is of the upper-cased name.
std::string pm_Id(const std::string& name)
{
    std::uint32_t h = 2166136261u;
    for (const unsigned char c : UpperAscii(name)) {
        h ^= c;
        h *= 16777619u;
    }
    static const char hex[] = "0123456789abcdef";
    std::string id = pm_Slug(name) + "-";
    for (int shift = 28; shift >= 0; shift -= 4)
        id += hex[(h >> shift) & 15];
    return id;
}

// One argument of an Exec line, before the value escaping.
std::string pm_ExecArgument(const std::string& arg)
{
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`=";
    std::string out;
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
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    QSaveFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly)) {
        qCDebug(lcProgman) << "cannot write" << path.c_str() << file.errorString();
        return false;
    }
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size()))
        != static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool pm_IsWindowsExtension(const fs::path& host)
{
    const std::string ext = UpperAscii(host.extension().string());
    return ext == ".EXE" || ext == ".COM" || ext == ".BAT" || ext == ".PIF";
}

std::string pm_Category(const std::string& group)
{
    return "X-Velmora-" + pm_Id(group);
}

fs::path pm_ItemFile(const std::string& group, const std::string& caption, int copy)
{
    std::string name = kPrefix + pm_Id(group) + "-" + pm_Id(caption);
    if (copy > 1)
        name += "-" + std::to_string(copy);
    return pm_DataHome() / "applications" / (name + ".desktop");
}

} // namespace

std::string DesktopStringValue(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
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

ProgramManager& ProgramManager::Instance()
{
    static ProgramManager instance;
    return instance;
}

fs::path ProgramManager::DirectoryEntryOf(const std::string& group)
{
    return pm_DataHome() / "desktop-directories" / (kPrefix + pm_Id(group) + ".directory");
}

fs::path ProgramManager::MenuFileOf(const std::string& group)
{
    return pm_ConfigHome() / "menus" / "applications-merged" / (kPrefix + pm_Id(group) + ".menu");
}

std::vector<fs::path> ProgramManager::ItemsOf(const std::string& group)
{
    std::vector<fs::path> items;
    const std::string start = kPrefix + pm_Id(group) + "-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(pm_DataHome() / "applications", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(start) && name.ends_with(".desktop"))
            items.push_back(entry.path());
    }
    std::sort(items.begin(), items.end());
    return items;
}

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

bool ProgramManager::CreateGroup(const std::string& name)
{
    if (name.empty())
        return false;
    const std::string directory
        = "[Desktop Entry]\nType=Directory\nName=" + DesktopStringValue(name) + "\n";
    const std::string menu = "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
                             "<Menu>\n"
                             "  <Name>Applications</Name>\n"
                             "  <Menu>\n"
                             "    <Name>"
        + kPrefix + pm_Id(name)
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
    if (!pm_WriteAtomic(DirectoryEntryOf(name), directory)
        || !pm_WriteAtomic(MenuFileOf(name), menu)) {
        qCDebug(lcProgman) << "CreateGroup" << name.c_str() << "failed";
        return false;
    }
    active_ = name;
    qCDebug(lcProgman) << "CreateGroup" << name.c_str() << "->" << MenuFileOf(name).c_str();
    return true;
}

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

std::string ProgramManager::DesktopEntryFor(
    const std::string& group, const std::string& commandLine, const std::string& caption)
{
    DosNamespace& dos = DosNamespace::Instance();
    // A destination with blanks gives a command line that is one file name as a whole.
    std::vector<std::string> words = dos.FileExists(commandLine)
        ? std::vector<std::string> { commandLine }
        : SplitCommandLine(commandLine);
    if (words.empty())
        return {};
    const FoundProgram found = FindProgram(words.front());
    fs::path host = found.host;
    ProgramKind kind = found.kind;
    if (found.error != 0) {
        // Program Manager takes an item whose file is not there yet; judge it by its name.
        const auto missing = dos.ToHost(dos.FullPath(words.front()));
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
    for (std::size_t i = 1; i < words.size(); ++i)
        argv.push_back(HostFormOfArgument(words[i], kind == ProgramKind::Windows));

    std::string text = "[Desktop Entry]\nType=Application\nName=" + DesktopStringValue(caption)
        + "\nExec=" + DesktopExecLine(argv) + "\n";
    if (!tryExec.empty())
        text += "TryExec=" + tryExec + "\n";
    text += "Path=" + DesktopStringValue(host.parent_path().string()) + "\n";
    text += "Categories=" + pm_Category(group) + ";\n";
    text += "X-Velmora-CommandLine=" + DesktopStringValue(commandLine) + "\n";
    return text;
}

bool ProgramManager::AddItem(const std::string& commandLine, const std::string& caption)
{
    if (active_.empty())
        return false;
    std::string name = caption;
    if (name.empty()) {
        const auto words = SplitCommandLine(commandLine);
        if (words.empty())
            return false;
        const std::string& program = words.front();
        name = program.substr(program.find_last_of("\\/:") + 1);
        name = name.substr(0, name.find('.'));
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
    qCDebug(lcProgman) << "AddItem" << commandLine.c_str() << name.c_str() << "->" << file.c_str()
                       << ok;
    return ok;
}

bool ProgramManager::ShowGroup(const std::string& name, int showCommand) const
{
    (void)showCommand;
    std::error_code ec;
    return !name.empty() && fs::exists(MenuFileOf(name), ec);
}
