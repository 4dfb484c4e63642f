#pragma once
// Removing an installed application by its journal, and the menu item that starts it.

#include <filesystem>
#include <ostream>
#include <string>

struct SetupRun;

// `setup --uninstall NAME`: asks once unless `ask` is false, removes every install of the
// application, writes what it removed and what it left to `out`. Returns the exit status: 0
// removed, 1 nothing installed under that name, 2 something of it could not be removed (or
// an install into it is running; its journal keeps what is left), 10 the person said No.
int UninstallApplication(const std::string& appName, bool ask, std::ostream& out);
// `setup --list-installed`: one line per journal, the application and its destination.
void ListInstalled(std::ostream& out);

// Writes the "Uninstall NAME" entry into the application's menu group; only when the run
// keeps a journal, since the entry is worth nothing without one.
void AddUninstallItem(const SetupRun& run);
