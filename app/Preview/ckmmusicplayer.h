// CKMMusicPlayer: plays one music item within its trim range, with the
// item's volume, 3000 ms fades, mute and repeat. It has no window: the owning
// dialog draws the controls and calls the slots. A 66 ms check stops or loops
// the playback at the end of the range; the sound is shaped frame by frame on
// the player's audio thread through a KMAudioEffectContext.
#pragma once

#include "cbasetime.h"

#include <QObject>

#include <atomic>
#include <cstdint>

class CKMMusicPlayItem;
class IAVManager;
class IPlayer;
class IRawAudioFrameFiller;
class QTimer;
struct KMAudioEffectContext;

class CKMMusicPlayer : public QObject {
    Q_OBJECT
public:
    explicit CKMMusicPlayer(QObject* parent = nullptr);
    ~CKMMusicPlayer() override;

    // Once, right after construction and before anything plays.
    void SetAudioOwner(IAVManager* manager);
    // Binds an item (null unbinds); the run state becomes 3.
    void SetSource(CKMMusicPlayItem* item);
    CBaseTime GetDuration() const { return duration_; }
    CBaseTime GetPosition() const;
    CBaseTime GetTrimStart() const;
    CBaseTime GetTrimEnd() const;
    CBaseTime GetTrimDuration() const { return GetTrimEnd() - GetTrimStart(); }
    double GetVolume() const;
    // KMPlayerRunState: 0 playing, 1 paused, 2 stopped, 3 nothing started
    // since the item was bound.
    int GetRunState() const { return runState_; }
    bool HasSource() const { return hasSource_; }
    bool IsMuted() const { return muted_; }
    // The effect context the sound runs through (null before SetAudioOwner).
    KMAudioEffectContext* AudioContext() const { return context_; }

public slots:
    void slot_Open();
    void slot_Play();
    void slot_Pause();
    void slot_Stop();
    void slot_Close();
    void slot_Seek(uint32_t ms);
    void slot_ActivateTimer();
    void slot_DeactivateTimer();
    void slot_SetMute(bool mute);
    void slot_CheckPlayState();

private:
    static void OnAudioFrame(void* context, uint8_t* data, uint32_t size, uint32_t reserved, int64_t time100ns,
                             uint32_t reserved2);
    void UpdateFade();
    bool PlayerClosed() const;
    void ReleaseFaders();

    IPlayer* player_ = nullptr;
    CKMMusicPlayItem* item_ = nullptr;
    CBaseTime duration_;
    int runState_ = 3;
    QTimer* timer_ = nullptr;
    std::atomic<bool> hasSource_{false};
    IAVManager* manager_ = nullptr;
    IRawAudioFrameFiller* filler_ = nullptr;
    KMAudioEffectContext* context_ = nullptr;
    std::atomic<bool> muted_{false};
};
