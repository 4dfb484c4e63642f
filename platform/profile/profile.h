#pragma once
// Profile strings (INI files) with the old platform's rules: case-blind sections and keys,
// first duplicate wins, blanks around names and values trimmed, a name without a folder
// lives in the Windows directory. Files keep their encoding (UTF-8, Windows-1252, or UTF-16LE
// with its byte order mark), their line ends and every untouched line byte for byte; every
// write replaces the file atomically, through a symbolic link to the file it leads to.
//
// Read as the old platform read them: CR LF, LF and a lone CR end a line (new lines get the
// file's first line end); the text ends at the first NUL or Ctrl-Z, and what follows stays
// after the last line; a value wholly in double or single quotes reads without them; a line
// without '=' reads as a key with an empty value but is not listed among the keys.
//
// A write is refused (false, nothing changed) for a name that would not read back as itself:
// an empty one, a section holding ']', a key holding '=' or starting with '[' or ';', a name
// with a control character; and for a name or value the file's encoding cannot hold (a
// Windows-1252 file is never re-encoded, and no character is replaced). A value ends at its
// first control character (a line break included), so no value adds a line to the file.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Buffer sizes of the old API calls are behaviour: a 129-byte buffer holds 128 characters.
// A missing key gives the default without its trailing blanks.
// `bufferSize` counts bytes including the terminating NUL, as the old call did; the result is
// cut at bufferSize - 1 characters (never splitting one).
//
// With key empty (nullopt) the result is the section's key names, each ended by a NUL and
// the whole list by a second NUL, cut to fit `bufferSize` bytes (a cut list still ends with
// two NULs, as the old platform did). With section nullopt: the section names the same way.
std::string GetPrivateProfileString(const std::optional<std::string>& section,
    const std::optional<std::string>& key, const std::string& defaultValue, std::size_t bufferSize,
    const std::string& fileName);

// Splits a double-NUL list into its names.
std::vector<std::string> SplitNulList(const std::string& list);

// Every key name of a section (the first of that name), in file order, and every section
// name: the listings above without a buffer, so no name is ever cut.
std::vector<std::string> GetProfileKeyNames(
    const std::string& section, const std::string& fileName);
std::vector<std::string> GetProfileSectionNames(const std::string& fileName);

// Creates the file, the section or the key as needed; replaces a value in place.
// key nullopt deletes the section; value nullopt deletes the key. False when it cannot write.
bool WritePrivateProfileString(const std::optional<std::string>& section,
    const std::optional<std::string>& key, const std::optional<std::string>& value,
    const std::string& fileName);

// The value as a number (its leading digits, in 32-bit arithmetic that wraps; 0 when it has
// none); the default when missing.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
    const std::string& fileName);

// WIN.INI in the Windows directory.
std::string GetProfileString(const std::string& section, const std::string& key,
    const std::string& defaultValue, std::size_t bufferSize = 256);
bool WriteProfileString(
    const std::string& section, const std::string& key, const std::string& value);

// Throws EInOutError (naming the file and the fault) when a profile file is there but cannot
// be read: larger than the reader's 16 MiB cap, refused by the host, an I/O error. The calls
// above answer such a file as the old ones did (defaults, empty lists), the same as a missing
// file; a caller that must tell an unreadable file from an empty or missing one asks here.
void CheckProfileReadable(const std::string& fileName);

// The DOS path a profile file name stands for (Windows directory for a bare name).
std::string ProfilePath(const std::string& fileName);
// The host file a write of that profile lands in (through links); none off the drives.
std::optional<std::filesystem::path> ProfileRealFile(const std::string& fileName);

// What one write of a ProfileEditor found and did.
struct ProfileWriteResult {
    bool ok = false;
    std::string reason; // why it was refused
    // The names and value as they stand in the file afterwards (trimmed, cut).
    std::string section;
    std::string key;
    std::string value;
    bool hadSection = false; // before this write
    bool hadKey = false;
    std::string previous; // the key's value before, as it stood in the file (trimmed)
};

// Many writes to one profile file: the file is read once, the writes are applied in order to
// the copy in memory, and Commit writes the file once. A caller that records changes before
// they are made (the install journal) reads what each write found before it commits.
class ProfileEditor {
public:
    // Names longer than `nameLimit` characters are cut to it (the INI-file component's rule).
    explicit ProfileEditor(const std::string& fileName, std::size_t nameLimit = 0);
    ~ProfileEditor();
    ProfileEditor(const ProfileEditor&) = delete;
    ProfileEditor& operator=(const ProfileEditor&) = delete;

    // False when the file is there but cannot be read: every write is then refused.
    bool Readable() const;
    bool HadFile() const; // the file was there when it was read
    const std::string& DosPath() const { return dosPath_; }

    // Whether the copy in memory has that section (the name cut and trimmed as Write does).
    bool HasSection(const std::string& section) const;
    // A key's value as it stands in the copy in memory (trimmed, quotes kept); none without
    // the key.
    std::optional<std::string> Value(const std::string& section, const std::string& key) const;
    // How many keys the section has in the copy in memory.
    std::size_t KeyCount(const std::string& section) const;
    // As WritePrivateProfileString, on the copy in memory.
    ProfileWriteResult Write(const std::string& section, const std::string& key,
        const std::optional<std::string>& value);
    ProfileWriteResult DeleteSection(const std::string& section);
    // The file's bytes as Commit would write them.
    std::string Bytes() const;
    // Writes the file when a write changed it; false when it cannot be written (the file is
    // then as it was).
    bool Commit();

    struct Document; // the parsed file, shared with the module's reads

private:
    std::string dosPath_;
    std::size_t nameLimit_;
    std::unique_ptr<Document> doc_;
    bool changed_ = false;
};

// One read of a profile file for a caller that asks many things of it at once (a setup list
// of a thousand keys): the answers of the calls above for the file as it stood when read.
class ProfileSnapshot {
public:
    explicit ProfileSnapshot(const std::string& fileName);
    ~ProfileSnapshot();
    // As CheckProfileReadable, for the file as read.
    void CheckReadable() const;
    // As GetPrivateProfileString for one key.
    std::string String(const std::string& section, const std::string& key,
        const std::string& defaultValue, std::size_t bufferSize) const;
    // As GetProfileKeyNames.
    std::vector<std::string> KeyNames(const std::string& section) const;

private:
    std::shared_ptr<const ProfileEditor::Document> doc_;
};
