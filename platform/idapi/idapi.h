#pragma once
// The database engine's client calls that register aliases, over our stand-in for the engine.
// The engine is there when WIN.INI [IDAPI] DLLPATH names a folder of the DOS namespace; it
// keeps its aliases in IDAPI.INI in that folder, readable, one section per alias:
//   [MYDATA]
//   DRIVER=STANDARD
//   PATH=C:\MYAPP\DATA
// The file is replaced atomically on every change.

#include <cstdint>
#include <string>

using DBIResult = std::uint16_t;

inline constexpr DBIResult DBIERR_NONE = 0;
// The engine's code for a name already in use; the others below are this engine's own.
inline constexpr DBIResult DBIERR_NAMENOTUNIQUE = 10009;
inline constexpr DBIResult DBIERR_INVALIDPARAM = 0x2702;
inline constexpr DBIResult DBIERR_INVALIDHNDL = 0x2703;
inline constexpr DBIResult DBIERR_NOTINITIALIZED = 0x2704;
inline constexpr DBIResult DBIERR_CANTFINDENGINE = 0x2105; // no DLLPATH folder
inline constexpr DBIResult DBIERR_WRITEERR = 0x2106; // the configuration could not be written

inline constexpr const char* kEngineConfigName = "IDAPI.INI";
// The driver of an alias given without a driver type.
inline constexpr const char* kStandardDriver = "STANDARD";

// The environment record for starting the engine.
struct DBIEnv {
    std::string szWorkDir;
    std::string szIniFile; // empty: the engine's own configuration file
    bool bForceLocalInit = false;
    std::string szLang;
    std::string szClientName;
};

// Starts the engine; env may be null (defaults). Every successful DbiInit wants a DbiExit.
DBIResult DbiInit(const DBIEnv* env);
// Adds an alias. hCfg must be null (the engine's configuration); driverType null is the
// standard driver; params are "NAME:value" pairs separated by ';'. A persistent alias is
// written to the configuration file, any other lives until the engine stops.
DBIResult DbiAddAlias(const void* hCfg, const char* aliasName, const char* driverType,
    const char* params, bool persist);
DBIResult DbiExit();

// The name DbiAddAlias keeps an alias under (blanks around it dropped), for callers that
// record what they registered.
std::string StoredAliasName(const std::string& aliasName);

// The DOS path of the configuration file the engine would use; empty when there is no engine.
std::string EngineConfigFile();
