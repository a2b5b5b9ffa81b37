/*
 * Grabs one video frame from a play source, or wraps a frame that is handed in, and writes it to
 * an image file through QImage. Grab seeks the source, reads packets until one carries a frame,
 * and can deinterlace it. Save converts that frame to ARGB32 at the wanted size, copies it into a
 * QImage, crops it, flips bottom-up frames and writes the file. The public wrappers catch the
 * throws and return false; a frame must exist before any save.
 */
#include "ckmavbasegrappic.h"

#include "base_exception.h"

#include <QImage>
#include <QString>

#include <cstring>
#include <memory>
#include <new>

namespace {
const char* const kSource = "ProjectData\\ckmavbasegrappic";

// Lets unique_ptr call Release instead of delete, so the converter is released on every way out of
// Save, thrown errors included.
struct ConverterReleaser {
    void operator()(IImageConverter* c) const { c->Release(); }
};
} // namespace

CKMAVBaseGrapPic::CKMAVBaseGrapPic(IAVPlaySource* source, bool deinterlace)
    : source_(source), deinterlace_(deinterlace)
{
    if (!source)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
}

CKMAVBaseGrapPic::CKMAVBaseGrapPic(IAVFrame* frame) : frame_(frame)
{
    if (!frame)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
}

CKMAVBaseGrapPic::CKMAVBaseGrapPic(IAVPlaySource* source, int32_t positionMs, bool deinterlace)
    : source_(source), deinterlace_(deinterlace)
{
    if (!source)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    // Passes this line for the exception record; a failed grab throws out of the constructor.
    Grab(positionMs, __LINE__);
}

CKMAVBaseGrapPic::~CKMAVBaseGrapPic() = default;

const char* CKMAVBaseGrapPic::FormatName(int32_t format)
{
    static const char* const names[] = {"BMP", "GIF", "JPG", "JPEG", "MNG", "PNG", "PBM",
                                        "PGM", "PPM", "TIFF", "XBM", "XPM", "SVG", "TGA"};
    // Indices 0 to 13 pick a format name, so 2 gives JPG and 5 gives PNG; any other value falls
    // back to PNG.
    return format >= 0 && format < 14 ? names[format] : "PNG";
}

void CKMAVBaseGrapPic::Grab(int32_t positionMs, int line)
{
    if (!source_)
        throw CBaseException(KALVO_ERR_BAD_POINTER, "Bad pointer", line, kSource);
    position_ = positionMs;
    source_->Seek(positionMs);
    IAVFrame* frame = nullptr;
    // Reads at most kMaxReads packets and stops early when Read fails. Only a packet of type 1
    // that carries a frame ends the search.
    for (int i = 0; i < kMaxReads && !frame; ++i) {
        KMPlayPacket packet{};
        if (!source_->Read(&packet, 1, -1))
            break;
        if (packet.type == 1 && packet.frame)
            frame = static_cast<IAVFrame*>(packet.frame);
    }
    if (!frame)
        throw CBaseException(KALVO_ERR_BAD_POINTER, "Bad pointer", line, kSource);
    if (deinterlace_) {
        IImageDeinterlace* deinterlacer = CreateImageDeinterlace();
        if (!deinterlacer) {
            KALVO_THROW_PENDING_OR(KALVO_ERR_FAILED, "Err: no deinterlacer", kSource);
        }
        deinterlacer->Process(frame);
        deinterlacer->Release();
    }
    frame_ = frame;
}

bool CKMAVBaseGrapPic::GrabFrame(int32_t positionMs)
{
    try {
        Grab(positionMs, __LINE__);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void CKMAVBaseGrapPic::Save(const char* path, int32_t format, int32_t width, int32_t height, const float* crop)
{
    GetKalvoException()->ClearError();
    if (!path || !frame_)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    lastPath_ = path;
    IAVFrame* frame = frame_;
    bool topDown = frame->IsTopDown();
    uint32_t fw = 0, fh = 0;
    frame->GetSize(&fw, &fh);
    // A value of -1 stands for the frame's own width or height.
    if (width == -1)
        width = static_cast<int32_t>(fw);
    if (height == -1)
        height = static_cast<int32_t>(fh);
    if (width <= 0 || height <= 0)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    std::unique_ptr<IImageConverter, ConverterReleaser> converter;
    // Conversion is skipped only when the frame is already ARGB32 at the target size. Otherwise
    // the converted frame comes from the converter, which stays alive until Save returns.
    if (frame->GetPixelFormat() != kLumoArgb32 || fw != uint32_t(width) || fh != uint32_t(height)) {
        converter.reset(CreateImageConverterEx(kLumoArgb32, width, height, 1));
        if (!converter) {
            KALVO_THROW_PENDING_OR(KALVO_ERR_FAILED, "Err: no image converter", kSource);
        }
        frame = converter->Convert(frame);
        if (!frame) {
            KALVO_THROW_PENDING_OR(KALVO_ERR_FAILED, "Err: frame conversion failed", kSource);
        }
    }
    int32_t stride = 0;
    const uint8_t* data = frame->GetPlane(0, nullptr, &stride, nullptr);
    if (!data || stride < width * 4)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "No enough memory", kSource);
    // Rows are copied one by one because the stride may exceed width*4. For width 1920, each row
    // copies 7680 bytes, and a stride of 7744 skips 64 padding bytes.
    for (int32_t y = 0; y < height; ++y)
        memcpy(image.scanLine(y), data + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 4);
    image = image.convertToFormat(QImage::Format_RGB32);
    // The crop is left, top, right, bottom in pixels of the converted picture: {10, 20, 110, 70}
    // copies the 100 by 50 area at 10, 20. It is taken before the flip, so its rows count in
    // stored order.
    if (crop)
        image = image.copy(static_cast<int>(crop[0]), static_cast<int>(crop[1]), static_cast<int>(crop[2] - crop[0]),
                           static_cast<int>(crop[3] - crop[1]));
    if (!topDown)
        image = image.mirrored(false, true);
    // A picture that cannot be written is a failed grab, not a silent one.
    if (!image.save(QString::fromUtf8(path), FormatName(format)))
        KALVO_THROW(KALVO_ERR_WRITE, std::string("Can't save to file ") + path, kSource);
}

bool CKMAVBaseGrapPic::SaveImage(const char* path, int32_t format, int32_t width, int32_t height)
{
    try {
        Save(path, format, width, height, nullptr);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CKMAVBaseGrapPic::SaveImageCropped(const char* path, int32_t format, int32_t width, int32_t height, float left,
                                        float top, float right, float bottom)
{
    try {
        const float crop[4] = {left, top, right, bottom};
        Save(path, format, width, height, crop);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}
