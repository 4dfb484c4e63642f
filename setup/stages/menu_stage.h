#pragma once
// The Program Manager stage: a group named after the application with one item for each
// [PMMappings] entry that has a caption, sent as execute commands over the channel to
// Program Manager. (Part of the old Main unit.)

#include <string>

class TDdeClientConv;
class SetupView;
struct ItemCommand;
struct SetupRun;

// Minimises Program Manager's window for the run and arranges for it to be restored.
void MinimizeProgMan(SetupRun& run);
// The stage; false when the group could not be made (after its entry 12 box), which does not
// end the run. An item whose program is not below the destination is not made; the person is
// told of all such items in one box at the end.
bool CreateProgManGroup(SetupRun& run, SetupView& view);
// The ReplaceItem and AddItem commands of one item; true when AddItem was taken.
bool AddProgManItem(
    TDdeClientConv& conv, const std::string& caption, const std::string& commandLine);

// Is the program part of an item's command line a file below the run's destination?
bool ProgramBelowDestination(const SetupRun& run, const ItemCommand& item);

// The four command texts, at most 255 characters each.
std::string CreateGroupCommand(const std::string& appName);
std::string ReplaceItemCommand(const std::string& caption);
std::string AddItemCommand(const std::string& commandLine, const std::string& caption);
inline constexpr const char* kShowGroupCommand = "[ShowGroup(nonexist,8)]";
