#pragma once
// The database alias stage: each [Aliases] entry registered with the database engine.
// (Part of the old Main unit.)

#include <string>

class SetupView;
struct SetupRun;

// "name,path,type" split as the old code did: nothing trimmed, blanks belong to the fields;
// with a comma missing the field is empty and the next character is dropped.
struct AliasEntry {
    std::string name;
    std::string rawPath; // before ExpandPath
    std::string type; // upper-cased, a to z only
};
AliasEntry SplitAliasEntry(const std::string& entry);

// The stage (only when run.InsertAlias); outcomes other than success are shown as boxes and
// never end the run, so it always returns true.
bool RegisterAliases(SetupRun& run, SetupView& view);
void RegisterAlias(SetupRun& run, SetupView& view, const std::string& name, const std::string& path,
    const std::string& type);

inline constexpr const char* kAliasClientName = "ZorvaneSetupApp";
