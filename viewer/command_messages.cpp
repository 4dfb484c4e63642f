/*
 * Words command-line errors: ReadProblem checks a host file before use, and AsTyped rewrites the
 * DOS paths in a later error in one left-to-right pass.
 */
#include "viewer/command_messages.h"

#include "platform/dos/dos_namespace.h"
#include "platform/text/text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

std::string ReadProblem(const std::string& typed)
{
    std::error_code ec;
    const auto status = std::filesystem::status(typed, ec);
    if (!std::filesystem::exists(status))
        return "No such file";
    if (std::filesystem::is_directory(status))
        return std::strerror(EISDIR);
    if (::access(typed.c_str(), R_OK) != 0)
        return std::strerror(errno);
    return {};
}

std::string AsTyped(
    const std::string& message, const std::string& dosName, const std::string& typed)
{
    std::string out;
    std::size_t i = 0;
    while (i < message.size()) {
        // A DOS path: a drive letter, ":\", then up to the next ":" or line end.
        const char c = message[i];
        // The letter must open the message or follow a space, so a letter ending a longer word is
        // not taken for a drive.
        const bool drive = i + 2 < message.size()
            && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && message[i + 1] == ':'
            && message[i + 2] == '\\' && (i == 0 || message[i - 1] == ' ');
        if (!drive) {
            out += message[i++];
            continue;
        }
        // The search starts past the drive's own colon: in "C:\A.WMF: bad" it stops at index 8 and
        // path is "C:\A.WMF".
        const std::size_t end = message.find_first_of(":\r\n", i + 2);
        std::string path = message.substr(i, end == std::string::npos ? end : end - i);
        if (EqualsIgnoreAsciiCase(path, dosName)) {
            out += typed;
        } else {
            // A path with no host counterpart stays in its DOS form.
            const auto host = DosNamespace::Instance().ToHost(path);
            out += host ? host->string() : path;
        }
        i += path.size();
    }
    if (out.starts_with(typed + ": "))
        out.erase(0, typed.size() + 2);
    return out;
}
