#pragma once
// Making a batch of written files durable at once: copies skip the per-file flush for speed,
// so whoever wrote them flushes the file systems that hold them when the batch is done.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// Flushes each file system that holds one of the DOS folders, once however many folders it
// holds (syncfs). Returns how many file systems were flushed; folders that do not resolve or
// cannot be opened are left out.
std::size_t SyncFileSystems(const std::vector<std::string>& dosFolders);

// Makes the names in one host folder durable (a file made, renamed or removed in it). False
// when the folder cannot be opened or flushed.
bool SyncHostFolder(const std::filesystem::path& folder);
