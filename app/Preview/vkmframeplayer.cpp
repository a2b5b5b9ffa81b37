/*
 * Wraps a CKMVideoPlayer in a black QFrame. Each transport call checks the player's empty and
 * closed states and then forwards, while the widget works out where the picture sits in its
 * window. OpenSource records the source's display size. UpdateLayout turns that size and the zoom
 * mode into a centred frame rectangle and hands it to the player; open, stop, seek and resize call
 * it again, so the player draws into current rectangles. Mouse moves and presses go out as signals
 * and, while crop editing is active, to the crop rectangle under the player's lock. A resize holds
 * that lock from event() until resizeEvent ends.
 */
#include "vkmframeplayer.h"

#include "base_exception.h"
#include "ccroprect.h"
#include "ckmvideoplayer.h"
#include "ikmplaysourceitem.h"
#include "ikmvideoeditinfo.h"
#include "ostra.h"

#include <QEvent>
#include <QMouseEvent>
#include <QSize>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Source tag handed to KALVO_CATCH_ALL in OpenSource.
const char* const kSource = "Preview\\vkmframeplayer";

// Indexes cursors_ and cursorPaths_ in SetCursorForHit.
enum CursorGroup { kVertical = 0, kHorizontal = 1, kBackDiagonal = 2, kForwardDiagonal = 3, kMove = 4 };

} // namespace

VKMFramePlayer::VKMFramePlayer(QWidget* parent) : QFrame(parent, Qt::WindowFlags())
{
    // Registered so these types can travel through queued signal connections.
    qRegisterMetaType<KMPlayerRunState>("KMPlayerRunState");
    qRegisterMetaType<rect_t>("rect_t");
    // Created before anything else, because the connects below and every later method use it.
    videoPlayer_ = new CKMVideoPlayer(this);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VKMFramePlayer"));
    setWindowTitle(QStringLiteral("VKMFramePlayer"));
    resize(456, 324);
    setFrameShadow(QFrame::Raised);
    setLineWidth(0);
    verticalLayout_ = new QVBoxLayout(this);
    verticalLayout_->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout_->setSpacing(0);
    verticalLayout_->setContentsMargins(0, 0, 0, 0);
    QMetaObject::connectSlotsByName(this);
    // The video driver's surface paints the window; moves come without a
    // button for the cursor.
    setMouseTracking(true);
    // With autofill and a black window colour, any part of the frame the video does not cover
    // shows black.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // Both signals pass straight through to this widget's own signals.
    connect(videoPlayer_, &CKMVideoPlayer::signal_UpdataWatermarkLine, this,
            &VKMFramePlayer::signal_UpdataWatermarkLine);
    connect(videoPlayer_, &CKMVideoPlayer::signal_UpdateResultRect, this, &VKMFramePlayer::signal_UpdateResultRect);
}

VKMFramePlayer::~VKMFramePlayer()
{
    // Deleting the child takes it out of this frame's children, so QObject's cleanup does not
    // delete it again.
    delete videoPlayer_;
    videoPlayer_ = nullptr;
}

void VKMFramePlayer::EmitState(int state)
{
    // State signals go out only while a second window is set. A player that is not open always
    // reports KM_PLAYER_CLOSED, whatever state was asked.
    if (!secondWindow_)
        return;
    emit signal_PlayerStateUpdata(
        static_cast<KMPlayerRunState>(videoPlayer_->IsOpened() ? state : KM_PLAYER_CLOSED));
}

bool VKMFramePlayer::Play()
{
    if (videoPlayer_->IsEmpty())
        return false;
    // The state is emitted before playing starts; the frame is refreshed after.
    EmitState(KM_PLAYER_PLAYING);
    videoPlayer_->Play();
    videoPlayer_->RefreshFrame();
    return true;
}

bool VKMFramePlayer::Pause()
{
    if (videoPlayer_->IsEmpty())
        return false;
    // Already paused counts as success and emits nothing.
    if (videoPlayer_->GetRunState() == KM_PLAYER_PAUSED)
        return true;
    videoPlayer_->RefreshFrame();
    EmitState(KM_PLAYER_PAUSED);
    videoPlayer_->Pause();
    return true;
}

bool VKMFramePlayer::Stop()
{
    if (videoPlayer_->IsEmpty())
        return false;
    // A closed player counts as stopped.
    if (videoPlayer_->IsClosed())
        return true;
    videoPlayer_->Stop();
    EmitState(KM_PLAYER_STOPPED);
    // The layout is rebuilt only if the player is still open after stopping.
    if (videoPlayer_->IsOpened())
        UpdateLayout();
    return true;
}

void VKMFramePlayer::Close()
{
    if (videoPlayer_->IsEmpty() || videoPlayer_->IsClosed())
        return;
    // A running or paused player is stopped before it is closed.
    if (videoPlayer_->GetRunState() != KM_PLAYER_STOPPED)
        Stop();
    videoPlayer_->Close(false);
}

bool VKMFramePlayer::Seek(uint32_t ms)
{
    if (videoPlayer_->IsEmpty() || videoPlayer_->IsClosed())
        return false;
    if (videoPlayer_->GetRunState() == KM_PLAYER_STOPPED)
        UpdateLayout();
    // Returns the seek's own result. The Play and Pause after it show the frame at the new
    // position and leave the player paused.
    const bool sought = videoPlayer_->Seek(ms);
    Play();
    Pause();
    return sought;
}

bool VKMFramePlayer::RefreshFrame()
{
    if (videoPlayer_->IsEmpty() || videoPlayer_->IsClosed())
        return false;
    // A stopped player is started so a frame can be drawn. Every call that gets this far ends
    // paused, even if it was playing.
    if (videoPlayer_->GetRunState() == KM_PLAYER_STOPPED)
        Play();
    const bool shown = videoPlayer_->UpdateCurrentFrame();
    Pause();
    return shown;
}

bool VKMFramePlayer::OpenSource(IKMPlaySourceItem* item)
{
    // Clears any earlier pending error, so a failure here reports only this call's reason.
    GetKalvoException()->Clear();
    try {
        if (secondWindow_)
            emit signal_PlayerStateUpdata(KM_PLAYER_CLOSED);
        if (item) {
            // A display height of 0 stores 0x0; ComputeFrameRect then fills the whole window.
            if (item->GetDisplayHeight() == 0) {
                frameWidth_ = 0;
                frameHeight_ = 0;
            } else {
                frameWidth_ = static_cast<int>(item->GetDisplayWidth());
                frameHeight_ = static_cast<int>(item->GetDisplayHeight());
            }
        } else if (!videoPlayer_->IsEmpty() && !videoPlayer_->IsClosed()) {
            if (videoPlayer_->GetRunState() != KM_PLAYER_STOPPED)
                Stop();
            videoPlayer_->Close(false);
        }
        if (!videoPlayer_->OpenSource(item)) {
            // Nothing plays: black in the laid-out window, and the reason stays
            // pending for the caller.
            KalvoBased::PendingErrorKeeper keep;
            UpdateLayout();
            videoPlayer_->RefreshFrame();
            return false;
        }
        if (videoPlayer_->IsOpened()) {
            UpdateLayout();
            // The first picture came while the window still had the last
            // source's place (or the whole window): drawn again in its own,
            // a clip of another shape is not shown stretched.
            videoPlayer_->RefreshFrame();
            // The state is read after the refresh; a stopped player gets its layout again.
            const int state = videoPlayer_->GetRunState();
            EmitState(state);
            if (state == KM_PLAYER_STOPPED)
                UpdateLayout();
            if (videoPlayer_->IsCropEditingShown())
                videoPlayer_->UpdateCrop();
        }
        return true;
    }
    // An exception caught here leads to the false below.
    KALVO_CATCH_ALL(kSource)
    return false;
}

void VKMFramePlayer::SetDriverMode(int mode)
{
    videoPlayer_->SetDriverMode(mode);
}

IKMPlaySourceItem* VKMFramePlayer::GetSourceItem() const
{
    return videoPlayer_->GetSourceItem();
}

bool VKMFramePlayer::IsEmpty() const
{
    return videoPlayer_->IsEmpty();
}

bool VKMFramePlayer::IsOpened() const
{
    return videoPlayer_->IsOpened();
}

bool VKMFramePlayer::SaveSnapshot(int width, int height, int imageType, const char* path)
{
    return videoPlayer_->SaveSnapshot(width, height, imageType, path);
}

bool VKMFramePlayer::IsEndOfMedia()
{
    return videoPlayer_->IsEndOfMedia();
}

int VKMFramePlayer::GetRunState() const
{
    return videoPlayer_->GetRunState();
}

int VKMFramePlayer::GetPositionMs()
{
    return videoPlayer_->GetPositionMs();
}

CBaseTime VKMFramePlayer::GetDuration()
{
    return videoPlayer_->GetDuration();
}

CBaseTime VKMFramePlayer::GetStartTime()
{
    return videoPlayer_->GetZeroTime();
}

int VKMFramePlayer::GetZoomMode()
{
    // An empty player reports zoom 0.
    return videoPlayer_->IsEmpty() ? 0 : videoPlayer_->GetZoomMode();
}

void VKMFramePlayer::SetShowResult(bool on)
{
    videoPlayer_->SetShowResult(on);
}

void VKMFramePlayer::SetCropEditingShown(bool on)
{
    videoPlayer_->SetCropEditingShown(on);
    // The crop pointer is read again because the player hands it out afresh.
    cropRect_ = videoPlayer_->GetCropRectPtr();
}

int VKMFramePlayer::GetVolume() const
{
    return videoPlayer_->GetVolume();
}

void VKMFramePlayer::SetVolume(int percent)
{
    videoPlayer_->SetVolume(percent);
}

void VKMFramePlayer::SetVideoEffect(KMVideoEffectContext* chain)
{
    videoPlayer_->SetVideoEffect(chain);
}

void VKMFramePlayer::SetTextWatermark(CKMTextWatermarkProc* proc)
{
    videoPlayer_->SetTextWatermark(proc);
}

void VKMFramePlayer::SetImgWatermark(CKMImgWatermarkProc* proc)
{
    videoPlayer_->SetImgWatermark(proc);
}

void VKMFramePlayer::SetAudioEffect(KMAudioEffectContext* chain)
{
    videoPlayer_->SetAudioEffect(chain);
}

void VKMFramePlayer::SetSecondWindow(WId window)
{
    // Kept here too, because EmitState and ComputeFrameRect both check it.
    secondWindow_ = window;
    videoPlayer_->SetSecondWindow(window);
}

void VKMFramePlayer::SetSecondViewport(const rect_t& rect)
{
    videoPlayer_->SetSecondViewport(rect);
}

void VKMFramePlayer::SetSecondFrameRect(const rect_t& rect)
{
    videoPlayer_->SetSecondFrameRect(rect);
}

void VKMFramePlayer::SetEditMode(int mode)
{
    videoPlayer_->SetEditMode(mode);
}

void VKMFramePlayer::SetOverlayImage(QImage* image, int left, int top, int right, int bottom)
{
    videoPlayer_->SetOverlayImage(image, left, top, right, bottom);
}

void VKMFramePlayer::AttachWindow()
{
    // winId gives this frame a native window for the player to draw into.
    videoPlayer_->SetPrimaryWindow(winId());
    videoPlayer_->RegisterVideoCallback();
    cropRect_ = videoPlayer_->GetCropRectPtr();
}

QRect VKMFramePlayer::GetFrameRect() const
{
    const int left = static_cast<int>(frameRect_.left);
    const int top = static_cast<int>(frameRect_.top);
    // Turns the float edges into an inclusive QRect, e.g. left 20 and right 620 give width 600 and
    // a QRect right edge of 619.
    const int right = left + static_cast<int>(frameRect_.right - frameRect_.left) - 1;
    const int bottom = top + static_cast<int>(frameRect_.bottom - frameRect_.top) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void VKMFramePlayer::ComputeFrameRect()
{
    const int W = width();
    const int H = height();
    // With no height the ratio is 0, and the picture takes the whole window.
    const float ratio = frameHeight_ != 0 ? static_cast<float>(frameWidth_) / static_cast<float>(frameHeight_) : 0.0f;
    int w = W, h = H;
    bool cropFit = false;
    if (!(ratio <= 0.0f || ratio < 0.00001f)) {
        w = frameWidth_;
        h = frameHeight_;
        // Without a second window the zoom mode picks the shape. -1 takes the window's own shape,
        // the next two 4:3 and 16:9, and any other keeps the source size and tries a crop fit.
        if (!secondWindow_ && !videoPlayer_->IsEmpty()) {
            const int zoom = videoPlayer_->GetZoomMode();
            if (zoom == -1) {
                w = W;
                h = H;
            } else if (zoom == 0x40003) {
                w = 4;
                h = 3;
            } else if (zoom == 0x100009) {
                w = 16;
                h = 9;
            } else {
                cropFit = true;
            }
        }
    }
    QSize size(w, h);
    // E.g. window 640x480, source 720x576: 480 * 720 / 576 = 600, so 600x480 fits, and left = (640
    // - 600) / 2 = 20, top 0.
    size.scale(W, H, Qt::KeepAspectRatio);
    if (cropFit) {
        IKMPlaySourceItem* item = videoPlayer_->GetSourceItem();
        auto* info = item ? static_cast<IKMVideoEditInfo*>(item->QueryInterface(KM_VIDEOEDITINFO_INTERFACE)) : nullptr;
        // A stored height of 0 gives no scale for the crop: no crop fit.
        if (info && item->GetHeight() != 0) {
            const KMCropRect crop = info->GetCropRect();
            const int cw = static_cast<int>(std::trunc(crop.x2 - crop.x1));
            // The crop height is scaled from stored to display lines, e.g. display 576 over stored
            // 480 is 1.2, so a crop 400 tall gives 480.
            const double scale = static_cast<double>(item->GetDisplayHeight()) / static_cast<double>(item->GetHeight());
            const int ch = static_cast<int>(std::trunc(scale * std::trunc(crop.y2 - crop.y1)));
            // The crop shape is fitted inside the size above only when it differs from the full
            // frame.
            if (ch != 0 && (cw != frameWidth_ || ch != frameHeight_)) {
                QSize fitted(cw, ch);
                fitted.scale(size, Qt::KeepAspectRatio);
                size = fitted;
            }
        }
    }
    const float left = (W - size.width()) * 0.5f;
    const float top = (H - size.height()) * 0.5f;
    frameRect_ = {left, top, left + size.width(), top + size.height()};
}

bool VKMFramePlayer::UpdateLayout()
{
    ComputeFrameRect();
    videoPlayer_->SetPrimaryWindow(winId());
    // The viewport always covers the whole widget; only the frame rectangle is letterboxed.
    viewport_ = {0, 0, static_cast<float>(width()), static_cast<float>(height())};
    videoPlayer_->SetPrimaryViewport(viewport_);
    videoPlayer_->SetPrimaryFrameRect(frameRect_);
    // Always true, so resizeEvent's crop update depends only on crop editing being shown.
    return true;
}

void VKMFramePlayer::UpdateLayoutAndRefresh()
{
    // The new rectangles go to the video player too, or the refresh would
    // draw into the old ones.
    UpdateLayout();
    if (videoPlayer_->IsCropEditingShown())
        videoPlayer_->UpdateCrop();
    videoPlayer_->RefreshFrame();
}

void VKMFramePlayer::slot_GetFrameWidthAndHeight(double& width, double& height)
{
    // Both are 0 after a source whose display height was 0.
    width = frameWidth_;
    height = frameHeight_;
}

void VKMFramePlayer::slot_FrameGetBgRect(QRect& rect)
{
    rect = this->rect();
}

void VKMFramePlayer::slot_GetCropRect(rect_t& rect)
{
    // The crop is brought up to date before it is mapped; rect stays untouched when there is no
    // crop rectangle.
    videoPlayer_->UpdateCrop();
    if (CCropRect* crop = videoPlayer_->GetCropRectPtr())
        crop->MapToRect(rect, nullptr);
}

bool VKMFramePlayer::CropMouseActive()
{
    cropRect_ = videoPlayer_->GetCropRectPtr();
    // The pointer is read again on every mouse event; crop handling needs the enabled flag, crop
    // editing shown and a crop rectangle.
    return cropMouseEnabled_ && videoPlayer_->IsCropEditingShown() && cropRect_;
}

void VKMFramePlayer::SetCursorForHit(int code)
{
    int group = -1;
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Codes 1 and 5 give horizontal resize, 3 and 7 vertical, 2 and 8 forward diagonal, 4 and 6
    // back diagonal, and 9 move. Any other code gets the arrow.
    switch (code) {
    case 1:
    case 5:
        group = kHorizontal;
        shape = Qt::SizeHorCursor;
        break;
    case 3:
    case 7:
        group = kVertical;
        shape = Qt::SizeVerCursor;
        break;
    case 2:
    case 8:
        group = kForwardDiagonal;
        shape = Qt::SizeFDiagCursor;
        break;
    case 4:
    case 6:
        group = kBackDiagonal;
        shape = Qt::SizeBDiagCursor;
        break;
    case 9:
        group = kMove;
        shape = Qt::SizeAllCursor;
        break;
    default:
        break;
    }
    // A custom cursor is used only when a path was set for its group; otherwise the standard shape
    // is used.
    if (group >= 0 && !cursorPaths_[group].isEmpty())
        setCursor(cursors_[group]);
    else
        setCursor(shape);
}

void VKMFramePlayer::mousePressEvent(QMouseEvent* e)
{
    // The owner hears every press, even one the crop rectangle then takes.
    emit signal_DrawFrameMousePressPos(e->pos());
    if (CropMouseActive()) {
        // Crop changes happen under the player's lock; the event then stops here.
        videoPlayer_->Lock();
        cropRect_->OnMousePress(true, static_cast<float>(e->pos().x()), static_cast<float>(e->pos().y()), true,
                                false);
        videoPlayer_->Unlock();
        return;
    }
    QWidget::mousePressEvent(e);
}

void VKMFramePlayer::mouseReleaseEvent(QMouseEvent* e)
{
    if (CropMouseActive()) {
        videoPlayer_->Lock();
        cropRect_->OnMousePress(false, static_cast<float>(e->pos().x()), static_cast<float>(e->pos().y()), true,
                                false);
        videoPlayer_->Unlock();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void VKMFramePlayer::mouseMoveEvent(QMouseEvent* e)
{
    // Moves are always announced first, as presses are.
    emit signal_DrawFrameMouseMovePos(e->pos());
    if (!CropMouseActive()) {
        QWidget::mouseMoveEvent(e);
        return;
    }
    videoPlayer_->Lock();
    cropRect_->OnMouseMove(static_cast<float>(e->pos().x()), static_cast<float>(e->pos().y()), true, false);
    int32_t code = 0;
    // Hit code and hit flag are read under the lock; the cursor changes after it is released.
    cropRect_->GetHitCode(code);
    const bool hit = cropRect_->IsHit();
    videoPlayer_->Unlock();
    SetCursorForHit(code);
    // Only a move that hit the crop rectangle tells the player the crop changed.
    if (hit)
        videoPlayer_->slot_OnFrameCropRectChange();
}

bool VKMFramePlayer::event(QEvent* e)
{
    // The output lock is held from here to the end of resizeEvent, so the
    // decoding thread never draws with half-updated rectangles.
    if (e->type() != QEvent::Resize)
        return QFrame::event(e);
    videoPlayer_->Lock();
    // E.g. before is 0 and the count becomes 1. resizeEvent brings it back to 0, so nothing more
    // happens here; if resizeEvent did not run, the count is still 1 and the lock is let go below.
    const int before = resizeLocks_++;
    const bool done = QFrame::event(e);
    if (resizeLocks_ > before) {
        // resizeEvent did not run: let go here.
        --resizeLocks_;
        videoPlayer_->Unlock();
    }
    return done;
}

void VKMFramePlayer::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (UpdateLayout() && videoPlayer_->IsCropEditingShown())
        videoPlayer_->UpdateCrop();
    // Unlocks only a lock event() took, so a resizeEvent reached another way never unlocks one it
    // did not take.
    if (resizeLocks_ > 0) {
        --resizeLocks_;
        videoPlayer_->Unlock();
    }
}

void VKMFramePlayer::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    // After the frame paints, the player draws the current video frame over it.
    videoPlayer_->RefreshFrame();
}
