/*
 * Registers database aliases in a configuration file that lies in the folder WIN.INI names.
 * DbiInit looks up that folder and counts a user; DbiAddAlias needs at least one user, checks its
 * arguments, and then either remembers the name in memory or appends a section to the
 * configuration. DbiExit takes a user away and, with the last one, the remembered names. The calls
 * share one Engine object that lives as long as the process.
 */
#include "platform/idapi/idapi.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/idapi/idapi_log.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_file.h"
#include "platform/text/text.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace {

struct Engine {
    // Successful DbiInit calls not yet matched by DbiExit; at zero, DbiAddAlias and DbiExit answer
    // that the engine is not initialized.
    int users = 0;
    std::string folder; // DOS path of the DLLPATH folder
    std::set<std::string> sessionAliases; // upper-cased names of non-persistent aliases
};

Engine& idapi_Engine()
{
    static Engine engine;
    return engine;
}

// Removes blanks and tabs only; a line break at either end stays and is left for idapi_HasControl
// to refuse.
std::string idapi_Trim(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

// The DLLPATH folder when it exists; the first of several folders counts.
std::optional<std::string> idapi_EngineFolder()
{
    const std::string value = GetProfileString("IDAPI", "DLLPATH", "", 256);
    // Without a semicolon find gives npos and substr takes the whole value. "C:\ONE ; D:\TWO"
    // yields "C:\ONE".
    const std::string first = idapi_Trim(std::string_view(value).substr(0, value.find(';')));
    if (first.empty())
        return std::nullopt;
    DosNamespace& dos = DosNamespace::Instance();
    const std::string full = dos.FullPath(first);
    if (full.empty() || !dos.DirectoryExists(full))
        return std::nullopt;
    return full;
}

std::string idapi_ConfigIn(const std::string& folder)
{
    // A root folder such as "C:\" already ends in a backslash and must not get a second.
    return folder + (folder.ends_with('\\') ? "" : "\\") + kEngineConfigName;
}

// A line break would add a line to the configuration; no control character belongs in it.
bool idapi_HasControl(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), IsControlChar);
}

// Section names are what the profile layer reads back: no brackets, no control characters.
bool idapi_UsableName(const std::string& name)
{
    return !idapi_Trim(name).empty() && name.find_first_of("[]") == std::string::npos
        && !idapi_HasControl(name);
}

struct Param {
    std::string key;
    std::string value;
};

// Splits "KEY:value;KEY:value" into pairs. Empty parts are skipped, but one malformed part rejects
// the whole list, so no alias is stored with some of its parameters missing.
std::optional<std::vector<Param>> idapi_SplitParams(std::string_view params)
{
    std::vector<Param> out;
    while (!params.empty()) {
        const std::size_t semi = params.find(';');
        const std::string_view part = params.substr(0, semi);
        params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
        if (idapi_Trim(part).empty())
            continue;
        const std::size_t colon = part.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        // Only the first colon separates, so "PATH:C:\DATA" gives key PATH and value "C:\DATA".
        // The key is trimmed, the value kept as written.
        Param p { idapi_Trim(part.substr(0, colon)), std::string(part.substr(colon + 1)) };
        // An equals sign or bracket in a key would make the written line read back as another key
        // or as a section.
        if (p.key.empty() || p.key.find_first_of("=[]") != std::string::npos
            || idapi_HasControl(p.key) || idapi_HasControl(p.value))
            return std::nullopt;
        out.push_back(std::move(p));
    }
    return out;
}

// An alias counts as taken when it matches a session alias or any section of the configuration,
// without regard to ASCII case.
bool idapi_AliasExists(const std::string& config, const std::string& name)
{
    if (idapi_Engine().sessionAliases.contains(UpperAscii(idapi_Trim(name))))
        return true;
    if (!DosNamespace::Instance().FileExists(config))
        return false;
    // A generous limit for the list of section names: a name cut off its end would look free.
    constexpr std::size_t kAllSections = 1u << 20;
    const std::string list
        = GetPrivateProfileString(std::nullopt, std::nullopt, "", kAllSections, config);
    for (const std::string& section : SplitNulList(list)) {
        if (EqualsIgnoreAsciiCase(section, idapi_Trim(name)))
            return true;
    }
    return false;
}

} // namespace

std::string EngineConfigFile()
{
    const auto folder = idapi_EngineFolder();
    return folder ? idapi_ConfigIn(*folder) : std::string();
}

// A failure leaves count and folder unchanged. A repeated call reads the setting again, and the
// folder it finds then holds for all users; `env` only goes into the log.
DBIResult DbiInit(const DBIEnv* env)
{
    Engine& engine = idapi_Engine();
    const auto folder = idapi_EngineFolder();
    if (!folder) {
        qCDebug(lcIdapi) << "DbiInit: WIN.INI [IDAPI] DLLPATH names no folder";
        return DBIERR_CANTFINDENGINE;
    }
    engine.folder = *folder;
    ++engine.users;
    qCDebug(lcIdapi) << "DbiInit" << engine.folder.c_str() << "client"
                     << (env ? env->szClientName.c_str() : "") << "work"
                     << (env ? env->szWorkDir.c_str() : "");
    return DBIERR_NONE;
}

DBIResult DbiAddAlias(const void* hCfg, const char* aliasName, const char* driverType,
    const char* params, bool persist)
{
    Engine& engine = idapi_Engine();
    if (engine.users == 0)
        return DBIERR_NOTINITIALIZED;
    // The only configuration accepted is the current one, given as a null handle.
    if (hCfg != nullptr)
        return DBIERR_INVALIDHNDL;
    if (!aliasName || !idapi_UsableName(aliasName))
        return DBIERR_INVALIDPARAM;
    const std::string name = idapi_Trim(aliasName);
    const std::string driver = driverType && *driverType ? driverType : kStandardDriver;
    const auto pairs = idapi_SplitParams(params ? params : "");
    if (!pairs || !idapi_UsableName(driver))
        return DBIERR_INVALIDPARAM;

    const std::string config = idapi_ConfigIn(engine.folder);
    // Tested before the persist branch, so a session alias cannot take the name of a stored one,
    // nor the reverse.
    if (idapi_AliasExists(config, name)) {
        qCDebug(lcIdapi) << "DbiAddAlias" << name.c_str() << "exists";
        return DBIERR_NAMENOTUNIQUE;
    }
    if (!persist) {
        // Upper-cased to match the lookup in idapi_AliasExists; the name alone is enough to refuse
        // a later duplicate.
        engine.sessionAliases.insert(UpperAscii(name));
        return DBIERR_NONE;
    }
    // The whole section in one replace, so a failure never leaves half an alias.
    try {
        std::string text;
        if (DosNamespace::Instance().FileExists(config))
            text = ReadWholeFile(config);
        // Ends an unfinished last line first, since the new section header would otherwise be
        // glued to it; the next step adds a blank line between sections. An empty file gets
        // neither.
        if (!text.empty() && !text.ends_with('\n'))
            text += "\r\n";
        if (!text.empty())
            text += "\r\n";
        text += "[" + name + "]\r\nDRIVER=" + driver + "\r\n";
        for (const Param& p : *pairs)
            text += p.key + "=" + p.value + "\r\n";
        ReplaceFileThroughLinks(config, text);
    } catch (const EInOutError& e) {
        qCDebug(lcIdapi) << "DbiAddAlias" << name.c_str() << "not written:" << e.what();
        return DBIERR_WRITEERR;
    }
    qCDebug(lcIdapi) << "DbiAddAlias" << name.c_str() << driver.c_str() << "->" << config.c_str();
    return DBIERR_NONE;
}

// Applies the same trimming as DbiAddAlias, so a caller learns the section name its alias was
// written under.
std::string StoredAliasName(const std::string& aliasName)
{
    return idapi_Trim(aliasName);
}

DBIResult DbiExit()
{
    Engine& engine = idapi_Engine();
    if (engine.users == 0)
        return DBIERR_NOTINITIALIZED;
    // Session aliases last until the final user leaves, not until the one that added them does.
    if (--engine.users == 0)
        engine.sessionAliases.clear();
    return DBIERR_NONE;
}
