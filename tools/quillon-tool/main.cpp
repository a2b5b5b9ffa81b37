// quillon-tool: dispatches to the registered subcommands.
#include "command_registry.h"

#include "quillon_types.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

struct Entry {
    const char* usage;
    QuillonToolCommand command;
};

std::map<std::string, Entry>& Commands()
{
    static std::map<std::string, Entry> commands;
    return commands;
}

int Usage()
{
    fprintf(stderr, "usage:\n");
    for (const auto& c : Commands())
        fprintf(stderr, "  quillon-tool %s\n", c.second.usage);
    return kExitUsage;
}

} // namespace

QuillonToolRegistrar::QuillonToolRegistrar(const char* name, const char* usage,
                                           QuillonToolCommand command)
{
    Commands()[name] = Entry{usage, command};
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    auto it = Commands().find(argv[1]);
    if (it == Commands().end()) {
        fprintf(stderr, "quillon-tool: unknown command '%s'\n", argv[1]);
        return Usage();
    }
    // A file-size limit then fails the write (EFBIG) like a full disk,
    // instead of killing the tool with its partial output left behind.
    signal(SIGXFSZ, SIG_IGN);
    Quillon_Startup();
    const int status = it->second.command(argc - 2, argv + 2);
    // A command line the subcommand could not understand gets its usage.
    if (status == kExitUsage)
        fprintf(stderr, "usage: quillon-tool %s\n", it->second.usage);
    return status;
}
