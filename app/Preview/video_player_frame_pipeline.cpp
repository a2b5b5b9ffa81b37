// The video player's per-picture pipeline on the decoding thread: convert,
// cut for the output preview, run the edits (effects, watermarks, overlay),
// draw into the windows; and the sound's edits on the audio thread.
#include "ckmvideoplayer.h"

#include "base_exception.h"
#include "ckmimgwatermarkproc.h"
#include "ckmtextwatermarkproc.h"
#include "ikmplaysourceitem.h"
#include "ikmvideoeditinfo.h"
#include "kmplayerlockguard.h"
#include "kmvideoeffectcontext.h"

#include "kmaudioeffectcontext.h"

#include <algorithm>
#include <cmath>

namespace {
// Drops the fraction toward zero, so destination corners land on whole pixels.
float Trunc(float v)
{
    return std::trunc(v);
}
} // namespace

// Decoder callback with the player as context; a null context or frame is ignored.
void CKMVideoPlayer::OnVideoFrame(void* context, IAVFrame* frame)
{
    auto* self = static_cast<CKMVideoPlayer*>(context);
    if (self && frame)
        self->ProcessFrame(frame);
}

// Runs on the decoding thread under the output lock, which UpdateCrop and the crop slot also take.
// Converter and drivers are refreshed and the effect settings read. Then one of two paths runs: a
// split one when both previews can use a cut copy, otherwise a converted copy drawn and edited for
// one or both windows.
void CKMVideoPlayer::ProcessFrame(IAVFrame* frame)
{
    KMPlayerLockGuard guard(outputLock_);
    // Edits run on a copy in the frame's own format (YUV from a decoder):
    // effects and watermarks work on it in place and the drivers convert
    // it once, scaling it into the window. Only the still overlay is drawn
    // on ARGB.
    const int32_t format = overlayImage_ ? kLumoArgb32 : kLumoNativeFormat;
    // The converter's format follows whether an overlay image is set, so it is rebuilt when the
    // overlay is turned on or off.
    if (converter_ && converterFormat_ != format) {
        converter_->Release();
        converter_ = nullptr;
    }
    if (!converter_) {
        converter_ = CreateImageConverter(format);
        converterFormat_ = format;
    }
    EnsureDriver(primaryDriver_, primaryWindow_);
    // A second driver whose window is gone is released.
    if (secondWindow_) {
        EnsureDriver(secondDriver_, secondWindow_);
    } else if (secondDriver_) {
        secondDriver_->Release();
        secondDriver_ = nullptr;
    }
    if (!primaryDriver_ || !converter_)
        return;
    UpdateVideoEffect();
    // Both previews: the original straight from the player's frame, the
    // output from an edited copy of the crop alone.
    IAVFrame* cut = nullptr;
    // Taken only for the two-window view without an overlay, when the crop can be cut from a
    // native-format frame. If the cut fails, the general path runs instead.
    if (!showResult_ && !overlayImage_ && secondDriver_ && secondWindow_ && CutForOutput(frame, &cut)) {
        UpdateImgWatermark();
        UpdateTextWatermark();
        // The original frame goes to the primary window; only the cut copy is edited and drawn in
        // the second one.
        DrawPrimary(frame, false);
        RunEdits(&cut);
        DrawSecond(cut, false);
        primaryDriver_->EndFrame();
        secondDriver_->EndFrame();
        return;
    }
    // The whole picture is edited, so watermark positions and the second window's source need no
    // shift.
    editOrigin_[0] = editOrigin_[1] = 0;
    // The player's frame is never edited: the converter's copy is.
    IAVFrame* picture = converter_->Convert(frame);
    if (!picture)
        return;
    // The overlay is blended before the watermarks and edits, so it shows in both windows.
    if (overlayImage_)
        ComposeOverlay(picture);
    UpdateImgWatermark();
    UpdateTextWatermark();
    // In the result view the edited picture is drawn and presented in each window present.
    // Otherwise the primary window gets the picture before the edits and the second one after.
    if (showResult_) {
        RunEdits(&picture);
        DrawPrimary(picture, true);
        DrawSecond(picture, true);
    } else {
        DrawPrimary(picture, false);
        RunEdits(&picture);
        DrawSecond(picture, false);
        primaryDriver_->EndFrame();
        if (secondDriver_ && secondWindow_ && item_)
            secondDriver_->EndFrame();
    }
}

// Runs the effect, then the image watermark, then the text watermark, each on what the last one
// left.
void CKMVideoPlayer::RunEdits(IAVFrame** frame)
{
    if (videoEffect_)
        videoEffect_->BuildFilters(frame);
    if (imgWatermark_)
        imgWatermark_->Apply(frame);
    if (textWatermark_)
        textWatermark_->Apply(frame);
}

bool CKMVideoPlayer::CutForOutput(IAVFrame* frame, IAVFrame** cut)
{
    IKMVideoEditInfo* info = EditInfo();
    // Returns false, leaving *cut unset, unless the frame is in native format at the item's full
    // size and the crop is whole pixels inside it.
    if (!info || !item_ || frame->GetPixelFormat() != kLumoNativeFormat)
        return false;
    uint32_t fw = 0, fh = 0;
    frame->GetSize(&fw, &fh);
    if (fw != item_->GetWidth() || fh != item_->GetHeight())
        return false;
    const KMCropRect crop = info->GetCropRect();
    const int x1 = static_cast<int>(crop.x1), y1 = static_cast<int>(crop.y1);
    const int x2 = static_cast<int>(crop.x2), y2 = static_cast<int>(crop.y2);
    if (float(x1) != crop.x1 || float(y1) != crop.y1 || float(x2) != crop.x2 || float(y2) != crop.y2 || x1 < 0 ||
        y1 < 0 || x2 <= x1 || y2 <= y1 || x2 > int(fw) || y2 > int(fh))
        return false;
    // Grown to multiples of 4, which lie on every planar format's chroma grid
    // and keep the fields in their order.
    const int left = x1 & ~3, top = y1 & ~3;
    // Edges are widened to multiples of 4 within the frame: crop 101,50 to 503,299 in 720x480
    // gives 100,48 to 504,300, an area of 404x252.
    const int right = std::min(int(fw), (x2 + 3) & ~3), bottom = std::min(int(fh), (y2 + 3) & ~3);
    const int area[4] = {left, top, right - left, bottom - top};
    // The cutter is cached and rebuilt only when the area changes.
    if (!cutter_ || !std::equal(area, area + 4, cutArea_)) {
        if (cutter_)
            cutter_->Release();
        cutter_ = CreateImageCutter(area[0], area[1], area[2], area[3]);
        std::copy(area, area + 4, cutArea_);
    }
    if (!cutter_)
        return false;
    KalvoBased::PendingErrorKeeper keep;
    *cut = cutter_->Convert(frame);
    if (!*cut)
        return false;
    // The flips turn the copy within itself.
    editOrigin_[0] = info->IsMirror() ? int(fw) - right : left;
    editOrigin_[1] = info->IsVertical() ? int(fh) - bottom : top;
    return true;
}

void CKMVideoPlayer::DrawPrimary(IAVFrame* frame, bool present)
{
    const float viewport[4] = {primaryViewport_.left, primaryViewport_.top, primaryViewport_.right,
                               primaryViewport_.bottom};
    primaryDriver_->SetRect(viewport);
    primaryDriver_->BeginFrame();
    const float dst[4] = {Trunc(primaryFrame_.left), Trunc(primaryFrame_.top), Trunc(primaryFrame_.right),
                          Trunc(primaryFrame_.bottom)};
    float src[4];
    // A source crop is passed here only when there is no second window.
    const bool cropped = !secondWindow_ && FlippedCrop(src);
    primaryDriver_->DrawFrame(frame, cropped ? src : nullptr, dst);
    // The crop overlay is drawn over the picture before the frame can be ended.
    DrawCropOverlay();
    if (present)
        primaryDriver_->EndFrame();
}

void CKMVideoPlayer::DrawSecond(IAVFrame* frame, bool present)
{
    if (!secondWindow_ || !secondDriver_)
        return;
    emit signal_UpdateResultRect();
    float src[4];
    const bool cropped = FlippedCrop(src);
    for (int i = 0; i < 4; ++i)
        src[i] -= static_cast<float>(editOrigin_[i % 2]);
    const float viewport[4] = {secondViewport_.left, secondViewport_.top, secondViewport_.right,
                               secondViewport_.bottom};
    const float dst[4] = {Trunc(secondFrame_.left), Trunc(secondFrame_.top), Trunc(secondFrame_.right),
                          Trunc(secondFrame_.bottom)};
    secondDriver_->SetRect(viewport);
    secondDriver_->BeginFrame();
    secondDriver_->DrawFrame(frame, cropped ? src : nullptr, dst);
    if (present)
        secondDriver_->EndFrame();
}

void CKMVideoPlayer::ComposeOverlay(IAVFrame* frame)
{
    if (!item_ || !overlayImage_ || overlayImage_->isNull())
        return;
    const uint32_t displayW = item_->GetDisplayWidth();
    const uint32_t displayH = item_->GetDisplayHeight();
    if (displayW == 0 || displayH == 0)
        return;
    uint32_t fw = 0, fh = 0;
    frame->GetSize(&fw, &fh);
    // overlayRect_ is in display coordinates with inclusive right and bottom. Display 1280x720,
    // frame 640x360 and x 100..299 give left 50 and width 100.
    const float sx = static_cast<float>(fw) / static_cast<float>(displayW);
    const float sy = static_cast<float>(fh) / static_cast<float>(displayH);
    const int left = static_cast<int>(overlayRect_[0] * sx);
    const int top = static_cast<int>(overlayRect_[1] * sy);
    const int width = static_cast<int>((overlayRect_[2] - overlayRect_[0] + 1) * sx);
    const int height = static_cast<int>((overlayRect_[3] - overlayRect_[1] + 1) * sy);
    if (width <= 0 || height <= 0)
        return;
    // Stretched to the box without keeping the aspect ratio.
    const QImage layer = overlayImage_->scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    int32_t stride = 0;
    uint8_t* bits = frame->GetPlane(0, nullptr, &stride, nullptr);
    // Only an ARGB frame is blended.
    if (!bits || frame->GetPixelFormat() != kLumoArgb32)
        return;
    // Clipped to the frame; the layer's row and column are offset by top and left.
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = std::min(left + width, static_cast<int>(fw));
    const int y1 = std::min(top + height, static_cast<int>(fh));
    for (int y = y0; y < y1; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(layer.constScanLine(y - top));
        auto* dst = reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(y) * stride);
        for (int x = x0; x < x1; ++x) {
            const uint32_t o = src[x - left];
            const uint32_t a = o >> 24;
            // Fully clear overlay pixels leave the frame as it is.
            if (a == 0)
                continue;
            const uint32_t d = dst[x];
            auto blend = [a](uint32_t over, uint32_t under) { return (over * a + (255 - a) * under) >> 8; };
            const uint32_t da = d >> 24;
            const uint32_t r = blend((o >> 16) & 0xFF, (d >> 16) & 0xFF);
            const uint32_t g = blend((o >> 8) & 0xFF, (d >> 8) & 0xFF);
            const uint32_t b = blend(o & 0xFF, d & 0xFF);
            // Alpha is combined as a + da - a*da/255: a of 128 over da of 255 stays 255.
            const uint32_t alpha = std::min<uint32_t>(255, a + da - a * da / 255);
            dst[x] = (alpha << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

// Copies every effect setting from the edit on each frame; without edit info the effect is reset.
void CKMVideoPlayer::UpdateVideoEffect()
{
    if (!videoEffect_ || !item_)
        return;
    IKMVideoEditInfo* info = EditInfo();
    if (!info) {
        videoEffect_->Reset();
        return;
    }
    videoEffect_->SetBrightness(info->GetBrightness());
    videoEffect_->SetContrast(info->GetContrast());
    videoEffect_->SetSaturation(info->GetSaturation());
    videoEffect_->SetDeinterlace(info->IsDeinterlace());
    videoEffect_->SetMirror(info->IsMirror());
    videoEffect_->SetVerticalFlip(info->IsVertical());
    videoEffect_->SetEffectType(info->GetFilterIndex());
}

void CKMVideoPlayer::UpdateTextWatermark()
{
    if (!textWatermark_ || !item_)
        return;
    IKMVideoEditInfo* info = EditInfo();
    if (!info) {
        textWatermark_->Reset();
        textWatermark_->SetEnabled(false);
        return;
    }
    // Positions are kept relative to the cropped picture; the picture here is
    // the flipped, uncropped one, as the disc's timeline draws it.
    float crop[4] = {0, 0, 0, 0};
    // On an empty crop the zeros stay, so positions are not shifted.
    FlippedCrop(crop);
    textWatermark_->SetEnabled(info->IsTextWatermarkOn());
    textWatermark_->SetStrikeOut(info->IsTextStrikeOut());
    textWatermark_->SetUnderline(info->IsTextUnderline());
    textWatermark_->SetBold(info->IsTextBold());
    textWatermark_->SetItalic(info->IsTextItalic());
    textWatermark_->SetColor(info->GetTextColor());
    textWatermark_->SetFontName(info->GetTextFontFamily());
    textWatermark_->SetText(info->GetWatermarkText());
    textWatermark_->SetFontSize(info->GetTextFontSize());
    // Stored x plus the flipped crop's left minus editOrigin_: text x 20, crop left 101 and a cut
    // from 100 give 21 in the copy.
    textWatermark_->SetX(info->GetTextX() + static_cast<int>(crop[0]) - editOrigin_[0]);
    textWatermark_->SetY(info->GetTextY() + static_cast<int>(crop[1]) - editOrigin_[1]);
}

void CKMVideoPlayer::UpdateImgWatermark()
{
    if (!imgWatermark_ || !item_)
        return;
    IKMVideoEditInfo* info = EditInfo();
    if (!info) {
        imgWatermark_->Reset();
        return;
    }
    float crop[4] = {0, 0, 0, 0};
    FlippedCrop(crop);
    imgWatermark_->SetEnabled(info->IsPicWatermarkOn());
    imgWatermark_->SetPath(info->GetPicWatermarkPath());
    imgWatermark_->SetX(info->GetPicWatermarkX() + static_cast<int>(crop[0]) - editOrigin_[0]);
    imgWatermark_->SetY(info->GetPicWatermarkY() + static_cast<int>(crop[1]) - editOrigin_[1]);
    // The box takes the edit's width and height at its own origin.
    imgWatermark_->SetBox(0, 0, info->GetPicWatermarkWidth(), info->GetPicWatermarkHeight());
}

void CKMVideoPlayer::UpdateAudioEffect()
{
    if (!audioEffect_)
        return;
    // volume_ is in percent and is multiplied by the edit's audio volume: 80 and 1.5 give 1.2,
    // which the audio context runs at level 120.
    double factor = volume_ / 100.0;
    if (IKMVideoEditInfo* info = EditInfo()) {
        factor *= info->GetAudioVolume();
        audioEffect_->SetReplaceEnabled(info->IsAudioFileOn());
        audioEffect_->SetReplacePath(info->GetAudioFilePath().toUtf8().toStdString().c_str());
        audioEffect_->SetReplaceLoop(info->GetAudioFileFlag());
    } else {
        // Without edit info, replacement is turned off and the path cleared.
        audioEffect_->SetReplaceEnabled(false);
        audioEffect_->SetReplacePath("");
        audioEffect_->SetReplaceLoop(false);
    }
    audioEffect_->SetVolume(factor);
}

// Audio-thread callback: the raw samples and their time go into the filler. Settings are refreshed
// for this buffer, and the filler's frame is then edited in place.
void CKMVideoPlayer::OnAudioFrame(void* context, uint8_t* data, uint32_t size, uint32_t, int64_t time, uint32_t)
{
    auto* self = static_cast<CKMVideoPlayer*>(context);
    if (!self || !self->audioEffect_ || !self->audioFiller_)
        return;
    self->audioFiller_->FillBuffer(data, size);
    self->audioFiller_->SetTime(time);
    IAudioFrame* frame = self->audioFiller_->GetFrame();
    if (!frame)
        return;
    self->UpdateAudioEffect();
    self->audioEffect_->BuildFilters(&frame);
}
