/*
 * Saves a single video frame as a picture file, either plain or with the item's edits applied.
 * GrabVideoItemFrame borrows the item's own play source, grabs the frame at trim start plus an
 * offset, and hands the source back on every path. CKMVideoItemGrapPic makes its own play source
 * on its first Grab and keeps it until destruction. Each Grab runs the frame through the effects,
 * the text watermark and the picture watermark in that order, then crops it on save. Each step
 * runs only when its SetApply flag was set before Grab. SnapshotSize gives both paths their output
 * size.
 */
#include "ckmvideoitemgrappic.h"

#include "base_exception.h"
#include "ckmavbasegrappic.h"
#include "ckmimgwatermarkproc.h"
#include "ckmtextwatermarkproc.h"
#include "ckmvideoitem.h"
#include "kmvideoeffectcontext.h"

namespace {
// Source tag passed to every throw and to the catch-all in this file.
const char* const kSource = "ProjectData\\ckmvideoitemgrappic";

// The display size of the item, or its stored size when a display value is 0.
void DisplaySize(CKMVideoItem* video, double* dw, double* dh)
{
    *dw = video->GetDisplayWidth();
    *dh = video->GetDisplayHeight();
    // If either display value is 0, both stored values are used, so a height is never paired with
    // a width from the other source.
    if (*dw == 0 || *dh == 0) {
        *dw = video->GetWidth();
        *dh = video->GetHeight();
    }
}
} // namespace

// Without keepAspect the caller's size passes through. With display 1920x1080 (r about 1.778),
// fitHeight with height 480 gives width 853 (truncated); otherwise width 640 gives height 360.
void SnapshotSize(CKMVideoItem* video, bool keepAspect, bool fitHeight, int32_t* width, int32_t* height)
{
    if (!keepAspect)
        return;
    double dw = 0, dh = 0;
    DisplaySize(video, &dw, &dh);
    // Guards the division below; an item with no usable size keeps the caller's numbers.
    if (dw == 0 || dh == 0)
        return;
    double r = dw / dh;
    if (fitHeight)
        *width = static_cast<int32_t>(r * *height);
    else
        *height = static_cast<int32_t>(*width / r);
}

bool GrabVideoItemFrame(CKMVideoItem* video, int32_t offsetMs, const std::string& path, int32_t format,
                        int32_t width, int32_t height, bool keepAspect, bool fitHeight)
{
    try {
        if (!video)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // The item owns the source it opens here, so every exit must call ReleasePlaySource. The
        // success path does it before returning and the failure path after the catch.
        video->OpenPlaySource();
        IAVPlaySource* source = video->GetPlaySource();
        if (!source)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        CKMAVBaseGrapPic grabber(source, video->IsDeinterlace());
        // The offset counts from the trim start, not from the file's start.
        if (!grabber.GrabFrame(video->GetTrimStart()->GetMilliseconds() + offsetMs))
            KALVO_THROW_PENDING_OR(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        SnapshotSize(video, keepAspect, fitHeight, &width, &height);
        if (!grabber.SaveImage(path.c_str(), format, width, height))
            KALVO_THROW_PENDING_OR(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        video->ReleasePlaySource();
        return true;
    }
    // Any exception is logged under kSource and turned into a false return.
    KALVO_CATCH_ALL(kSource)
    if (video)
        video->ReleasePlaySource();
    return false;
}

// All three processors are built up front on the same manager, so Grab never has to check them for
// null.
CKMVideoItemGrapPic::CKMVideoItemGrapPic(IAVManager* manager, CKMVideoItem* video)
    : manager_(manager), effects_(std::make_unique<KMVideoEffectContext>(manager)),
      text_(std::make_unique<CKMTextWatermarkProc>(manager)), picture_(std::make_unique<CKMImgWatermarkProc>(manager)),
      video_(video)
{
}

// The processors are destroyed first. The play source Grab created is then released through its
// own Release, not deleted.
CKMVideoItemGrapPic::~CKMVideoItemGrapPic()
{
    picture_.reset();
    text_.reset();
    effects_.reset();
    if (playSource_)
        playSource_->Release();
}

bool CKMVideoItemGrapPic::Grab(const std::string& path, int32_t format, int32_t width, int32_t height,
                               bool keepAspect, bool fitHeight)
{
    try {
        CKMVideoItem* v = video_;
        if (!v)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // Created once and reused by later Grab calls on this object, so a later change of movie
        // or stream on the item is not picked up. Each call still seeks again.
        if (!playSource_) {
            v->OpenSource();
            IAVSource* source = v->GetImporter();
            if (!source)
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            playSource_ = source->CreatePlaySource(v->GetCurrentMovieId(), v->GetSelectedVideoStreamId(), -1);
            if (!playSource_)
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        }
        playSource_->Seek(v->GetTrimStart()->GetMilliseconds());
        IAVFrame* frame = nullptr;
        // Reads at most kMaxReads packets and keeps the first one of type 1 that carries a frame.
        // A failed read ends the search early and leads to the throw below.
        for (int i = 0; i < CKMAVBaseGrapPic::kMaxReads && !frame; ++i) {
            KMPlayPacket packet{};
            if (!playSource_->Read(&packet, 1, -1))
                break;
            if (packet.type == 1 && packet.frame)
                frame = static_cast<IAVFrame*>(packet.frame);
        }
        if (!frame)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);

        // The crop rectangle as it lies on the flipped picture.
        KMCropRect crop = v->GetCropRect();
        float x1 = crop.x1, y1 = crop.y1, x2 = crop.x2, y2 = crop.y2;
        const float W = static_cast<float>(v->GetWidth());
        const float H = static_cast<float>(v->GetHeight());
        // The crop rectangle is mirrored across the frame. With a vertical flip on a 480-high
        // frame, y 10..110 becomes 370..470. A mirror on a 720-wide frame turns x 0..100 into
        // 620..720.
        if (v->IsVertical()) {
            float top = H - y2, bottom = H - y1;
            y1 = top;
            y2 = bottom;
        }
        if (v->IsMirror()) {
            float left = W - x2, right = W - x1;
            x1 = left;
            x2 = right;
        }
        // Reset comes first so settings from an earlier Grab on this object don't carry over.
        // BuildFilters gets the frame's address, so later steps work on whatever frame it leaves
        // there.
        if (applyEffects_) {
            effects_->Reset();
            effects_->SetBrightness(v->GetBrightness());
            effects_->SetContrast(v->GetContrast());
            effects_->SetSaturation(v->GetSaturation());
            effects_->SetDeinterlace(v->IsDeinterlace());
            effects_->SetMirror(v->IsMirror());
            effects_->SetVerticalFlip(v->IsVertical());
            effects_->SetEffectType(v->GetFilterIndex());
            effects_->BuildFilters(&frame);
        }
        // Watermark positions are relative to the cropped picture, as the
        // player and the disc place them; with the crop applied later here,
        // they move by the crop's top-left corner.
        int ox = applyCrop_ ? static_cast<int>(x1) : 0;
        int oy = applyCrop_ ? static_cast<int>(y1) : 0;
        if (applyText_) {
            text_->SetEnabled(v->IsTextWatermarkOn());
            text_->SetText(v->GetWatermarkText());
            text_->SetFontName(v->GetTextFontFamily());
            text_->SetFontSize(v->GetTextFontSize());
            text_->SetColor(v->GetTextColor());
            text_->SetItalic(v->IsTextItalic());
            text_->SetBold(v->IsTextBold());
            text_->SetUnderline(v->IsTextUnderline());
            text_->SetStrikeOut(v->IsTextStrikeOut());
            text_->SetX(v->GetTextX() + ox);
            text_->SetY(v->GetTextY() + oy);
            text_->Apply(&frame);
        }
        if (applyPicture_) {
            picture_->SetEnabled(v->IsPicWatermarkOn());
            picture_->SetPath(v->GetPicWatermarkPath());
            picture_->SetBox(0, 0, v->GetPicWatermarkWidth(), v->GetPicWatermarkHeight());
            picture_->SetX(v->GetPicWatermarkX() + ox);
            picture_->SetY(v->GetPicWatermarkY() + oy);
            picture_->Apply(&frame);
        }
        // Built on the fully processed frame, not on the play source, so the save sees the effects
        // and watermarks.
        CKMAVBaseGrapPic grabber(frame);
        SnapshotSize(v, keepAspect, fitHeight, &width, &height);
        bool saved = false;
        // The crop is scaled from stored pixels to display pixels to saved pixels. For example,
        // stored 720x576, display 1024x576 and saved 640x360 give sx 1.422 and kx 0.625, so x1 72
        // becomes 64. With sy 1 and ky 0.625, y1 16 becomes 10. A zero size makes its factor 1.
        if (applyCrop_) {
            double dw = 0, dh = 0;
            DisplaySize(v, &dw, &dh);
            double sx = W > 0 ? dw / W : 1.0;
            double sy = H > 0 ? dh / H : 1.0;
            // Crop edges in the saved picture's pixels.
            double kx = width > 0 && dw > 0 ? width / dw : 1.0;
            double ky = height > 0 && dh > 0 ? height / dh : 1.0;
            saved = grabber.SaveImageCropped(path.c_str(), format, width, height, static_cast<float>(x1 * sx * kx),
                                             static_cast<float>(y1 * sy * ky), static_cast<float>(x2 * sx * kx),
                                             static_cast<float>(y2 * sy * ky));
        } else {
            saved = grabber.SaveImage(path.c_str(), format, width, height);
        }
        if (!saved)
            KALVO_THROW_PENDING_OR(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

// Turns on all four edits and saves in format 5 at height 480, with the width following the
// display aspect, for example 853 for a 16:9 item.
bool GrabEditedSnapshot(IAVManager* manager, CKMVideoItem* video, const std::string& path)
{
    CKMVideoItemGrapPic grabber(manager, video);
    grabber.SetApplyEffects(1);
    grabber.SetApplyTextWatermark(1);
    grabber.SetApplyPicWatermark(1);
    grabber.SetApplyCrop(1);
    return grabber.Grab(path, 5, 640, 480, true, true);
}
