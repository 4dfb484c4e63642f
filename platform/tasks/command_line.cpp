/*
 * Cuts a command line into words and translates DOS paths among them for the program to be
 * started. SplitCommandLine walks one index through the text, reading the first word with the
 * program rule and later ones with the argument rule. HostFormOfArgument then works on a single
 * finished word, asking the DOS layer for the host path and, for Wine, passing it through
 * ToWinePath.
 */
#include "platform/tasks/command_line.h"

#include "platform/dos/dos_namespace.h"

namespace {
bool cmdline_IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The program word: quotes toggle grouping, nothing else is special.
std::size_t cmdline_ProgramWord(std::string_view s, std::size_t i, std::string& word)
{
    bool quoted = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && cmdline_IsBlank(c))
            break;
        else
            word += c;
    }
    return i;
}

// Reads from `i` to the first blank outside quotes and returns that position; an unclosed quote
// runs to the end of the text.
std::size_t cmdline_ArgumentWord(std::string_view s, std::size_t i, std::string& word)
{
    bool quoted = false;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\\') {
            std::size_t slashes = 0;
            while (i < s.size() && s[i] == '\\') {
                ++slashes;
                ++i;
            }
            // The run is counted first because its meaning depends on what follows: three
            // backslashes and a quote give one backslash and a literal quote.
            if (i < s.size() && s[i] == '"') {
                word.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    word += '"';
                    ++i;
                }
                // An even run leaves the quote to the next round, which toggles.
            } else {
                word.append(slashes, '\\');
            }
            continue;
        }
        if (c == '"') {
            // The doubled quote is taken as one character and the group stays open.
            if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
                word += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && cmdline_IsBlank(c))
            break;
        word += c;
        ++i;
    }
    return i;
}
} // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < commandLine.size() && cmdline_IsBlank(commandLine[i]))
            ++i;
        if (i >= commandLine.size())
            break;
        std::string word;
        i = words.empty() ? cmdline_ProgramWord(commandLine, i, word)
                          : cmdline_ArgumentWord(commandLine, i, word);
        // Empty words are kept: X.EXE "" gives two words, the second empty.
        words.push_back(std::move(word));
    }
    return words;
}

bool IsFullDosPath(std::string_view text)
{
    if (text.size() < 3)
        return false;
    const char d = text[0];
    const bool letter = (d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z');
    return letter && text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

std::string ToWinePath(const std::filesystem::path& host)
{
    // Normalizing is purely textual: /opt/./a/../b becomes /opt/b without looking at the disk.
    std::string s = host.lexically_normal().string();
    for (char& c : s) {
        if (c == '/')
            c = '\\';
    }
    if (s.empty() || s.front() != '\\')
        s.insert(s.begin(), '\\');
    return "Z:" + s;
}

std::string HostFormOfArgument(const std::string& word, bool wineForm)
{
    DosNamespace& dos = DosNamespace::Instance();
    // The path test comes first, as it guarantees that word[0] exists and is a letter.
    if (!IsFullDosPath(word) || !dos.IsMapped(word[0]))
        return word;
    const auto host = dos.ToHost(word);
    if (!host)
        return word;
    return wineForm ? ToWinePath(*host) : host->string();
}
