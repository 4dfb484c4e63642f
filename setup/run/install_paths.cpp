/*
 * Builds and checks the path texts used by an installation: the destination, names with
 * placeholders, subfolders and source names. The functions work on strings and do not test whether
 * anything exists on a disk.
 */
#include "setup/run/install_paths.h"

#include "platform/dos/dos_namespace.h"
#include "platform/dos/dos_path.h"
#include "platform/text/text.h"
#include "setup/run/setup_run.h"

#include <QString>

namespace {
std::string replaceFirstPlaceholder(
    const std::string& text, const char* placeholder, const std::string& value)
{
    // The position found in the capitals copy is applied to the original text, so the placeholder
    // must be given in capitals and be two characters long.
    const std::size_t at = UpperAscii(text).find(placeholder);
    if (at == std::string::npos)
        return text;
    std::string result = text;
    result.replace(at, 2, value);
    return Cut255(result);
}
}

std::string DestinationText(const std::string& typed)
{
    // Capitals come before the cut because they can lengthen the text: "ß" becomes "SS".
    return QString::fromStdString(typed).toUpper().left(kMaxDestDirChars).toStdString();
}

std::string ExpandPath(const SetupRun& run, const std::string& Text)
{
    std::string destination = run.Destination;
    // Dropping the backslash avoids a double one: with "C:\APP\", "%I\BIN" becomes "C:\APP\BIN".
    if (!destination.empty() && destination.back() == '\\')
        destination.pop_back();
    std::string s = replaceFirstPlaceholder(Text, "%I", destination);
    s = replaceFirstPlaceholder(s, "%W", GetWindowsDirectory());
    s = replaceFirstPlaceholder(s, "%S", GetSystemDirectory());
    return Cut255(s);
}

bool IsRelativeSubdir(const std::string& subdir)
{
    if (subdir.empty())
        return true;
    if (subdir.find(':') != std::string::npos || subdir.front() == '\\' || subdir.front() == '/')
        return false;
    std::size_t start = 0;
    // Tests whole components, so "A\..\B" is refused and "A\..B" accepted. The <= allows the empty
    // component after a trailing separator.
    while (start <= subdir.size()) {
        std::size_t end = subdir.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = subdir.size();
        if (subdir.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

std::string SourcePath(const std::string& entry)
{
    return Cut255(std::string(1, ProgramDrive()) + ":" + entry);
}

std::string PlainFileName(const std::string& name)
{
    const std::string base = ExtractFileName(name);
    if (base.empty() || base == "." || base == "..")
        return {};
    return base;
}
