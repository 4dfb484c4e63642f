// Command lines of any content: splitting must not crash, and the words written back with the
// old platform's quoting must split into the same words again.

#include "platform/tasks/command_line.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string QuoteProgram(const std::string& word)
{
    // The program word cannot hold a quote; backslashes in it are literal.
    return "\"" + word + "\"";
}

std::string QuoteArgument(const std::string& word)
{
    std::string out = "\"";
    std::size_t slashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            out.append(slashes * 2 + 1, '\\');
            out += '"';
        } else {
            out.append(slashes, '\\');
            out += c;
        }
        slashes = 0;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> words = SplitCommandLine(line);
    std::size_t chars = 0;
    for (const std::string& w : words)
        chars += w.size();
    if (chars > line.size())
        std::abort();
    if (words.empty())
        return 0;
    std::string again = QuoteProgram(words.front());
    for (std::size_t i = 1; i < words.size(); ++i)
        again += " " + QuoteArgument(words[i]);
    if (SplitCommandLine(again) != words)
        std::abort();
    (void)IsFullDosPath(line);
    return 0;
}
