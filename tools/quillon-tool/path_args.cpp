/*
 * Takes the option's value from the next word, the first other word as folder and the second as
 * output; an option given as the last word counts as a path.
 */
#include "path_args.h"

#include <cstring>

bool ParseFolderOutOption(int argc, char** args, const char* option, std::string* folder,
                          std::string* out, std::string* value)
{
    for (int i = 0; i < argc; ++i) {
        if (strcmp(args[i], option) == 0 && i + 1 < argc)
            *value = args[++i];
        else if (folder->empty())
            *folder = args[i];
        else if (out->empty())
            *out = args[i];
        else
            return false;
    }
    // An empty argument list or a missing output fails.
    return !folder->empty() && !out->empty();
}
