#include "ckmvideoplayer.h"

#include "base_exception.h"
#include "ccroprect.h"
#include "ckmavbasegrappic.h"
#include "ckmimgwatermarkproc.h"
#include "ckmtextwatermarkproc.h"
#include "ikmframezoominfo.h"
#include "ikmplaysourceitem.h"
#include "ikmvideoeditinfo.h"
#include "kmvideoeffectcontext.h"
#include "ostra.h"

#include "kmaudioeffectcontext.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char* const kSource = "Preview\\ckmvideoplayer";
const uint32_t kWaitForever = 0xFFFFFFFFu;
// Black at alpha 100 over the frame outside the crop.
const uint32_t kCropShade = 0x64000000u;
const uint16_t kSolidLine = 0xFFFF;
const uint16_t kDashedLine = 0x3333;

float Trunc(float v)
{
    return std::trunc(v);
}

class LockGuard {
public:
    explicit LockGuard(KalvoBased::CXMutex* lock) : lock_(lock) { lock_->Lock(kWaitForever); }
    ~LockGuard() { lock_->Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    KalvoBased::CXMutex* lock_;
};

} // namespace

CKMVideoPlayer::CKMVideoPlayer(QObject* parent) : QObject(parent)
{
    player_ = CreatePlayer();
    if (player_) {
        advanced_ = static_cast<IPlayerAdvanced*>(player_->QueryInterface("IPlayerAdvancedName"));
        player_->SetCallback(&CKMVideoPlayer::OnAudioFrame, this);
    }
    outputLock_ = new KalvoBased::CXMutex();
    audioFiller_ = CreateRawAudioFrameFiller();
    blankPicture_ = new QImage();
    keptPicture_ = new QImage();
}

CKMVideoPlayer::~CKMVideoPlayer()
{
    // The player's threads end first, so no callback runs into what follows.
    if (player_) {
        player_->Close();
        player_->Release();
        player_ = nullptr;
    }
    for (IVideoDriver* driver : {primaryDriver_, secondDriver_, stillDriver_})
        if (driver)
            driver->Release();
    for (IImageConverter* converter : {converter_, cutter_})
        if (converter)
            converter->Release();
    delete outputLock_;
    delete blankPicture_;
    delete keptPicture_;
    if (audioFiller_)
        audioFiller_->Release();
    delete cropRect_;
}

IKMVideoEditInfo* CKMVideoPlayer::EditInfo() const
{
    return item_ ? static_cast<IKMVideoEditInfo*>(item_->QueryInterface(KM_VIDEOEDITINFO_INTERFACE)) : nullptr;
}

bool CKMVideoPlayer::IsClosed()
{
    return !player_ || player_->GetState() == kVindelClosed;
}

void CKMVideoPlayer::CloseOutsidePlayer()
{
    if (!IsClosed()) {
        player_->Close();
        player_->SetSource(nullptr);
    }
    runState_ = KM_PLAYER_CLOSED;
}

bool CKMVideoPlayer::OpenSource(IKMPlaySourceItem* item)
{
    GetKalvoException()->Clear();
    try {
        if (!player_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        if (item && item == item_ && !item->IsPlaySourceDirty())
            return opened_;
        if (runState_ != KM_PLAYER_STOPPED && runState_ != KM_PLAYER_CLOSED) {
            if (!IsClosed())
                player_->Stop();
            runState_ = KM_PLAYER_STOPPED;
        }
        CloseOutsidePlayer();
        if (item_)
            item_->ReleasePlaySource();
        opened_ = false;

        if (!item) {
            ResetKeptPicture();
            item_ = nullptr;
            runState_ = KM_PLAYER_STOPPED;
            return true;
        }

        bool made = item->OpenPlaySource();
        while (!made) {
            bool retry = false;
            emit signal_createAVSourceFailed(retry);
            if (!retry)
                break;
            made = item->OpenPlaySource();
        }
        CloseOutsidePlayer();
        IAVPlaySource* source = made ? item->GetPlaySource() : nullptr;
        bool opened = source && player_->SetSource(source);
        if (opened)
            opened = player_->OpenAudioOutput(2, 44100, 3, 0, 3);
        opened = opened && source->GetMovieCount() != 0;
        opened_ = opened;
        // Bound before drawing, so that the still and the edit readers see it.
        item_ = item;
        if (opened) {
            sourceBounds_ = {0, 0, float(item->GetWidth()), float(item->GetHeight())};
            player_->SetCallback(&CKMVideoPlayer::OnAudioFrame, this);
            UpdateCrop();
            LoadKeptPicture();
            player_->Seek(0);
        } else {
            ResetKeptPicture();
        }
        runState_ = KM_PLAYER_STOPPED;
        if (!opened) {
            // The caller learns why: the item's or the player's error, or ours.
            if (GetKalvoException()->GetCode() == 0)
                GetKalvoException()->Report(KALVO_ERR_FAILED, "Err: The item could not be opened for playing",
                                            __LINE__, kSource);
            KalvoBased::PendingErrorKeeper keep;
            RefreshFrame();
        }
        return opened;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void CKMVideoPlayer::Play()
{
    if (IsClosed())
        return;
    if (runState_ != KM_PLAYER_PLAYING) {
        player_->Play();
        runState_ = KM_PLAYER_PLAYING;
    }
}

void CKMVideoPlayer::Pause()
{
    if (IsClosed())
        return;
    if (runState_ != KM_PLAYER_PAUSED) {
        player_->Pause();
        runState_ = KM_PLAYER_PAUSED;
    }
}

void CKMVideoPlayer::Stop()
{
    if (IsClosed())
        return;
    player_->Stop();
    runState_ = KM_PLAYER_STOPPED;
}

bool CKMVideoPlayer::Seek(uint32_t ms)
{
    if (IsClosed())
        return false;
    return player_->Seek(ms);
}

void CKMVideoPlayer::Close(bool detach)
{
    if (!IsClosed()) {
        player_->Close();
        if (detach)
            player_->SetSource(nullptr);
    }
    runState_ = KM_PLAYER_CLOSED;
}

CBaseTime CKMVideoPlayer::GetDuration()
{
    if (IsClosed())
        return CBaseTime(0.0);
    return CBaseTime(player_->GetLength() / 1000.0);
}

int CKMVideoPlayer::GetPositionMs()
{
    return player_ ? static_cast<int>(player_->GetPosition()) : 0;
}

bool CKMVideoPlayer::IsEndOfMedia()
{
    return player_ && player_->IsEnd();
}

bool CKMVideoPlayer::UpdateCurrentFrame()
{
    if (IsClosed() || !advanced_)
        return false;
    return advanced_->UpdateCurrentFrame();
}

void CKMVideoPlayer::SetPrimaryWindow(WId window)
{
    LockGuard guard(outputLock_);
    if (window != primaryWindow_) {
        // Drivers draw into the window they were made for.
        for (IVideoDriver** driver : {&primaryDriver_, &stillDriver_})
            if (*driver) {
                (*driver)->Release();
                *driver = nullptr;
            }
    }
    primaryWindow_ = window;
}

void CKMVideoPlayer::SetSecondWindow(WId window)
{
    LockGuard guard(outputLock_);
    if (window != secondWindow_ && secondDriver_) {
        secondDriver_->Release();
        secondDriver_ = nullptr;
    }
    secondWindow_ = window;
}

void CKMVideoPlayer::SetVolume(int percent)
{
    if (percent != volume_)
        volume_ = percent;
}

// The rectangles change on the GUI thread while a picture may be on its way
// through the pipeline: taking the output lock keeps each picture whole.
void CKMVideoPlayer::SetPrimaryViewport(const rect_t& rect)
{
    LockGuard guard(outputLock_);
    primaryViewport_ = rect;
}

void CKMVideoPlayer::SetPrimaryFrameRect(const rect_t& rect)
{
    LockGuard guard(outputLock_);
    primaryFrame_ = rect;
}

void CKMVideoPlayer::SetSecondViewport(const rect_t& rect)
{
    LockGuard guard(outputLock_);
    secondViewport_ = rect;
}

void CKMVideoPlayer::SetSecondFrameRect(const rect_t& rect)
{
    LockGuard guard(outputLock_);
    secondFrame_ = rect;
}

void CKMVideoPlayer::SetOverlayImage(QImage* image, int left, int top, int right, int bottom)
{
    LockGuard guard(outputLock_);
    overlayImage_ = image;
    overlayRect_[0] = left;
    overlayRect_[1] = top;
    overlayRect_[2] = right;
    overlayRect_[3] = bottom;
}

bool CKMVideoPlayer::GetCropRect(rect_t& out)
{
    UpdateCrop();
    if (!cropRect_)
        return false;
    cropRect_->MapToRect(out, nullptr);
    return true;
}

void CKMVideoPlayer::UpdateCrop()
{
    if (!cropEditingShown_ || !item_ || !opened_)
        return;
    if (item_->GetDisplayWidth() == 0 || item_->GetDisplayHeight() == 0)
        return;
    // No frame laid out yet: there is nothing to fit the crop to.
    if (primaryFrame_.right - primaryFrame_.left <= 0 || primaryFrame_.bottom - primaryFrame_.top <= 0)
        return;
    if (sourceBounds_.right <= 0 || sourceBounds_.bottom <= 0)
        return;
    LockGuard guard(outputLock_);
    if (!cropRect_) {
        cropRect_ = new CCropRect(primaryFrame_);
        cropRect_->SetEditable(true);
    }
    if (IKMVideoEditInfo* info = EditInfo()) {
        KMCropRect crop = info->GetCropRect();
        cropCopy_ = {crop.x1, crop.y1, crop.x2, crop.y2};
    }
    cropRect_->Rescale(primaryFrame_);
    cropRect_->SetRects(cropCopy_, &sourceBounds_);
}

void CKMVideoPlayer::slot_OnFrameCropRectChange()
{
    IKMVideoEditInfo* info = EditInfo();
    if (info && cropRect_) {
        rect_t mapped = cropCopy_;
        {
            LockGuard guard(outputLock_);
            cropRect_->MapToRect(mapped, &sourceBounds_);
        }
        info->SetCropRect(mapped.left, mapped.top, mapped.right, mapped.bottom);
        cropCopy_ = mapped;
    }
    RefreshFrame();
}

int CKMVideoPlayer::GetZoomMode()
{
    if (!item_)
        return 0;
    auto* zoom = static_cast<IKMFrameZoomInfo*>(item_->QueryInterface(KM_VIDEO_ZOOM_INTERFACE));
    return zoom ? zoom->GetZoomMode() : 0;
}

void CKMVideoPlayer::ResetKeptPicture()
{
    LockGuard guard(outputLock_);
    *keptPicture_ = QImage();
}

void CKMVideoPlayer::LoadKeptPicture()
{
    if (!item_)
        return;
    QImage picture;
    const QString path = item_->GetThumbnailPath();
    if (!path.isEmpty())
        picture.load(path);
    LockGuard guard(outputLock_);
    *keptPicture_ = picture;
}

void CKMVideoPlayer::RefreshFrame()
{
    if (!opened_) {
        DrawStill(blankPicture_, true);
        return;
    }
    switch (runState_) {
    case KM_PLAYER_PAUSED:
        if (player_)
            player_->Redraw();
        break;
    case KM_PLAYER_STOPPED:
        LoadKeptPicture();
        DrawStill(keptPicture_, false);
        break;
    case KM_PLAYER_CLOSED:
        DrawStill(blankPicture_, true);
        break;
    default:
        break;
    }
}

void CKMVideoPlayer::DrawStill(const QImage* picture, bool centred)
{
    LockGuard guard(outputLock_);
    const rect_t vp = primaryViewport_;
    const int W = static_cast<int>(vp.right - vp.left);
    const int H = static_cast<int>(vp.bottom - vp.top);
    if (!primaryWindow_)
        return;
    if (!stillDriver_) {
        VindelDriverDesc desc{static_cast<uintptr_t>(primaryWindow_), kLumoArgb32, driverMode_, 0};
        stillDriver_ = CreateVideoDriver(&desc);
        if (!stillDriver_)
            return;
    }
    const float viewport[4] = {vp.left, vp.top, vp.right, vp.bottom};
    stillDriver_->SetRect(viewport);
    if (!picture || picture->isNull() || W <= 0 || H <= 0) {
        stillDriver_->BeginFrame();
        stillDriver_->EndFrame();
        return;
    }
    QImage canvas(W, H, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QRect target;
    if (centred) {
        target = QRect(static_cast<int>((canvas.width() - picture->width()) * 0.5 + vp.left),
                       static_cast<int>((canvas.height() - picture->height()) * 0.5 + vp.top), picture->width(),
                       picture->height());
    } else {
        const rect_t f = primaryFrame_;
        target = QRect(static_cast<int>(f.left), static_cast<int>(f.top), static_cast<int>(f.right - f.left),
                       static_cast<int>(f.bottom - f.top));
    }
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *picture);
    }
    IRawVideoFrameFiller* filler = CreateRawVideoFrameFiller();
    if (!filler)
        return;
    if (filler->Init(kLumoArgb32, W, H, 1)) {
        filler->FillPlane(0, canvas.bits(), W * 4);
        if (IAVFrame* frame = filler->GetFrame()) {
            stillDriver_->BeginFrame();
            stillDriver_->DrawFrame(frame, nullptr, viewport);
            stillDriver_->EndFrame();
        }
    }
    filler->Release();
}

void CKMVideoPlayer::RegisterVideoCallback()
{
    if (player_)
        player_->SetVideoCallback(&CKMVideoPlayer::OnVideoFrame, this);
}

bool CKMVideoPlayer::Lock()
{
    return outputLock_->Lock(kWaitForever);
}

void CKMVideoPlayer::Unlock()
{
    outputLock_->Unlock();
}

void CKMVideoPlayer::GetPlayStats(VindelPlayStats* stats)
{
    if (player_ && stats)
        player_->GetStats(stats);
}

void CKMVideoPlayer::OnVideoFrame(void* context, IAVFrame* frame)
{
    auto* self = static_cast<CKMVideoPlayer*>(context);
    if (self && frame)
        self->ProcessFrame(frame);
}

void CKMVideoPlayer::ProcessFrame(IAVFrame* frame)
{
    LockGuard guard(outputLock_);
    // Edits run on a copy in the frame's own format (YUV from a decoder):
    // effects and watermarks work on it in place and the drivers convert
    // it once, scaling it into the window. Only the still overlay is drawn
    // on ARGB.
    const int32_t format = overlayImage_ ? kLumoArgb32 : kLumoNativeFormat;
    if (converter_ && converterFormat_ != format) {
        converter_->Release();
        converter_ = nullptr;
    }
    if (!converter_) {
        converter_ = CreateImageConverter(format);
        converterFormat_ = format;
    }
    if (!primaryDriver_ && primaryWindow_) {
        VindelDriverDesc desc{static_cast<uintptr_t>(primaryWindow_), kLumoArgb32, driverMode_, 0};
        primaryDriver_ = CreateVideoDriver(&desc);
    }
    if (secondWindow_) {
        if (!secondDriver_) {
            VindelDriverDesc desc{static_cast<uintptr_t>(secondWindow_), kLumoArgb32, driverMode_, 0};
            secondDriver_ = CreateVideoDriver(&desc);
        }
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
    if (!showResult_ && !overlayImage_ && secondDriver_ && secondWindow_ && CutForOutput(frame, &cut)) {
        UpdateImgWatermark();
        UpdateTextWatermark();
        DrawPrimary(frame, false);
        RunEdits(&cut);
        DrawSecond(cut, false);
        primaryDriver_->EndFrame();
        secondDriver_->EndFrame();
        return;
    }
    editOrigin_[0] = editOrigin_[1] = 0;
    // The player's frame is never edited: the converter's copy is.
    IAVFrame* picture = converter_->Convert(frame);
    if (!picture)
        return;
    if (overlayImage_)
        ComposeOverlay(picture);
    UpdateImgWatermark();
    UpdateTextWatermark();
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
    const int right = std::min(int(fw), (x2 + 3) & ~3), bottom = std::min(int(fh), (y2 + 3) & ~3);
    const int area[4] = {left, top, right - left, bottom - top};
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

bool CKMVideoPlayer::FlippedCrop(float out[4]) const
{
    IKMVideoEditInfo* info = EditInfo();
    if (!info || !item_)
        return false;
    const KMCropRect crop = info->GetCropRect();
    if (crop.x2 - crop.x1 <= 0 || crop.y2 - crop.y1 <= 0)
        return false;
    const float W = static_cast<float>(item_->GetWidth());
    const float H = static_cast<float>(item_->GetHeight());
    out[0] = crop.x1;
    out[1] = crop.y1;
    out[2] = crop.x2;
    out[3] = crop.y2;
    if (info->IsVertical()) {
        out[1] = H - crop.y2;
        out[3] = H - crop.y1;
    }
    if (info->IsMirror()) {
        out[0] = W - crop.x2;
        out[2] = W - crop.x1;
    }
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
    const bool cropped = !secondWindow_ && FlippedCrop(src);
    primaryDriver_->DrawFrame(frame, cropped ? src : nullptr, dst);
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

void CKMVideoPlayer::DrawCropOverlay()
{
    if (!cropEditingShown_ || !cropRect_)
        return;
    rect_t r;
    cropRect_->MapToRect(r, &primaryFrame_);
    const rect_t f = primaryFrame_;
    const float bands[4][4] = {
        {f.left, f.top, r.left, r.bottom - 1},
        {r.left, f.top, f.right + 1, r.top},
        {r.right - 1, r.top, f.right + 1, f.bottom + 1},
        {f.left, r.bottom - 1, r.right - 1, f.bottom + 1},
    };
    for (const auto& band : bands)
        primaryDriver_->FillRect(band, kCropShade);

    const float L = r.left, T = r.top, R = r.right - 1, B = r.bottom - 1;
    const float mx = L + (R - L) * 0.5f, my = T + (B - T) * 0.5f;
    // The eight handle points, going round from the top-left corner.
    const float points[8][2] = {{L, T}, {mx, T}, {R, T}, {R, my}, {R, B}, {mx, B}, {L, B}, {L, my}};
    for (const auto& p : points) {
        const float x1 = static_cast<float>(static_cast<int>(p[0] - 3));
        const float y1 = static_cast<float>(static_cast<int>(p[1] - 3));
        const float x2 = static_cast<float>(static_cast<int>(p[0] + 3));
        const float y2 = static_cast<float>(static_cast<int>(p[1] + 3));
        primaryDriver_->DrawLine(x1, y1, x2, y1, handleColor_, kSolidLine, 1);
        primaryDriver_->DrawLine(x2, y1, x2, y2, handleColor_, kSolidLine, 1);
        primaryDriver_->DrawLine(x2, y2, x1, y2, handleColor_, kSolidLine, 1);
        primaryDriver_->DrawLine(x1, y2, x1, y1, handleColor_, kSolidLine, 1);
    }
    // The outline between neighbouring handles, clear of the squares.
    for (int i = 0; i < 8; ++i) {
        const float* a = points[i];
        const float* b = points[(i + 1) % 8];
        const float dx = b[0] - a[0], dy = b[1] - a[1];
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length <= 6)
            continue;
        const float ux = dx / length * 3, uy = dy / length * 3;
        primaryDriver_->DrawLine(a[0] + ux, a[1] + uy, b[0] - ux, b[1] - uy, handleColor_, kDashedLine, 1);
    }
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
    const float sx = static_cast<float>(fw) / static_cast<float>(displayW);
    const float sy = static_cast<float>(fh) / static_cast<float>(displayH);
    const int left = static_cast<int>(overlayRect_[0] * sx);
    const int top = static_cast<int>(overlayRect_[1] * sy);
    const int width = static_cast<int>((overlayRect_[2] - overlayRect_[0] + 1) * sx);
    const int height = static_cast<int>((overlayRect_[3] - overlayRect_[1] + 1) * sy);
    if (width <= 0 || height <= 0)
        return;
    const QImage layer = overlayImage_->scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    int32_t stride = 0;
    uint8_t* bits = frame->GetPlane(0, nullptr, &stride, nullptr);
    if (!bits || frame->GetPixelFormat() != kLumoArgb32)
        return;
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = std::min(left + width, static_cast<int>(fw));
    const int y1 = std::min(top + height, static_cast<int>(fh));
    for (int y = y0; y < y1; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(layer.constScanLine(y - top));
        auto* dst = reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(y) * stride);
        for (int x = x0; x < x1; ++x) {
            const uint32_t o = src[x - left];
            const uint32_t a = o >> 24;
            if (a == 0)
                continue;
            const uint32_t d = dst[x];
            auto blend = [a](uint32_t over, uint32_t under) { return (over * a + (255 - a) * under) >> 8; };
            const uint32_t da = d >> 24;
            const uint32_t r = blend((o >> 16) & 0xFF, (d >> 16) & 0xFF);
            const uint32_t g = blend((o >> 8) & 0xFF, (d >> 8) & 0xFF);
            const uint32_t b = blend(o & 0xFF, d & 0xFF);
            const uint32_t alpha = std::min<uint32_t>(255, a + da - a * da / 255);
            dst[x] = (alpha << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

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
    imgWatermark_->SetBox(0, 0, info->GetPicWatermarkWidth(), info->GetPicWatermarkHeight());
}

void CKMVideoPlayer::UpdateAudioEffect()
{
    if (!audioEffect_)
        return;
    double factor = volume_ / 100.0;
    if (IKMVideoEditInfo* info = EditInfo()) {
        factor *= info->GetAudioVolume();
        audioEffect_->SetReplaceEnabled(info->IsAudioFileOn());
        audioEffect_->SetReplacePath(info->GetAudioFilePath().toUtf8().toStdString().c_str());
        audioEffect_->SetReplaceLoop(info->GetAudioFileFlag());
    } else {
        audioEffect_->SetReplaceEnabled(false);
        audioEffect_->SetReplacePath("");
        audioEffect_->SetReplaceLoop(false);
    }
    audioEffect_->SetVolume(factor);
}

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

bool CKMVideoPlayer::SaveSnapshot(int width, int height, int imageType, const char* path)
{
    GetKalvoException()->Clear();
    IAVFrame* picture = nullptr;
    try {
        picture = player_ ? player_->GetCurrentFrame() : nullptr;
        if (!picture)
            throw CBaseException(10021008, "Fail to get player video buffer", 343, kSource);
        bool saved = false;
        {
            CKMAVBaseGrapPic grabber(picture);
            saved = grabber.SaveImage(path, imageType, width, height);
        }
        picture->Release();
        picture = nullptr;
        if (!saved)
            KALVO_THROW_PENDING_OR(KALVO_ERR_FAILED, "Err: the snapshot could not be saved", kSource);
        return true;
    } catch (...) {
        if (picture)
            picture->Release();
        KalvoBased::ReportCurrentException(__LINE__, kSource);
    }
    return false;
}
