// Subcommands of quillon-tool register themselves here, so each group of
// subcommands lives in its own source file and main.cpp stays a dispatcher.
#pragma once

// Runs a subcommand; args are the arguments after its name. Returns the
// process exit status (0 only on success).
using QuillonToolCommand = int (*)(int argc, char** args);

struct QuillonToolRegistrar {
    QuillonToolRegistrar(const char* name, const char* usage, QuillonToolCommand command);
};

// Exit status of a command line that cannot be understood.
constexpr int kExitUsage = 64;
