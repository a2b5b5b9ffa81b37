#include "utility.h"

#include "base_exception.h"
#include "sysutils.h"
#include "tmp_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kSource = "dependency\\QtBased\\utility\\utility";

// The program file's name without its extension.
std::string ProgramName()
{
    std::string module = KalvoBased::module_file_name();
    std::string name = module.substr(module.rfind('/') + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    if (name.empty())
        name = "dvdstudio";
    return name;
}

} // namespace

std::string GetAppTempDir()
{
    try {
        std::string folder;
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        if (runtime && *runtime) {
            folder = std::string(runtime);
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            folder += "/" + ProgramName();
        } else {
            folder = KalvoBased::system_temp_folder() + "/" + ProgramName() + "-" + std::to_string(getuid());
        }
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            int error = errno;
            KALVO_THROW(KALVO_ERR_FAILED,
                        "get sys tmp path failed. can't create " + folder + ": " + strerror(error), kSource);
        }
        // A shared temporary folder lets anyone make this name first: use it
        // only when it is our own real folder, never through a link.
        struct stat st;
        if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            KALVO_THROW(KALVO_ERR_FAILED, "the temporary folder is not a folder: " + folder, kSource);
        if (st.st_uid != getuid())
            KALVO_THROW(KALVO_ERR_FAILED, "the temporary folder belongs to another user: " + folder, kSource);
        if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
            KALVO_THROW(KALVO_ERR_FAILED, "the temporary folder can't be made private: " + folder, kSource);
        return folder;
    }
    KALVO_CATCH_ALL(kSource)
    return std::string();
}
