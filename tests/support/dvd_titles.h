// What lsdvd says of a DVD-Video folder or image: its title, length and
// chapter lines, without the disc's name, so that a folder and a disc
// written from it compare equal.
#pragma once

#include "test_environment.h"

#include <sstream>
#include <string>

namespace testsupport {

inline std::string DvdTitlesOf(const std::string& source)
{
    std::istringstream in(ShellOutput("lsdvd -c '" + source + "' 2>/dev/null"));
    std::string line, out;
    while (std::getline(in, line))
        if ((line.find("Title:") != std::string::npos && line.find("Disc Title") == std::string::npos) ||
            line.find("Chapter:") != std::string::npos)
            out += line + "\n";
    return out;
}

} // namespace testsupport
