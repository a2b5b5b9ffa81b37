// The command line of the image-making subcommands: a source folder, an
// output file and one option with a value, in any order.
#pragma once

#include <string>

// Fills folder, out and (when `option` is given) value from args; false
// when a path is missing or a word is left over.
bool ParseFolderOutOption(int argc, char** args, const char* option, std::string* folder,
                          std::string* out, std::string* value);
