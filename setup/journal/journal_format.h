#pragma once
// What the journal's writer, its undo and its uninstall share; not for the rest of setup.

#include "setup/journal/journal.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace journal_detail {

inline constexpr std::size_t kProfileBuffer = 1u << 16;

std::vector<JournalEntry> readJournal(const std::filesystem::path& file);
// Writes the journal's lines anew through a temporary file, or removes it when no run is left.
bool rewriteJournal(const std::filesystem::path& file, const std::vector<JournalEntry>& entries);
std::string hashOf(const std::filesystem::path& file);
void noteChanged(const std::filesystem::path& folder);
std::vector<std::string> namesOf(const std::optional<std::string>& section, const std::string& dos);
bool containsName(const std::vector<std::string>& names, const std::string& name);
// Erasing a section leaves the blank line the writer put before it: the file gets back the
// line ends it finished with before the install.
void restoreLineEndTail(const std::filesystem::path& file, const std::string& tail);

} // namespace journal_detail
