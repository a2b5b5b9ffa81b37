// Splits a command text into program arguments, the way the stages quote
// them: blanks separate, double quotes group, \" is a literal quote. No shell
// ever sees the text, so $, ` and ; in paths stay plain characters.
#pragma once

#include <string>
#include <vector>

namespace AVBased {
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// One argument in double quotes, its own quotes escaped, so that
// SplitCommandLine gives it back whole.
std::string QuoteArgument(const std::string& text);
}
