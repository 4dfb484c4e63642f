#include "platform/progman/progman_commands.h"

namespace {
bool pmcmd_IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool pmcmd_IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::size_t pmcmd_SkipBlanks(std::string_view s, std::size_t i)
{
    while (i < s.size() && pmcmd_IsBlank(s[i]))
        ++i;
    return i;
}

std::string pmcmd_Trimmed(const std::string& arg)
{
    std::size_t b = 0;
    std::size_t e = arg.size();
    while (b < e && pmcmd_IsBlank(arg[b]))
        ++b;
    while (e > b && pmcmd_IsBlank(arg[e - 1]))
        --e;
    return arg.substr(b, e - b);
}
} // namespace

std::optional<std::vector<ProgManCommand>> ParseProgManCommands(std::string_view text)
{
    std::vector<ProgManCommand> commands;
    std::size_t i = pmcmd_SkipBlanks(text, 0);
    while (i < text.size()) {
        if (text[i] != '[')
            return std::nullopt;
        i = pmcmd_SkipBlanks(text, i + 1);
        ProgManCommand command;
        while (i < text.size() && pmcmd_IsNameChar(text[i]))
            command.name += text[i++];
        if (command.name.empty())
            return std::nullopt;
        i = pmcmd_SkipBlanks(text, i);
        if (i < text.size() && text[i] == '(') {
            ++i;
            std::string arg;
            bool quoted = false;
            bool wasQuoted = false;
            bool closed = false;
            const auto finishArg = [&] {
                command.args.push_back(wasQuoted ? arg : pmcmd_Trimmed(arg));
                arg.clear();
                wasQuoted = false;
            };
            while (i < text.size()) {
                const char c = text[i];
                if (c == '"') {
                    // Blanks before an opening quote and after a closing one are not part of
                    // the argument.
                    if (!quoted && !wasQuoted)
                        arg = pmcmd_Trimmed(arg);
                    quoted = !quoted;
                    wasQuoted = true;
                    ++i;
                    continue;
                }
                if (!quoted && wasQuoted && pmcmd_IsBlank(c)) {
                    ++i;
                    continue;
                }
                if (!quoted && c == ',') {
                    finishArg();
                    ++i;
                    continue;
                }
                if (!quoted && c == ')') {
                    const std::size_t after = pmcmd_SkipBlanks(text, i + 1);
                    if (after < text.size() && text[after] == ']') {
                        finishArg();
                        i = after;
                        closed = true;
                        break;
                    }
                }
                arg += c;
                ++i;
            }
            if (!closed)
                return std::nullopt;
        }
        if (i >= text.size() || text[i] != ']')
            return std::nullopt;
        commands.push_back(std::move(command));
        i = pmcmd_SkipBlanks(text, i + 1);
    }
    return commands;
}
