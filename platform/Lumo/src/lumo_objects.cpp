// The converters, the deinterlacer and the fillers behind Lumo's factories.
#include "base_exception.h"
#include "deinterlace.h"
#include "frame_objects.h"
#include "lumo.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// Error source passed to KALVO_THROW and KALVO_CATCH_ALL by every object in this file.
const char* const kSource = "Lumo\\Image";

// Converts to format 30 at a size, or with `native` gives a writable copy in
// the frame's own format (format 0), so edits run on the decoder's pixels
// without a conversion.
class CImageConverter final : public IImageConverter {
public:
    // Width and height of 0 mean each input's own size, picked per frame in Convert; flags go to
    // libswscale, and native skips scaling entirely.
    CImageConverter(int width, int height, int flags, bool native = false)
        : width_(width), height_(height), flags_(flags), native_(native)
    {
    }
    ~CImageConverter()
    {
        if (out_)
            out_->Release();
        sws_freeContext(sws_);
    }
    int32_t Reserved0() override { return 0; }
    // Each call builds a picture from frame, cut first if SetCut was called, and wraps it in a new
    // CAVFrame kept in out_. The picture is also remembered in last_ so the next call may draw
    // into it again. Any exception is caught by KALVO_CATCH_ALL and the call returns null.
    IAVFrame* Convert(IAVFrame* frame) override
    {
        try {
            MediaCore::Picture in = MediaCore::PictureOf(frame);
            MediaCore::Picture whole = in;
            if (cut_)
                in = Cut(in);
            // Example: CreateImageConverterEx(30, 640, 360, 1) scales a 1920x1080 input to
            // 640x360; with 0x0 settings the output keeps the input's size, after any cut.
            int w = width_ > 0 ? width_ : in->width;
            int h = height_ > 0 ? height_ : in->height;
            int format = native_ ? in->format : AV_PIX_FMT_BGRA;
            // Read here, while frame is surely alive, because frame may be out_ itself and is
            // released further down.
            uint32_t timestamp = frame->GetTimestamp();
            // The last result is drawn over again when nobody holds it any
            // more: a played picture needs no new buffer every time.
            if (out_ && out_ != frame) {
                out_->Release();
                out_ = nullptr;
            }
            // Reuse needs last_ to have no other owner. When the caller passes our own out_ back
            // as frame, out_ is kept above and still holds last_, so a new picture is made instead
            // of overwriting the input. Format and size must also match, and the buffer must be
            // writable.
            bool reuse = last_ && last_.use_count() == 1 && last_->format == format && last_->width == w &&
                         last_->height == h && av_frame_is_writable(last_.get());
            MediaCore::Picture picture;
            if (native_) {
                picture = reuse ? last_ : MediaCore::CopyPicture(in);
                // A reused picture is filled by av_frame_copy; a fresh one gets its pixels from
                // CopyPicture.
                if (reuse && av_frame_copy(picture.get(), in.get()) < 0)
                    KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot copy this frame", kSource);
                // Frame properties come from the input, which may be cut, and the colour matrix
                // from the whole uncut picture kept in whole.
                MediaCore::ReplaceProps(picture.get(), in.get());
                MediaCore::KeepColourMatrix(picture.get(), whole.get());
            } else {
                picture = reuse ? last_ : MediaCore::NewPicture(w, h);
                // The cached context is rebuilt only when the size, the input format or the flags
                // differ from the previous call.
                sws_ = sws_getCachedContext(sws_, in->width, in->height, static_cast<AVPixelFormat>(in->format), w,
                                            h, AV_PIX_FMT_BGRA, flags_, nullptr, nullptr, nullptr);
                if (!sws_)
                    KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot convert this frame", kSource);
                // The source's own matrix and range (BT.709 for HD), as the
                // timeline converts it.
                MediaCore::MatchColours(sws_, in.get());
                // The full height of the input is scaled into picture, which is either new or the
                // reused last_.
                sws_scale(sws_, in->data, in->linesize, 0, in->height, picture->data, picture->linesize);
                MediaCore::KeepColourOrigin(picture.get(), in.get());
            }
            // Only now is the previous output released, which covers the case where it was the
            // input just read.
            if (out_)
                out_->Release();
            out_ = new MediaCore::CAVFrame(picture, timestamp);
            last_ = picture;
            return out_;
        }
        KALVO_CATCH_ALL(kSource)
        return nullptr;
    }
    void Release() override { delete this; }
    // Copies only this area (native copies).
    void SetCut(int left, int top, int width, int height)
    {
        // The area is not checked here but on each Convert, against that frame's size.
        cut_ = true;
        area_[0] = left, area_[1] = top, area_[2] = width, area_[3] = height;
    }

private:
    // A view of the area (whose corner must lie on a YUV picture's chroma
    // grid).
    MediaCore::Picture Cut(const MediaCore::Picture& in) const
    {
        const int left = area_[0], top = area_[1], w = area_[2], h = area_[3];
        // The area must be non-empty and lie wholly inside the picture; touching the right or
        // bottom edge is allowed.
        if (left < 0 || top < 0 || w <= 0 || h <= 0 || left + w > in->width || top + h > in->height)
            KALVO_THROW(KALVO_ERR_INVALID_ARG, "Err: The area leaves the picture", kSource);
        // CropPicture takes the amount to trim from each side: a 1920x1080 frame cut at (100, 50,
        // 640, 360) trims 100 left, 50 top, 1180 right and 670 bottom.
        MediaCore::Picture view = MediaCore::CropPicture(in, left, top, in->width - left - w, in->height - top - h);
        // A view whose format differs from the input's is rejected rather than handed out.
        if (view->format != in->format)
            KALVO_THROW(KALVO_ERR_INVALID_ARG, "Err: The area is not on the picture's chroma grid", kSource);
        return view;
    }

    int width_;
    int height_;
    int flags_;
    bool native_;
    bool cut_ = false;
    int area_[4] = {};
    // Null until the first non-native Convert; freed in the destructor.
    SwsContext* sws_ = nullptr;
    MediaCore::CAVFrame* out_ = nullptr;
    // Shares its picture with out_, so its use_count tells whether anyone still holds the last
    // output.
    MediaCore::Picture last_;
};

class CImageDeinterlace final : public IImageDeinterlace {
public:
    void Release() override { delete this; }
    int32_t Reserved1() override { return 0; }
    bool Process(IAVFrame* frame) override
    {
        try {
            if (!frame)
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            // PictureOf shares the frame's own pixels, so they change in place.
            MediaCore::Picture view = MediaCore::PictureOf(frame);
            // A throw from the deinterlacer is caught below and comes back as false.
            MediaCore::DeinterlaceInPlace(view.get());
            return true;
        }
        KALVO_CATCH_ALL(kSource)
        return false;
    }
};

class CRawVideoFrameFiller final : public IRawVideoFrameFiller {
public:
    ~CRawVideoFrameFiller()
    {
        if (frame_)
            frame_->Release();
    }
    void Release() override { delete this; }
    bool Init(int32_t format, int32_t width, int32_t height, int32_t) override
    {
        try {
            // Only format 30 is accepted; a failed Init leaves any earlier frame_ in place.
            if (format != kLumoArgb32 || width <= 0 || height <= 0)
                KALVO_THROW(KALVO_ERR_INVALID_ARG, "Err: Only format 30 frames can be filled", kSource);
            // The frame gets a format and a size but no pixels until FillPlane hands in plane 0.
            AVFrame* wrapped = av_frame_alloc();
            if (!wrapped)
                KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
            wrapped->format = AV_PIX_FMT_BGRA;
            wrapped->width = width;
            wrapped->height = height;
            if (frame_)
                frame_->Release();
            frame_ = new MediaCore::CAVFrame(MediaCore::WrapFrame(wrapped), 0);
            return true;
        }
        KALVO_CATCH_ALL(kSource)
        return false;
    }
    void FillPlane(int32_t plane, uint8_t* bits, int32_t stride) override
    {
        // Calls before Init, and any plane other than 0, are ignored, since BGRA has a single
        // plane.
        if (!frame_ || plane != 0)
            return;
        AVFrame* f = const_cast<AVFrame*>(frame_->GetAVFrame());
        // Lines shorter than the picture would be read past their end: such
        // a plane is not taken, and the frame stays without pixels.
        if (!bits || stride < f->width * 4)
            return;
        // Once past the check, for example a stride of at least 2560 bytes for a 640-wide frame,
        // the bits are used as given. A negative stride never passes the check.
        f->data[0] = bits;
        f->linesize[0] = stride;
    }
    IAVFrame* GetFrame() override { return frame_; }

private:
    MediaCore::CAVFrame* frame_ = nullptr;
};

class CRawAudioFrameFiller final : public IRawAudioFrameFiller {
public:
    void Release() override { delete this; }
    // Each setter keeps the other's value, so FillBuffer and SetTime may be called in either
    // order.
    void FillBuffer(uint8_t* data, uint32_t size) override { frame_.Set(data, size, frame_.GetTimestamp()); }
    void SetTime(int64_t time) override { frame_.Set(frame_.GetData(), frame_.GetSize(), time); }
    IAudioFrame* GetFrame() override { return &frame_; }
    void SetFormat(int32_t rate, int32_t channels, int32_t format) override { frame_.SetFormat(rate, channels, format); }

private:
    MediaCore::CAudioFrame frame_;
};

} // namespace

LUMO_API IImageConverter* CreateImageConverter(int32_t format)
{
    try {
        // Both accepted formats build a converter at the input's own size with bilinear scaling;
        // only format 0 sets native. Any other format yields null.
        if (format == kLumoNativeFormat)
            return new CImageConverter(0, 0, SWS_BILINEAR, true);
        if (format != kLumoArgb32)
            KALVO_THROW(KALVO_ERR_INVALID_ARG, "Err: Only formats 0 and 30 are produced", kSource);
        return new CImageConverter(0, 0, SWS_BILINEAR);
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

LUMO_API IImageConverter* CreateImageConverterEx(int32_t format, int32_t width, int32_t height, int32_t quality)
{
    try {
        if (format != kLumoArgb32 || width <= 0 || height <= 0)
            KALVO_THROW(KALVO_ERR_INVALID_ARG, "Err: Bad converter settings", kSource);
        // Any quality above 1 selects bicubic; 1, 0 and negative values all give bilinear.
        return new CImageConverter(width, height, quality > 1 ? SWS_BICUBIC : SWS_BILINEAR);
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

LUMO_API IImageConverter* CreateImageCutter(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Always a native converter, so each cut is a copy in the frame's own format.
    auto* cutter = new CImageConverter(0, 0, SWS_BILINEAR, true);
    cutter->SetCut(left, top, width, height);
    return cutter;
}

LUMO_API IImageDeinterlace* CreateImageDeinterlace()
{
    try {
        return new CImageDeinterlace();
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

LUMO_API IRawVideoFrameFiller* CreateRawVideoFrameFiller()
{
    try {
        return new CRawVideoFrameFiller();
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

LUMO_API IRawAudioFrameFiller* CreateRawAudioFrameFiller()
{
    try {
        return new CRawAudioFrameFiller();
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}
