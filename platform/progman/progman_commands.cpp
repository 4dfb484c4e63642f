/*
 * Reads bracketed command text in one pass from left to right, and writes single arguments that
 * survive that reading. The parser moves one index through the text, skips blanks between tokens
 * and gives up on the whole text at the first thing out of place, so a caller gets the full list
 * or nothing. The quoting side decides by running the parser on a trial command, which keeps the
 * two in step.
 */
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
// An argument wholly in double quotes, "" standing for one quote inside: the text inside.
std::optional<std::string> pmcmd_QuotedWhole(const std::string& arg)
{
    if (arg.size() < 2 || arg.front() != '"' || arg.back() != '"')
        return std::nullopt;
    std::string inner;
    for (std::size_t i = 1; i + 1 < arg.size(); ++i) {
        if (arg[i] == '"') {
            // A quote inside counts only as the first of a pair, and the closing quote cannot be
            // the second: "a""b" gives a"b, while "a" "b" is not one quotation and stays as
            // written.
            if (i + 2 >= arg.size() || arg[i + 1] != '"')
                return std::nullopt;
            ++i;
        }
        inner += arg[i];
    }
    return inner;
}

std::string pmcmd_Unquoted(const std::string& arg)
{
    return pmcmd_QuotedWhole(arg).value_or(arg);
}
} // namespace

std::string ProgManArgument(const std::string& text)
{
    const std::string trimmed = pmcmd_Trimmed(text);
    // The text a,b reads back as two arguments and so goes into quotes; the odd quote in 5" disk
    // leaves the trial unclosed, and it becomes "5"" disk".
    const auto parsed = ParseProgManCommands("[X(" + text + ")]");
    if (parsed && parsed->size() == 1 && parsed->front().args.size() == 1
        && parsed->front().args.front() == trimmed)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::optional<std::vector<ProgManCommand>> ParseProgManCommands(std::string_view text)
{
    // Blank text gives an empty list, not a failure. [X] has no arguments, but [X()] has one,
    // which is empty.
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
            bool closed = false;
            const auto finishArg = [&] {
                // Trimming comes before unquoting, so blanks inside the quotes are kept.
                command.args.push_back(pmcmd_Unquoted(pmcmd_Trimmed(arg)));
                arg.clear();
            };
            while (i < text.size()) {
                const char c = text[i];
                // Quotes protect commas and ")]"; they stay in the argument unless they
                // enclose it whole.
                if (c == '"')
                    quoted = !quoted;
                if (!quoted && c == ',') {
                    finishArg();
                    ++i;
                    continue;
                }
                if (!quoted && c == ')') {
                    // In [X(App (beta))] the first ) is followed by another and joins the
                    // argument; the second meets ] and closes the list.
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
