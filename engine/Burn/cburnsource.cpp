/*
 * Holds a burn's source from its check to its write: HoldImage keeps a read-only descriptor on an
 * image file, while HoldFolder builds the library's image object for a VIDEO_TS folder, has it
 * hold its files and records the image's size. Size stats the held descriptor only while no size
 * is known and caches the result. The destructor releases the image object and the descriptor.
 */
#include "cburnsource.h"

#include "base_exception.h"
#include "cutils.h"
#include "held_files.h"
#include "kalvo_log.h"
#include "ostra.h"
#include "quillon_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using KalvoBased::StringFormat;

namespace AVBased {

namespace {

const char kSource[] = "Burn\\CBurnSource";

} // namespace

CBurnSource::~CBurnSource()
{
    Quillon_DVDVideo_Destroy(image_);
    if (fd_ >= 0)
        ::close(fd_);
}

QUILLON_DVDVIDEO CBurnSource::MakeImage(const std::string& folder, const std::string& label, std::string* why)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    GetCurrentDateTime(&year, &month, &day, &hour, &minute, &second, &millisecond);
    QUILLON_DVDVIDEO image = nullptr;
    // The library is given one byte less than the buffer, so the zero-filled last byte ends its
    // message.
    char text[1024] = {};
    uint32_t status = 0;
    const uint32_t r = Quillon_DVDVideo_Create(&image, folder.c_str(), 0, text, sizeof(text) - 1, &status,
                                               label.c_str(), "Kalvo", "DVD", year, month, day, hour, minute, second,
                                               millisecond);
    if (r != 0) {
        const std::string message = StringFormat("Err: Create Image Object failed (%u: %s)", r, text);
        GetKalvoException()->Report(KALVO_ERR_FAILED, message.c_str(), __LINE__, kSource);
        KALVO_LOG(KALVO_LOG_WARNING, "%s", message.c_str());
        if (why)
            *why = Quillon_PlainText(text);
        // On failure the object is destroyed and null is returned, so a caller owns an image only
        // on success.
        Quillon_DVDVideo_Destroy(image);
        return nullptr;
    }
    return image;
}

void CBurnSource::HoldImage(const std::string& path)
{
    path_ = path;
    // The descriptor stays open until destruction, so a file later put at the same path does not
    // change what it reads.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        KALVO_THROW(KALVO_ERR_FAILED, StringFormat("%s cannot be read: %s", path.c_str(), std::strerror(errno)),
                    kSource);
}

void CBurnSource::HoldFolder(const std::string& folder, const std::string& label)
{
    path_ = folder;
    std::string why;
    image_ = MakeImage(folder, label, &why);
    if (!image_)
        KALVO_THROW(KALVO_ERR_FAILED, why, kSource);
    KalvoBased::AllowEveryDescriptor();
    char text[1024] = {};
    uint32_t status = 0;
    if (Quillon_DVDVideo_HoldFiles(image_, text, sizeof(text) - 1, &status) != 0)
        KALVO_THROW(KALVO_ERR_FAILED, Quillon_PlainText(text), kSource);
    uint64_t size = 0;
    if (Quillon_DVDVideo_GetSizeInUCHARs(image_, &size) != 0)
        KALVO_THROW(KALVO_ERR_FAILED, "the size of its image cannot be told", kSource);
    size_ = static_cast<int64_t>(size);
}

int64_t CBurnSource::Size()
{
    // Only an image file with no known size is stat'ed; a non-regular file keeps -1, and each
    // later call tries again.
    if (size_ < 0 && fd_ >= 0) {
        struct stat st;
        if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
            size_ = static_cast<int64_t>(st.st_size);
    }
    return size_;
}

} // namespace AVBased
