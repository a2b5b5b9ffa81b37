// CKMVideoPlayer: plays one project item (video, title, picture group, menu
// background or thumbnail) in the program's windows. Every decoded picture
// becomes ARGB, gets the item's edits (crop, effects, watermarks, a highlight
// overlay) on the player's decoding thread under the output lock, and is
// drawn by the outside video drivers into one or two native windows. Sound
// goes through the item's audio edits. Owned by VKMFramePlayer.
#pragma once

#include "cbasetime.h"
#include "kmplayertypes.h"
#include "vindel.h"
#include "x_mutex.h"

#include <QImage>
#include <QObject>
#include <QWidget>

#include <atomic>
#include <cstdint>

class CCropRect;
class CKMImgWatermarkProc;
class CKMTextWatermarkProc;
class IKMPlaySourceItem;
class IKMVideoEditInfo;
struct KMAudioEffectContext;
struct KMVideoEffectContext;

class CKMVideoPlayer : public QObject {
    Q_OBJECT
public:
    explicit CKMVideoPlayer(QObject* parent = nullptr);
    ~CKMVideoPlayer() override;

    // Binds an item (null unbinds). False when nothing could be opened (the
    // picture stays black) or on an error, which goes to the pending error.
    bool OpenSource(IKMPlaySourceItem* item);
    void Play();
    void Pause();
    void Stop();
    bool Seek(uint32_t ms);
    // Closes the outside player; `detach` also hands it a null source.
    void Close(bool detach);
    CBaseTime GetDuration();
    int GetPositionMs();
    bool IsEndOfMedia();
    // The outside player reports its closed state.
    bool IsClosed();
    // Brings up the next picture when paused (between a play and a pause).
    bool UpdateCurrentFrame();

    bool IsEmpty() const { return item_ == nullptr; }
    IKMPlaySourceItem* GetSourceItem() const { return item_; }
    int GetRunState() const { return runState_; }
    bool IsOpened() const { return opened_; }
    int GetVolume() const { return volume_; }
    bool IsCropEditingShown() const { return cropEditingShown_; }
    bool IsShowResult() const { return showResult_; }

    void SetDriverMode(int mode) { driverMode_ = mode; }
    int GetDriverMode() const { return driverMode_; }
    void SetPrimaryWindow(WId window);
    WId GetPrimaryWindow() const { return primaryWindow_; }
    void SetSecondWindow(WId window);
    WId GetSecondWindow() const { return secondWindow_; }
    void SetVideoEffect(KMVideoEffectContext* chain) { videoEffect_ = chain; }
    void SetTextWatermark(CKMTextWatermarkProc* proc) { textWatermark_ = proc; }
    void SetImgWatermark(CKMImgWatermarkProc* proc) { imgWatermark_ = proc; }
    void SetAudioEffect(KMAudioEffectContext* chain) { audioEffect_ = chain; }
    KMVideoEffectContext* GetVideoEffect() const { return videoEffect_; }
    CKMTextWatermarkProc* GetTextWatermark() const { return textWatermark_; }
    CKMImgWatermarkProc* GetImgWatermark() const { return imgWatermark_; }
    KMAudioEffectContext* GetAudioEffect() const { return audioEffect_; }
    void SetShowResult(bool on) { showResult_ = on; }
    void SetCropEditingShown(bool on) { cropEditingShown_ = on; }
    // Percent; stored only when it differs.
    void SetVolume(int percent);
    // The video editor's page (0..5, else 64); passed on unchanged.
    void SetEditMode(int mode) { editMode_ = mode; }
    int GetEditMode() const { return editMode_; }
    void SetPrimaryViewport(const rect_t& rect);
    void SetPrimaryFrameRect(const rect_t& rect);
    void SetSecondViewport(const rect_t& rect);
    void SetSecondFrameRect(const rect_t& rect);
    rect_t GetPrimaryViewport() const { return primaryViewport_; }
    rect_t GetPrimaryFrameRect() const { return primaryFrame_; }
    // A highlight layer (not owned) over the item rectangle left..right,
    // top..bottom (inclusive, item display pixels); null with -1, -1 clears.
    void SetOverlayImage(QImage* image, int left, int top, int right, int bottom);

    // The crop rectangle in display coordinates; false without one.
    bool GetCropRect(rect_t& out);
    // The crop rectangle object (made by the first crop update), or null.
    CCropRect* GetCropRectPtr() const { return cropRect_; }
    // Copies the item's crop into the crop rectangle, fitted to the frame.
    void UpdateCrop();
    CBaseTime GetZeroTime() const { return CBaseTime(0.0); }
    // The item's zoom mode word; 0 without an item or zoom view.
    int GetZoomMode();

    // Draws what the run state calls for: black, the still, or the current
    // picture again.
    void RefreshFrame();
    // Both windows black, whatever they showed (nothing plays in them).
    void DrawBlank();
    // Saves the current picture (width, height -1 keep its size; type 5 is
    // PNG). False with the pending error set on failure.
    bool SaveSnapshot(int width, int height, int imageType, const char* path);
    void RegisterVideoCallback();
    // The output lock, for the frame widget's own drawing.
    bool Lock();
    void Unlock();
    // What the outside player has done since its source was bound.
    void GetPlayStats(VindelPlayStats* stats);

    // The decoding thread's entry and the audio thread's entry.
    static void OnVideoFrame(void* context, IAVFrame* frame);
    static void OnAudioFrame(void* context, uint8_t* data, uint32_t size, uint32_t reserved, int64_t time,
                             uint32_t reserved2);

signals:
    void signal_createAVSourceFailed(bool& retry);
    void signal_UpdateResultRect();
    void signal_SetCropRectAtUI(CCropRect* rect);
    void signal_UpdataWatermarkLine(int, int, int, int, int, bool);

public slots:
    void slot_OnFrameCropRectChange();

private:
    IKMVideoEditInfo* EditInfo() const;
    void ProcessFrame(IAVFrame* frame);
    void DrawPrimary(IAVFrame* frame, bool present);
    void DrawSecond(IAVFrame* frame, bool present);
    void DrawCropOverlay();
    void ComposeOverlay(IAVFrame* frame);
    void RunEdits(IAVFrame** frame);
    bool CutForOutput(IAVFrame* frame, IAVFrame** cut);
    void DrawStill(const QImage* picture, bool centred);
    // Makes the driver for a window when there is none yet; false without one.
    bool EnsureDriver(IVideoDriver*& driver, WId window);
    bool FlippedCrop(float out[4]) const;
    void UpdateVideoEffect();
    void UpdateTextWatermark();
    void UpdateImgWatermark();
    void UpdateAudioEffect();
    void ResetKeptPicture();
    void LoadKeptPicture();
    void CloseOutsidePlayer();

    IPlayer* player_ = nullptr;
    IPlayerAdvanced* advanced_ = nullptr;
    IVideoDriver* primaryDriver_ = nullptr;
    IVideoDriver* secondDriver_ = nullptr;
    IVideoDriver* stillDriver_ = nullptr;
    int driverMode_ = 2;
    WId primaryWindow_ = 0;
    WId secondWindow_ = 0;
    IKMPlaySourceItem* item_ = nullptr;
    std::atomic<int> runState_{KM_PLAYER_CLOSED};
    // One converter for the decoding thread's pictures, kept between them.
    IImageConverter* converter_ = nullptr;
    int32_t converterFormat_ = kLumoArgb32;
    // The output preview needs only the crop: the edits run on a copy of it
    // grown to whole chroma samples, made by this cutter.
    IImageConverter* cutter_ = nullptr;
    int cutArea_[4] = {0, 0, 0, 0};
    // Where the edited copy's (0, 0) lies in the whole flipped picture.
    int editOrigin_[2] = {0, 0};
    KMVideoEffectContext* videoEffect_ = nullptr;
    CKMTextWatermarkProc* textWatermark_ = nullptr;
    CKMImgWatermarkProc* imgWatermark_ = nullptr;
    KMAudioEffectContext* audioEffect_ = nullptr;
    IRawAudioFrameFiller* audioFiller_ = nullptr;
    CCropRect* cropRect_ = nullptr;
    QImage* overlayImage_ = nullptr;
    int overlayRect_[4] = {0, 0, -1, -1};
    std::atomic<bool> opened_{false};
    std::atomic<bool> showResult_{false};
    std::atomic<bool> cropEditingShown_{false};
    std::atomic<int> volume_{100};
    int editMode_ = 64;
    rect_t secondViewport_{0, 0, 0, 0};
    rect_t secondFrame_{0, 0, 0, 0};
    rect_t sourceBounds_{0, 0, 0, 0};
    rect_t primaryViewport_{0, 0, 0, 0};
    rect_t primaryFrame_{0, 0, 0, 0};
    rect_t cropCopy_{0, 0, 0, 0};
    uint32_t handleColor_ = 0xFF00FF00u;
    KalvoBased::CXMutex* outputLock_ = nullptr;
    QImage* blankPicture_ = nullptr;
    QImage* keptPicture_ = nullptr;
};
