/*
 * Plays one music item through a player object. SetSource binds the item and opens stereo 44.1 kHz
 * output, and the slots drive play, pause, stop and seek while keeping runState_ in step with
 * them. A 66 ms timer runs slot_CheckPlayState, which loops or rewinds once the position leaves
 * the trim range or the media ends. Each audio frame comes in on the player's thread through
 * OnAudioFrame, which wraps the raw bytes in a frame, refreshes volume and fades from the item,
 * and runs the frame through the effect context. hasSource_ and muted_ are atomic because that
 * thread reads them.
 */
#include "ckmmusicplayer.h"

#include "ckmmusicplayitem.h"
#include "kmaudioeffectcontext.h"
#include "vindel.h"

#include <QTimer>

namespace {
const int kCheckIntervalMs = 66;
// Length of both the fade-in and the fade-out window handed to the effect context.
const unsigned kFadeMs = 3000;
// The player's position is the sound heard now, which trails a seek by the
// output's latency for a moment after Play: so little before the range
// start is not "before the range".
const int32_t kClockLagMs = 250;
// Output format of every music preview: stereo, 44.1 kHz, signed 16-bit.
const int32_t kChannels = 2, kRate = 44100, kFormat = 3, kDevice = 0, kBuffers = 3;
} // namespace

CKMMusicPlayer::CKMMusicPlayer(QObject* parent) : QObject(parent)
{
    // The audio callback is registered only when a player was created; every slot below checks
    // player_ for the same reason.
    player_ = CreatePlayer();
    if (player_)
        player_->SetCallback(&CKMMusicPlayer::OnAudioFrame, this);
    timer_ = new QTimer(this);
    timer_->setInterval(kCheckIntervalMs);
    connect(timer_, &QTimer::timeout, this, &CKMMusicPlayer::slot_CheckPlayState);
    // The check runs from construction on, even before an item is bound; then trim start and end
    // both read as 0.
    timer_->start(kCheckIntervalMs);
    filler_ = CreateRawAudioFrameFiller();
}

CKMMusicPlayer::~CKMMusicPlayer()
{
    if (player_) {
        // Close waits for a running audio callback, so nothing below is in use.
        player_->Close();
        player_->Release();
    }
    delete context_;
    if (filler_)
        filler_->Release();
}

void CKMMusicPlayer::SetAudioOwner(IAVManager* manager)
{
    manager_ = manager;
    KMAudioEffectContext* old = context_;
    // The new context is made before the old one is deleted, so context_ never points at a freed
    // object.
    context_ = new KMAudioEffectContext(manager);
    delete old;
}

void CKMMusicPlayer::SetSource(CKMMusicPlayItem* item)
{
    // Rebinding the same clean item is skipped, but null always goes through, even when nothing
    // was bound.
    if (item && item == item_ && !item->IsPlaySourceDirty())
        return;
    if (!player_)
        return;
    // Close waits for the audio thread, so the callback never reads an item
    // that is being replaced.
    player_->Close();
    runState_ = 3;
    if (!item) {
        player_->SetSource(nullptr);
        duration_ = 0.0;
    } else {
        if (item->IsPlaySourceDirty())
            item->OpenPlaySource();
        player_->SetSource(item->GetPlaySource());
        player_->OpenAudioOutput(kChannels, kRate, kFormat, kDevice, kBuffers);
        // This seeks to the media start, not the trim start. The next check moves it: with a trim
        // start of 5000 ms, position 0 is below 4750, so slot_CheckPlayState seeks to 5000.
        player_->Seek(0);
        duration_ = *item->GetDuration();
    }
    item_ = item;
    // A zero-length item counts as no source, so UpdateFade uses volume 1.0 with no fades and
    // repeat stays off.
    hasSource_ = item && duration_ != 0.0;
}

CBaseTime CKMMusicPlayer::GetPosition() const
{
    return player_ ? CBaseTime(static_cast<double>(player_->GetPosition()) / 1000.0) : CBaseTime(0.0);
}

CBaseTime CKMMusicPlayer::GetTrimStart() const
{
    return item_ ? *item_->GetStartTime() : CBaseTime(0.0);
}

CBaseTime CKMMusicPlayer::GetTrimEnd() const
{
    return item_ ? *item_->GetEndTime() : CBaseTime(0.0);
}

double CKMMusicPlayer::GetVolume() const
{
    return item_ ? item_->GetVolume() : 0.0;
}

bool CKMMusicPlayer::PlayerClosed() const
{
    return !player_ || player_->GetState() == kVindelClosed;
}

void CKMMusicPlayer::ReleaseFaders()
{
    if (context_)
        context_->ReleaseFaders();
}

void CKMMusicPlayer::slot_Open()
{
    if (!player_)
        return;
    int32_t state = player_->GetState();
    // These are the player's own state values, not runState_.
    if (state != 2 && state != 3)
        return;
    player_->OpenAudioOutput(kChannels, kRate, kFormat, kDevice, kBuffers);
    player_->Seek(0);
}

void CKMMusicPlayer::slot_Play()
{
    if (PlayerClosed())
        return;
    player_->Play();
    runState_ = 0;
    ReleaseFaders();
}

void CKMMusicPlayer::slot_Pause()
{
    if (PlayerClosed())
        return;
    player_->Pause();
    runState_ = 1;
}

void CKMMusicPlayer::slot_Stop()
{
    if (PlayerClosed())
        return;
    player_->Stop();
    runState_ = 2;
}

void CKMMusicPlayer::slot_Close()
{
    if (player_)
        player_->Close();
}

void CKMMusicPlayer::slot_Seek(uint32_t ms)
{
    if (PlayerClosed())
        return;
    player_->Seek(ms);
    // Any seek leaves runState_ at 1, even while playing, so a looping seek must be followed by
    // slot_Play.
    runState_ = 1;
    ReleaseFaders();
}

void CKMMusicPlayer::slot_ActivateTimer()
{
    timer_->start(kCheckIntervalMs);
}

void CKMMusicPlayer::slot_DeactivateTimer()
{
    timer_->stop();
}

void CKMMusicPlayer::slot_SetMute(bool mute)
{
    muted_ = mute;
}

void CKMMusicPlayer::slot_CheckPlayState()
{
    if (!player_)
        return;
    int32_t pos = static_cast<int32_t>(player_->GetPosition());
    int32_t startMs = GetTrimStart().GetMilliseconds();
    int32_t endMs = GetTrimEnd().GetMilliseconds();
    // With start 5000 and end 20000: position 4800 is in range (not below 4750), 4700 is out, and
    // 20001 is out.
    bool outOfRange = pos < startMs - kClockLagMs || pos > endMs;
    if (!player_->IsEnd() && !outOfRange)
        return;
    bool repeat = item_ && hasSource_ && item_->GetAutoRepeat();
    // Loops only while playing; a paused or stopped player past the end is rewound instead.
    if (repeat && runState_ == 0) {
        slot_Seek(static_cast<uint32_t>(startMs));
        slot_Play();
        return;
    }
    // Left paused at the range start, ready for the next play.
    if (!PlayerClosed()) {
        player_->Stop();
        runState_ = 2;
    }
    // slot_Seek overwrites the 2 set by Stop with 1.
    slot_Seek(static_cast<uint32_t>(startMs));
}

void CKMMusicPlayer::UpdateFade()
{
    if (!context_)
        return;
    bool source = hasSource_;
    // Mute wins over everything; without a source, the volume is 1.0.
    context_->SetVolume(muted_ ? 0.0 : source ? item_->GetVolume() : 1.0);
    uint32_t startMs = static_cast<uint32_t>(GetTrimStart().GetMilliseconds());
    uint32_t endMs = static_cast<uint32_t>(GetTrimEnd().GetMilliseconds());
    if (source && item_->GetFadeIn())
        context_->SetFadeIn(true, startMs, kFadeMs);
    else
        context_->SetFadeIn(false, 0, kFadeMs);
    if (source && item_->GetFadeOut()) {
        uint32_t length = endMs > startMs ? endMs - startMs : 0;
        // A range no longer than a fade fades out over all of it.
        uint32_t start = length > kFadeMs ? endMs - kFadeMs : endMs - length;
        context_->SetFadeOut(true, start, kFadeMs);
    } else {
        context_->SetFadeOut(false, 0, kFadeMs);
    }
}

// Runs on the player's audio thread. It leaves the frame untouched when no item, filler or context
// is present. Because it calls UpdateFade on every frame, changes to mute, volume or trim reach
// the next frame.
void CKMMusicPlayer::OnAudioFrame(void* context, uint8_t* data, uint32_t size, uint32_t, int64_t time100ns, uint32_t)
{
    auto* self = static_cast<CKMMusicPlayer*>(context);
    if (!self || !self->item_ || !self->filler_ || !self->context_)
        return;
    self->filler_->FillBuffer(data, size);
    self->filler_->SetTime(time100ns);
    IAudioFrame* frame = self->filler_->GetFrame();
    self->UpdateFade();
    self->context_->BuildFilters(&frame);
}
