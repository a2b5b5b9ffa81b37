/*
 * Drives video playback of one play-source item and draws its pictures into a primary and a second
 * native window. OpenSource binds an item, opening its play source (retrying while a handler of
 * signal_createAVSourceFailed asks), the audio output and the crop. Play, Pause, Stop, Seek and
 * Close keep runState_ in step with the player. When no moving picture is shown, RefreshFrame
 * draws a still: the item's thumbnail when stopped, or an empty frame when closed or not opened.
 * Windows, viewports, frame rectangles, overlay, kept picture and drivers are shared with drawing
 * code under outputLock_, which Lock and Unlock also give to callers.
 */
#include "ckmvideoplayer.h"

#include "base_exception.h"
#include "ccroprect.h"
#include "ckmavbasegrappic.h"
#include "ikmframezoominfo.h"
#include "ikmplaysourceitem.h"
#include "ikmvideoeditinfo.h"
#include "kmplayerlockguard.h"
#include "loadupright.h"
#include "ostra.h"

#include <QPainter>

#include <cmath>

namespace {
// Names the origin in every error this file reports.
const char* const kSource = "Preview\\ckmvideoplayer";
} // namespace

CKMVideoPlayer::CKMVideoPlayer(QObject* parent) : QObject(parent)
{
    player_ = CreatePlayer();
    if (player_) {
        // advanced_ stays null when the player lacks the interface; UpdateCurrentFrame then
        // returns false.
        advanced_ = static_cast<IPlayerAdvanced*>(player_->QueryInterface("IPlayerAdvancedName"));
        player_->SetCallback(&CKMVideoPlayer::OnAudioFrame, this);
    }
    outputLock_ = new KalvoBased::CXMutex();
    audioFiller_ = CreateRawAudioFrameFiller();
    // blankPicture_ is a null QImage, so drawing it takes DrawStill's empty-frame path.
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
    // Drivers and converters are released only after the player is closed and released above.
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
    // Null without an item or when the query returns none.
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
    // Marks the state closed even when the player already was closed.
    runState_ = KM_PLAYER_CLOSED;
}

bool CKMVideoPlayer::OpenSource(IKMPlaySourceItem* item)
{
    GetKalvoException()->Clear();
    try {
        if (!player_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // A clean, already bound item is not reopened; the earlier result is returned.
        if (item && item == item_ && !item->IsPlaySourceDirty())
            return opened_;
        if (runState_ != KM_PLAYER_STOPPED && runState_ != KM_PLAYER_CLOSED) {
            // Only a playing or paused player is stopped before the close.
            if (!IsClosed())
                player_->Stop();
            runState_ = KM_PLAYER_STOPPED;
        }
        CloseOutsidePlayer();
        // The old item's play source is released after the player has been detached from it, so
        // the player never holds a released source.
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
            // retry is passed by reference, so only a directly connected handler can set it;
            // nobody setting it ends the loop.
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
        // A source with no movies fails even when the output opened.
        opened = opened && source->GetMovieCount() != 0;
        opened_ = opened;
        // Bound before drawing, so that the still and the edit readers see it.
        item_ = item;
        if (opened) {
            // Set before UpdateCrop, in the item's pixels.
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
            // With opened_ false this draws the blank picture.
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
    // Play and Pause skip the player call when already in that state; Stop always calls it.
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
    // The player length is in milliseconds; CBaseTime takes seconds.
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
    KMPlayerLockGuard guard(outputLock_);
    // A new primary window drops both drivers that draw into it; EnsureDriver makes new ones on
    // the next draw.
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
    KMPlayerLockGuard guard(outputLock_);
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
    KMPlayerLockGuard guard(outputLock_);
    primaryViewport_ = rect;
}

void CKMVideoPlayer::SetPrimaryFrameRect(const rect_t& rect)
{
    KMPlayerLockGuard guard(outputLock_);
    primaryFrame_ = rect;
}

void CKMVideoPlayer::SetSecondViewport(const rect_t& rect)
{
    KMPlayerLockGuard guard(outputLock_);
    secondViewport_ = rect;
}

void CKMVideoPlayer::SetSecondFrameRect(const rect_t& rect)
{
    KMPlayerLockGuard guard(outputLock_);
    secondFrame_ = rect;
}

void CKMVideoPlayer::SetOverlayImage(QImage* image, int left, int top, int right, int bottom)
{
    KMPlayerLockGuard guard(outputLock_);
    // Only the pointer is kept, so the caller keeps the image alive while it is set.
    overlayImage_ = image;
    overlayRect_[0] = left;
    overlayRect_[1] = top;
    overlayRect_[2] = right;
    overlayRect_[3] = bottom;
}

int CKMVideoPlayer::GetZoomMode()
{
    if (!item_)
        return 0;
    auto* zoom = static_cast<IKMFrameZoomInfo*>(item_->QueryInterface(KM_VIDEO_ZOOM_INTERFACE));
    // 0 without an item or a zoom interface.
    return zoom ? zoom->GetZoomMode() : 0;
}

void CKMVideoPlayer::ResetKeptPicture()
{
    KMPlayerLockGuard guard(outputLock_);
    *keptPicture_ = QImage();
}

void CKMVideoPlayer::LoadKeptPicture()
{
    if (!item_)
        return;
    // The thumbnail is read before the lock is taken, so loading the file does not hold up
    // drawing; only the assignment is guarded.
    QImage picture;
    const QString path = item_->GetThumbnailPath();
    if (!path.isEmpty())
        picture = KMLoadUpright(path);
    KMPlayerLockGuard guard(outputLock_);
    *keptPicture_ = picture;
}

void CKMVideoPlayer::RefreshFrame()
{
    if (!opened_) {
        DrawBlank();
        return;
    }
    // Playing draws nothing here, because the player's own frames fill the window. Paused asks the
    // player to redraw its current frame.
    switch (runState_) {
    case KM_PLAYER_PAUSED:
        if (player_)
            player_->Redraw();
        break;
    case KM_PLAYER_STOPPED:
        // The thumbnail is reloaded on every refresh while stopped.
        LoadKeptPicture();
        DrawStill(keptPicture_, false);
        break;
    case KM_PLAYER_CLOSED:
        DrawBlank();
        break;
    default:
        break;
    }
}

bool CKMVideoPlayer::EnsureDriver(IVideoDriver*& driver, WId window)
{
    // Drivers are made lazily and only for a set window; without one this returns false and the
    // caller draws nothing.
    if (!driver && window) {
        VindelDriverDesc desc{static_cast<uintptr_t>(window), kLumoArgb32, driverMode_, 0};
        driver = CreateVideoDriver(&desc);
    }
    return driver != nullptr;
}

void CKMVideoPlayer::DrawBlank()
{
    // DrawStill takes and releases the output lock itself before this function takes it.
    DrawStill(blankPicture_, true);
    KMPlayerLockGuard guard(outputLock_);
    // The second window (the editor's output) is drawn only by pictures
    // that play: without this it would keep the last clip's.
    if (!EnsureDriver(secondDriver_, secondWindow_))
        return;
    const float viewport[4] = {secondViewport_.left, secondViewport_.top, secondViewport_.right,
                               secondViewport_.bottom};
    secondDriver_->SetRect(viewport);
    // An empty frame clears the second window.
    secondDriver_->BeginFrame();
    secondDriver_->EndFrame();
}

void CKMVideoPlayer::DrawStill(const QImage* picture, bool centred)
{
    KMPlayerLockGuard guard(outputLock_);
    const rect_t vp = primaryViewport_;
    // The canvas and the frame handed to the driver both have this truncated viewport size.
    const int W = static_cast<int>(vp.right - vp.left);
    const int H = static_cast<int>(vp.bottom - vp.top);
    if (!EnsureDriver(stillDriver_, primaryWindow_))
        return;
    const float viewport[4] = {vp.left, vp.top, vp.right, vp.bottom};
    stillDriver_->SetRect(viewport);
    // A null picture or an empty viewport yields an empty frame instead of a canvas.
    if (!picture || picture->isNull() || W <= 0 || H <= 0) {
        stillDriver_->BeginFrame();
        stillDriver_->EndFrame();
        return;
    }
    QImage canvas(W, H, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QRect target;
    if (centred) {
        // Centred pictures keep their own size. For example, a 320x180 picture in a 640x360
        // viewport at left 0, top 0 lands at 160, 90.
        target = QRect(static_cast<int>((canvas.width() - picture->width()) * 0.5 + vp.left),
                       static_cast<int>((canvas.height() - picture->height()) * 0.5 + vp.top), picture->width(),
                       picture->height());
    } else {
        const rect_t f = primaryFrame_;
        target = QRect(static_cast<int>(f.left), static_cast<int>(f.top), static_cast<int>(f.right - f.left),
                       static_cast<int>(f.bottom - f.top));
        // The still keeps its own shape inside the picture's place: a
        // composed title's place has the disc's shape while its still is
        // its first source's (a portrait clip's is tall). A shape within
        // 1 % of the place's fills it, as a rounded thumbnail size does.
        const double own = double(picture->width()) / picture->height();
        // A zero-height place falls back to the picture's own shape, giving a ratio of 1 and no
        // refit.
        const double place = target.height() > 0 ? double(target.width()) / target.height() : own;
        if (std::fabs(own / place - 1.0) > 0.01) {
            const QSize fitted = picture->size().scaled(target.size(), Qt::KeepAspectRatio);
            // For example, a 1080x1920 still in a 1280x720 place scales to 405x720 and is moved
            // right by (1280 - 405) / 2 = 437.
            target = QRect(target.left() + (target.width() - fitted.width()) / 2,
                           target.top() + (target.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        }
    }
    {
        // The painter is scoped so that painting finishes before canvas.bits() is read below.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *picture);
    }
    IRawVideoFrameFiller* filler = CreateRawVideoFrameFiller();
    if (!filler)
        return;
    if (filler->Init(kLumoArgb32, W, H, 1)) {
        // ARGB32 rows are W * 4 bytes.
        filler->FillPlane(0, canvas.bits(), W * 4);
        if (IAVFrame* frame = filler->GetFrame()) {
            stillDriver_->BeginFrame();
            stillDriver_->DrawFrame(frame, nullptr, viewport);
            stillDriver_->EndFrame();
        }
    }
    // Released on every path once it was created.
    filler->Release();
}

void CKMVideoPlayer::RegisterVideoCallback()
{
    // Frames reach OnVideoFrame only after this call; the constructor registers just the audio
    // callback.
    if (player_)
        player_->SetVideoCallback(&CKMVideoPlayer::OnVideoFrame, this);
}

bool CKMVideoPlayer::Lock()
{
    // Waits without limit; each Lock has to be paired with Unlock.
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
            // The grabber is scoped so that it is gone before the frame is released.
            CKMAVBaseGrapPic grabber(picture);
            saved = grabber.SaveImage(path, imageType, width, height);
        }
        picture->Release();
        picture = nullptr;
        if (!saved)
            KALVO_THROW_PENDING_OR(KALVO_ERR_FAILED, "Err: the snapshot could not be saved", kSource);
        return true;
    } catch (...) {
        // Releases the frame only when the throw came before its release above, then reports and
        // returns false.
        if (picture)
            picture->Release();
        KalvoBased::ReportCurrentException(__LINE__, kSource);
    }
    return false;
}
