// The command line the menu stage gives "spumux": "-i<video>" "-o<vob>"
// -x1|-x2 "<description.xml>".
#pragma once

#include <string>

struct AdapterArguments {
    std::string input;
    std::string output;
    std::string description;
    bool ntsc = false;
};

// Returns false, with a reason in `error`, when the arguments are incomplete.
bool ParseAdapterArguments(int argc, char** argv, AdapterArguments* out, std::string* error);
