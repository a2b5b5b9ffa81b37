// VKMFramePlayer: the widget every preview shows moving pictures in. It owns
// the video player, hands it its native window and the rectangle the picture
// goes in, turns play, pause, stop, seek and refresh into calls on it while
// reporting the run state, feeds the mouse to the crop rectangle with the
// matching cursor, and forwards the dialogs' settings.
#pragma once

#include "cbasetime.h"
#include "kmplayertypes.h"

#include <QCursor>
#include <QFrame>
#include <QRect>
#include <QString>

class CCropRect;
class CKMImgWatermarkProc;
class CKMTextWatermarkProc;
class CKMVideoPlayer;
class IKMPlaySourceItem;
class QImage;
class QVBoxLayout;
struct KMAudioEffectContext;
struct KMVideoEffectContext;

class VKMFramePlayer : public QFrame {
    Q_OBJECT
public:
    explicit VKMFramePlayer(QWidget* parent = nullptr);
    ~VKMFramePlayer() override;

    // Player control; false on an empty player (see each).
    bool Play();
    bool Pause();
    bool Stop();
    void Close();
    // Leaves the player paused at the new position.
    bool Seek(uint32_t ms);
    bool RefreshFrame();
    // True also when nothing could be opened (black, state 3 reported);
    // false on an error.
    bool OpenSource(IKMPlaySourceItem* item);

    // Forwarders to the video player.
    void SetDriverMode(int mode);
    IKMPlaySourceItem* GetSourceItem() const;
    bool IsEmpty() const;
    bool IsOpened() const;
    bool SaveSnapshot(int width, int height, int imageType, const char* path);
    bool IsEndOfMedia();
    int GetRunState() const;
    int GetPositionMs();
    CBaseTime GetDuration();
    CBaseTime GetStartTime();
    int GetZoomMode();
    void SetShowResult(bool on);
    void SetCropEditingShown(bool on);
    int GetVolume() const;
    void SetVolume(int percent);
    void SetVideoEffect(KMVideoEffectContext* chain);
    void SetTextWatermark(CKMTextWatermarkProc* proc);
    void SetImgWatermark(CKMImgWatermarkProc* proc);
    void SetAudioEffect(KMAudioEffectContext* chain);
    void SetSecondWindow(WId window);
    void SetSecondViewport(const rect_t& rect);
    void SetSecondFrameRect(const rect_t& rect);
    void SetEditMode(int mode);
    void SetOverlayImage(QImage* image, int left, int top, int right, int bottom);
    // Gives the video player this widget's native window.
    void AttachWindow();
    void SetCropMouseEnabled(bool on) { cropMouseEnabled_ = on; }

    // The frame rectangle with inclusive integer edges.
    QRect GetFrameRect() const;
    rect_t GetFrameRectF() const { return frameRect_; }
    // Lays the picture out and hands the rectangles to the video player.
    bool UpdateLayout();
    void UpdateLayoutAndRefresh();
    CKMVideoPlayer* GetVideoPlayer() const { return videoPlayer_; }

signals:
    void signal_UpdataWatermarkLine(int, int, int, int, int, bool);
    void signal_PlayerStateUpdata(KMPlayerRunState state);
    void signal_DrawFrameMouseMovePos(QPoint pos);
    void signal_DrawFrameMousePressPos(QPoint pos);
    void signal_UpdateResultRect();

public slots:
    void slot_GetFrameWidthAndHeight(double& width, double& height);
    void slot_FrameGetBgRect(QRect& rect);
    void slot_GetCropRect(rect_t& rect);

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void ComputeFrameRect();
    void EmitState(int state);
    bool CropMouseActive();
    void SetCursorForHit(int code);

    QVBoxLayout* verticalLayout_ = nullptr;
    CKMVideoPlayer* videoPlayer_ = nullptr;
    rect_t frameRect_{0, 0, 0, 0};
    rect_t viewport_{0, 0, 0, 0};
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    WId secondWindow_ = 0;
    bool cropMouseEnabled_ = true;
    int resizeLocks_ = 0;
    CCropRect* cropRect_ = nullptr;
    // Vertical, horizontal, back diagonal, forward diagonal, move.
    QCursor cursors_[5];
    QString cursorPaths_[5];
};
