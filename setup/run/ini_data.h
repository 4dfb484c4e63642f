#pragma once
// ini.dat, the INI update data of a distribution set: which entries go into which INI files.
//
// Little-endian, nothing before or after:
//   count   file count            2 bytes, only the low byte counts (a stored 256 reads as 0)
//   for each file:     string name, count sections
//   for each section:  string "[name]", count entries
//   for each entry:    string "key=value"
// A string is a byte n, then a length byte equal to n, then n characters.
//
// A count or string that lies wholly past the end of the file is no item (the old reader
// read 0 and an empty string there, so fewer entries were written). A count or string cut
// short by the end, or a string whose two length bytes differ, makes the file malformed.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct IniDataSection {
    std::string name; // as stored, brackets included
    std::vector<std::string> entries;
    bool operator==(const IniDataSection&) const = default;
};

struct IniDataFile {
    std::string name; // may hold %I, %W, %S
    std::vector<IniDataSection> sections;
    bool operator==(const IniDataFile&) const = default;
};

using IniData = std::vector<IniDataFile>;

class EIniDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads ini.dat's bytes; throws EIniDataError, naming `fileName` and the offset, when the file
// is malformed. Strings that are not valid UTF-8 are read as Windows-1252.
IniData ParseIniData(std::string_view bytes, const std::string& fileName);

struct SetupRun;

// Reads "<program drive>:ini.dat" into run.IniFileList. When it cannot be opened or is
// malformed, shows the fixed IniDataMissing box with a Cancel button and returns false: the
// program ends.
bool ReadIniData(SetupRun& run);
