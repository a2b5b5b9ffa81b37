// CBurnSource: what a burn writes, taken when its task is checked and held
// open until the job lets it go. An image file stays open with the size it
// had then; a VIDEO_TS folder becomes its image object with every title file
// held open. A source changed between the check and the write (cut short, or
// removed and replaced during the erase) is then either written exactly as
// checked or fails the burn naming the file: never read anew, never padded.
#pragma once

#include "quillon_image.h"

#include <cstdint>
#include <string>

namespace AVBased {

class CBurnSource {
public:
    CBurnSource() = default;
    ~CBurnSource();
    CBurnSource(const CBurnSource&) = delete;
    CBurnSource& operator=(const CBurnSource&) = delete;

    // Opens the image file; throws CBaseException naming it when it cannot.
    void HoldImage(const std::string& path);
    // Builds the folder's image with every file it reads held open; throws
    // CBaseException with the library's words when it cannot.
    void HoldFolder(const std::string& folder, const std::string& label);

    // The bytes the burn writes: the image file's size, taken at the first
    // call (after its checks), or the folder image's size.
    int64_t Size();
    const std::string& Path() const { return path_; }
    int Descriptor() const { return fd_; }
    QUILLON_DVDVIDEO Image() const { return image_; }

    // The image object of a VIDEO_TS folder, as a burn and an ISO image build
    // it; null (reported, and the library's words in *why when asked) on failure.
    static QUILLON_DVDVIDEO MakeImage(const std::string& folder, const std::string& label, std::string* why = nullptr);

private:
    std::string path_;
    int fd_ = -1;
    int64_t size_ = -1;
    QUILLON_DVDVIDEO image_ = nullptr;
};

} // namespace AVBased
