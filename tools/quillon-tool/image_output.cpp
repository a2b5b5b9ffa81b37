#include "image_output.h"

#include "quillon_types.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kPiece = 1024 * 1024; // whole sectors

bool WriteAll(int fd, const uint8_t* data, size_t count)
{
    while (count > 0) {
        const ssize_t done = ::write(fd, data, count);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

} // namespace

uint32_t ImageOutput::Write(const std::string& path, uint64_t size, const Reader& reader)
{
    std::string temp = path + ".part-XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        fprintf(stderr, "quillon-tool: cannot create '%s': %s\n", temp.c_str(), strerror(errno));
        return QUILLON_ERR_SYSTEM;
    }
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kPiece]);
    uint32_t result = QUILLON_OK;
    for (uint64_t done = 0; done < size && result == QUILLON_OK;) {
        const uint32_t count = static_cast<uint32_t>(size - done < kPiece ? size - done : kPiece);
        std::string error;
        result = reader(count, buffer.get(), &error);
        if (result != QUILLON_OK) {
            fprintf(stderr, "quillon-tool: error %u: %s\n", result, error.c_str());
        } else if (!WriteAll(fd, buffer.get(), count)) {
            fprintf(stderr, "quillon-tool: error %d: writing '%s' failed: %s\n", QUILLON_ERR_SYSTEM,
                    temp.c_str(), strerror(errno));
            result = QUILLON_ERR_SYSTEM;
        }
        done += count;
    }
    if (::close(fd) != 0 && result == QUILLON_OK) {
        fprintf(stderr, "quillon-tool: error %d: closing '%s' failed: %s\n", QUILLON_ERR_SYSTEM,
                temp.c_str(), strerror(errno));
        result = QUILLON_ERR_SYSTEM;
    }
    if (result == QUILLON_OK && ::rename(temp.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "quillon-tool: error %d: cannot rename '%s' to '%s': %s\n",
                QUILLON_ERR_SYSTEM, temp.c_str(), path.c_str(), strerror(errno));
        result = QUILLON_ERR_SYSTEM;
    }
    if (result != QUILLON_OK)
        ::unlink(temp.c_str());
    return result;
}
