/*
 * Makes a uniquely named empty file and keeps only its name. The constructor picks the given
 * folder or system_temp_folder, lets mkostemps create the file from a template plus suffix, and
 * then closes the descriptor. The destructor unlinks the file only when SetAutoDelete(true) was
 * called.
 */
#include "tmp_file.h"

#include "base_exception.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace KalvoBased {

static const char* const kSource = "dependency\\KalvoBased\\sysutils";

std::string system_temp_folder()
{
    const char* tmp = getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    // Trailing slashes are dropped, but a lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

CTmpFile::CTmpFile(const std::string& folder, const std::string& suffix)
{
    std::string base = folder.empty() ? system_temp_folder() : folder;
    if (base.back() != '/')
        base += '/';
    std::string name = base + "kmXXXXXX" + suffix;
    // mkostemps replaces the XXXXXX with unique characters and creates the file; the suffix length
    // tells it where the template ends.
    int fd = mkostemps(&name[0], static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        KALVO_THROW(KALVO_ERR_FAILED,
                    "Unexpected error: can't create a temporary file in " + base + ": " + strerror(error),
                    kSource);
    }
    // Only the name is kept, and the file stays on disk, empty.
    close(fd);
    path_ = name;
}

CTmpFile::~CTmpFile()
{
    if (autoDelete_ && !path_.empty())
        unlink(path_.c_str());
}

} // namespace KalvoBased
