// CKMAVBaseGrapPic: takes one video frame from a play source (or a frame
// given to it) and saves it as a picture file at the wanted size.
#pragma once

#include "dravik.h"
#include "lumo.h"

#include <string>

class CKMAVBaseGrapPic {
public:
    CKMAVBaseGrapPic(IAVPlaySource* source, bool deinterlace);
    explicit CKMAVBaseGrapPic(IAVFrame* frame);
    // Seeks and grabs at once; throws on failure.
    CKMAVBaseGrapPic(IAVPlaySource* source, int32_t positionMs, bool deinterlace);
    CKMAVBaseGrapPic(const CKMAVBaseGrapPic&) = delete;
    CKMAVBaseGrapPic& operator=(const CKMAVBaseGrapPic&) = delete;
    ~CKMAVBaseGrapPic();

    bool GrabFrame(int32_t positionMs);
    // -1 for width or height keeps the frame's. False when nothing was written.
    bool SaveImage(const char* path, int32_t format, int32_t width, int32_t height);
    bool SaveImageCropped(const char* path, int32_t format, int32_t width, int32_t height, float left, float top,
                          float right, float bottom);
    IAVFrame* GetFrame() const { return frame_; }

    // Image format names by index; the program passes 5 (PNG).
    static const char* FormatName(int32_t format);
    // At most this many packets are read looking for a video frame.
    static const int kMaxReads = 100;

private:
    void Grab(int32_t positionMs, int line);
    void Save(const char* path, int32_t format, int32_t width, int32_t height, const float* crop);

    IAVPlaySource* source_ = nullptr;
    int32_t position_ = 0;
    std::string lastPath_;
    IAVFrame* frame_ = nullptr;
    bool deinterlace_ = false;
};
