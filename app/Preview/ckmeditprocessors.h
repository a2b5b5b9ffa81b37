// CKMEditProcessors: the four edit processors a frame player runs on an
// item's pictures and sound (the effect chain, the text and picture
// watermarks, the sound edits), made together on one media manager and
// handed to a player together. The player only points at them: take them
// back from it before they are freed.
#pragma once

class CKMImgWatermarkProc;
class CKMTextWatermarkProc;
class IAVManager;
class VKMFramePlayer;
struct KMAudioEffectContext;
struct KMVideoEffectContext;

class CKMEditProcessors {
public:
    explicit CKMEditProcessors(IAVManager* manager);
    ~CKMEditProcessors();
    CKMEditProcessors(const CKMEditProcessors&) = delete;
    CKMEditProcessors& operator=(const CKMEditProcessors&) = delete;

    // Gives the four to the player.
    void AttachTo(VKMFramePlayer* player) const;
    // Takes every processor back from the player.
    static void Detach(VKMFramePlayer* player);

private:
    KMVideoEffectContext* videoEffect_ = nullptr;
    CKMTextWatermarkProc* textWatermark_ = nullptr;
    CKMImgWatermarkProc* imgWatermark_ = nullptr;
    KMAudioEffectContext* audioEffect_ = nullptr;
};
