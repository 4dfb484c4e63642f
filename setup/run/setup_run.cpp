// The run state of the old Main unit.
#include "setup/run/setup_run.h"

#include <cctype>

namespace {
// The path lives in a function-local static, built on the first call, so it is ready even during
// static initialisation.
std::string& programPath()
{
    static std::string path;
    return path;
}

// The lists in the order they are created and destroyed.
std::array<TStringList*, 11> allLists(SetupRun& run)
{
    // The pointers refer into the given run and must not outlive it. IniFileList is not among
    // them, so neither emptying nor destroying the lists touches it.
    return { &run.FileNames, &run.FileDirs, &run.SubdirNames, &run.PMMappingList, &run.TaskList,
        &run.AliasList, &run.ExtraFileList, &run.WinFileNames, &run.WinFileDirs, &run.IniFileNames,
        &run.IniEntries };
}
}

const std::string& TMessageTable::Entry(int n) const
{
    static const std::string none;
    if (n < 1 || n > kMessageCount)
        return none;
    // Entry 1 sits at index 0 and entry 31 at index 30.
    return entries_[static_cast<std::size_t>(n - 1)];
}

void TMessageTable::SetEntry(int n, std::string text)
{
    if (n >= 1 && n <= kMessageCount)
        entries_[static_cast<std::size_t>(n - 1)] = std::move(text);
}

void TMessageTable::Clear()
{
    for (std::string& entry : entries_)
        entry.clear();
}

void SetupRun::CreateLists()
{
    for (TStringList* list : allLists(*this))
        list->clear();
}

void SetupRun::DestroyLists()
{
    for (TStringList* list : allLists(*this)) {
        list->clear();
        // clear() alone keeps the capacity; this asks for the memory back.
        list->shrink_to_fit();
    }
}

const std::string& ProgramPath()
{
    return programPath();
}

void SetProgramPath(std::string dosPath)
{
    programPath() = std::move(dosPath);
}

char ProgramDrive()
{
    const std::string& path = programPath();
    // The cast matters: a negative char passed to isalpha is undefined. "c:\setup.exe" gives 'C',
    // "\\server" gives 'A'.
    if (path.empty() || !std::isalpha(static_cast<unsigned char>(path[0])))
        return 'A';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
}
