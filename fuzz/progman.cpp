// Program Manager command texts of any content: parsing must not crash, and a parsed list
// written back with every argument through ProgManArgument must parse into the same commands
// (an argument put in as it stands loses the blanks around it, as any unquoted one does).

#include "platform/progman/progman_commands.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string Trimmed(const std::string& s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto commands = ParseProgManCommands(text);
    if (!commands)
        return 0;
    std::string again;
    for (ProgManCommand& c : *commands) {
        again += "[" + c.name;
        if (!c.args.empty()) {
            again += "(";
            for (std::size_t i = 0; i < c.args.size(); ++i) {
                const std::string arg = ProgManArgument(c.args[i]);
                again += (i ? "," : "") + arg;
                if (arg == c.args[i])
                    c.args[i] = Trimmed(c.args[i]);
            }
            again += ")";
        }
        again += "]\r\n";
    }
    const auto reparsed = ParseProgManCommands(again);
    if (!reparsed || *reparsed != *commands)
        std::abort();
    return 0;
}
