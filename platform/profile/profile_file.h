#pragma once
// Replacing INI-syntax files (profiles, the engine's configuration, desktop entries) through
// symbolic links: a write to a file that is a link goes to the file the link leads to,
// atomically in that file's folder, and the link stays.

#include <filesystem>
#include <string>
#include <string_view>

// The file a write of `host` lands in: `host` itself, or the file its chain of symbolic links
// names (a dangling link names the file it would create), with every folder link resolved.
// Callers that record what they change (the install journal) record this path.
std::filesystem::path RealFileOf(const std::filesystem::path& host);

// Replaces the file named by a DOS name with `bytes` (temporary file, flush, rename); the
// old file stays as it was when anything fails. Throws EInOutError naming the file.
void ReplaceFileThroughLinks(const std::string& dosName, std::string_view bytes);
// The same for a host path outside the DOS namespace (desktop menu files).
void ReplaceHostFileThroughLinks(const std::filesystem::path& host, std::string_view bytes);
