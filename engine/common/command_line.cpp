/*
 * QuoteArgument wraps one text in double quotes with a backslash before each inner quote, and
 * SplitCommandLine undoes this while splitting a whole command.
 */
#include "command_line.h"

namespace AVBased {

std::string QuoteArgument(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        char c = commandLine[i];
        // \" gives a literal quote even outside quotes. A bare quote toggles grouping and marks an
        // argument, so the text a "b c" "" gives three arguments: a, b c and an empty one.
        if (c == '\\' && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
            current.push_back('"');
            inArgument = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inArgument)
                args.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument)
        args.push_back(current);
    return args;
}

} // namespace AVBased
