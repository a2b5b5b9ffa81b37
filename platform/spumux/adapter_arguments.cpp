/*
 * Reads the adapter's command line into AdapterArguments, skipping argv[0] and requiring an input,
 * an output, a description and one of the two format switches.
 */
#include "adapter_arguments.h"

#include <cstring>

bool ParseAdapterArguments(int argc, char** argv, AdapterArguments* out, std::string* error)
{
    bool haveFormat = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The length test sends a bare "-i" or "-o" to the unknown-argument branch, since it
        // starts with '-'; a repeated switch keeps its last value.
        if (arg.rfind("-i", 0) == 0 && arg.size() > 2) {
            out->input = arg.substr(2);
        } else if (arg.rfind("-o", 0) == 0 && arg.size() > 2) {
            out->output = arg.substr(2);
        } else if (arg == "-x1" || arg == "-x2") {
            out->ntsc = arg == "-x1";
            haveFormat = true;
        } else if (!arg.empty() && arg[0] != '-' && out->description.empty()) {
            // Only the first bare word becomes the description; a second one, or an empty
            // argument, is reported as unknown.
            out->description = arg;
        } else {
            *error = "unknown argument: " + arg;
            return false;
        }
    }
    if (out->input.empty() || out->output.empty() || out->description.empty() || !haveFormat) {
        *error = "usage: spumux \"-i<video>\" \"-o<output>\" -x1|-x2 \"<description.xml>\"";
        return false;
    }
    return true;
}
