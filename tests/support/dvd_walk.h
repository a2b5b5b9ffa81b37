// Walks a DVD-Video folder with dvdnav-walk (libdvdnav, the navigation
// machine of real players) and gives back one line per step.
#pragma once

#include "test_environment.h"

#include <string>

namespace testsupport {

// `steps` as dvdnav-walk takes them ("play press:1 end menu"); the result is
// its output, "<step>: <where>" per line, libdvdnav's own chatter left out.
inline std::string WalkDisc(const std::string& folder, const std::string& steps)
{
    return ShellOutput("timeout 120 " + ShellQuote(ProgramFolder() + "/dvdnav-walk") + " " + ShellQuote(folder) + " " +
                       steps + " 2>/dev/null");
}

} // namespace testsupport
