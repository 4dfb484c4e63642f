/*
 * Imitates the one system module that programs ask for the registered user and company.
 * LoadLibrary hands out a fixed handle and counts the loads, FreeLibrary counts them down, and
 * LoadString answers only while the count is above zero. The texts come from the drive map's
 * registration section, with the system account's name as a substitute for the user.
 */
#include "platform/system/modules.h"

#include "platform/dos/dos_namespace.h"
#include "platform/system/system_log.h"
#include "platform/text/text.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace {

constexpr HINSTANCE kUserHandle = 0x0117;
int userLoads = 0;

// A value of the drive map's [Registration] section; the map is read afresh each time, so a
// changed registration shows without a restart.
std::optional<std::string> modules_Registration(std::string_view key)
{
    std::ifstream in(DosNamespace::Instance().DriveMapFile(), std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string text = DecodeText(bytes).utf8;
    bool inSection = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A last line without a line end runs to the end of the text; next is then past the size
        // and ends the loop.
        std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::size_t next = end + 1;
        if (end > pos && text[end - 1] == '\r')
            --end;
        const IniLine line = ParseIniLine(std::string_view(text).substr(pos, end - pos));
        pos = next;
        // Each section heading switches the flag, so entries count only under the right one, and
        // the first match wins.
        if (line.kind == IniLine::Section)
            inSection = EqualsIgnoreAsciiCase(line.name, "Registration");
        else if (inSection && line.kind == IniLine::Entry && EqualsIgnoreAsciiCase(line.name, key))
            return std::string(line.value);
    }
    return std::nullopt;
}

std::string modules_AccountName()
{
    const passwd* account = getpwuid(getuid());
    if (!account)
        return {};
    // The full name is the first field of the comment; the others are office and telephones.
    std::string fullName = account->pw_gecos ? account->pw_gecos : "";
    // "Full Name,Room 5" gives "Full Name"; when that part is blank, the login name is used.
    fullName = std::string(TrimBlanks(fullName.substr(0, fullName.find(','))));
    return fullName.empty() && account->pw_name ? account->pw_name : fullName;
}

}

HINSTANCE LoadLibrary(const std::string& moduleName)
{
    if (!EqualsIgnoreAsciiCase(moduleName, "USER")
        && !EqualsIgnoreAsciiCase(moduleName, "USER.EXE")) {
        qCDebug(lcSystem) << "LoadLibrary: no module" << moduleName.c_str();
        return ERROR_MODULE_NOT_FOUND;
    }
    ++userLoads;
    return kUserHandle;
}

void FreeLibrary(HINSTANCE module)
{
    // The count stops at zero, so a surplus call cannot cancel a later load.
    if (module == kUserHandle && userLoads > 0)
        --userLoads;
}

int LoadString(HINSTANCE module, unsigned id, std::string& buffer, std::size_t bufferSize)
{
    buffer.clear();
    // One place is reserved for a terminator, so a size below 2 leaves no room for text.
    if (module != kUserHandle || userLoads == 0 || bufferSize < 2)
        return 0;
    std::optional<std::string> text;
    if (id == IDS_REGISTERED_USER) {
        text = modules_Registration("User");
        // Only an absent key brings in the account name; an entry present but empty ends in 0
        // below.
        if (!text)
            text = modules_AccountName();
    } else if (id == IDS_REGISTERED_COMPANY) {
        text = modules_Registration("Company");
    }
    if (!text || text->empty())
        return 0;
    // A size of 5 leaves 4 characters, so "Company" becomes "Comp" and the result is 4.
    buffer = CutChars(*text, bufferSize - 1);
    return int(CharCount(buffer));
}
