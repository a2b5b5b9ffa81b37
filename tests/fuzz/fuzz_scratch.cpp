/*
 * Gives the process one scratch folder, made by mkdtemp under TMPDIR or /tmp at first use and
 * removed by an atexit handler, and writes and reads whole files in it; Broken prints a failed
 * check and aborts.
 */
#include "fuzz_scratch.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fuzz {

const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dvdstudio-fuzz-XXXXXX";
        if (!mkdtemp(&pattern[0])) {
            perror("mkdtemp");
            abort();
        }
        // The atexit handler cannot capture, so the path is copied into a static it can reach;
        // after abort the handler does not run and the folder stays.
        static std::string removed = pattern;
        atexit([] {
            // A scratch folder left behind harms nothing.
            const int status = system(("rm -rf '" + removed + "'").c_str());
            (void)status;
        });
        return pattern;
    }();
    return folder;
}

std::string WriteScratch(const std::string& name, const void* data, size_t size)
{
    const std::string path = ScratchFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        Broken("scratch", "cannot write " + path);
    return path;
}

std::string ReadScratch(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields an empty string.
    text << in.rdbuf();
    return text.str();
}

void Broken(const char* target, const std::string& why)
{
    fprintf(stderr, "fuzz %s: %s\n", target, why.c_str());
    fflush(stderr);
    abort();
}

} // namespace fuzz
