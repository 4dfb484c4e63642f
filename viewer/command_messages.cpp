/*
 * Puts errors about files named on the command line into the names the person typed. ReadProblem
 * checks the host file and gives a reason or an empty string, while AsTyped scans a finished
 * message and swaps each DOS path in it for the typed or host name.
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
    // errno is read straight after the failed call, before another call can change it.
    if (::access(typed.c_str(), R_OK) != 0)
        return std::strerror(errno);
    return {};
}

std::string AsTyped(
    const std::string& message, const std::string& dosName, const std::string& typed)
{
    return AsTyped(message, { { dosName, typed } });
}

std::string AsTyped(const std::string& message, std::initializer_list<TypedName> names)
{
    std::string out;
    std::size_t i = 0;
    while (i < message.size()) {
        // A DOS path: a drive letter, ":\", then up to the next ":", quote or line end; at the
        // start, after a blank or inside quotes or brackets.
        const char c = message[i];
        const char before = i == 0 ? ' ' : message[i - 1];
        const bool drive = i + 2 < message.size()
            && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && message[i + 1] == ':'
            && message[i + 2] == '\\'
            && (before == ' ' || before == '"' || before == '\'' || before == '(');
        if (!drive) {
            out += message[i++];
            continue;
        }
        // Quotes and brackets close where they opened: a name may hold either.
        std::string ends = ":\r\n";
        if (before == '"' || before == '\'')
            ends += before;
        else if (before == '(')
            ends += ')';
        // Starting at the backslash skips the drive's own colon, so a path has at least three
        // characters and the loop always moves on.
        const std::size_t end = message.find_first_of(ends, i + 2);
        std::string path = message.substr(i, end == std::string::npos ? end : end - i);
        const TypedName* named = nullptr;
        // The first match wins; an empty dosName matches nothing.
        for (const TypedName& name : names)
            if (!named && EqualsIgnoreAsciiCase(path, name.dosName))
                named = &name;
        if (named) {
            out += named->typed;
        } else {
            const auto host = DosNamespace::Instance().ToHost(path);
            out += host ? host->string() : path;
        }
        i += path.size();
    }
    if (names.size() > 0) {
        const std::string& first = names.begin()->typed;
        // With C:\A.BMP typed as a.bmp, "C:\A.BMP: bad data" has become "a.bmp: bad data" here,
        // and erasing 5 + 2 characters leaves "bad data".
        if (out.starts_with(first + ": "))
            out.erase(0, first.size() + 2);
    }
    return out;
}
