// Program Manager command texts of any content: parsing must not crash, and a parsed list
// written back with every argument quoted must parse into the same commands.

#include "platform/progman/progman_commands.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto commands = ParseProgManCommands(text);
    if (!commands)
        return 0;
    std::string again;
    for (const ProgManCommand& c : *commands) {
        again += "[" + c.name;
        if (!c.args.empty()) {
            again += "(";
            for (std::size_t i = 0; i < c.args.size(); ++i) {
                if (c.args[i].find('"') != std::string::npos)
                    std::abort(); // quotes only group, they are never part of an argument
                again += (i ? ",\"" : "\"") + c.args[i] + "\"";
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
