#pragma once
// The command-line forms' error lines speak of the files as the person typed them: a host path
// and the reason, never the DOS name the program works with inside.

#include <initializer_list>
#include <string>

// Why a file named on the command line cannot be read: "No such file", "Permission denied",
// "Is a directory"; empty when it can be.
std::string ReadProblem(const std::string& typed);

// `message` with the DOS name of the typed file put back as typed and every other DOS path as
// its host path; a leading "NAME: " is dropped, since the error line starts with the name.
std::string AsTyped(
    const std::string& message, const std::string& dosName, const std::string& typed);

// A file named on the command line: its DOS name and the name as typed.
struct TypedName {
    std::string dosName;
    std::string typed;
};
// The same for several typed files; the leading name dropped is the first one's.
std::string AsTyped(const std::string& message, std::initializer_list<TypedName> names);
