/*
 * Owns the four edit processors, each built on one media manager in the constructor and deleted in
 * the destructor. AttachTo hands a player pointers to all four, and Detach clears every one, so
 * Detach has to run on any player they were given to before this object is destroyed.
 */
#include "ckmeditprocessors.h"

#include "ckmimgwatermarkproc.h"
#include "ckmtextwatermarkproc.h"
#include "kmaudioeffectcontext.h"
#include "kmvideoeffectcontext.h"
#include "vkmframeplayer.h"

CKMEditProcessors::CKMEditProcessors(IAVManager* manager)
    : videoEffect_(new KMVideoEffectContext(manager)), textWatermark_(new CKMTextWatermarkProc(manager)),
      imgWatermark_(new CKMImgWatermarkProc(manager)), audioEffect_(new KMAudioEffectContext(manager))
{
}

CKMEditProcessors::~CKMEditProcessors()
{
    delete videoEffect_;
    delete textWatermark_;
    delete imgWatermark_;
    delete audioEffect_;
}

void CKMEditProcessors::AttachTo(VKMFramePlayer* player) const
{
    player->SetVideoEffect(videoEffect_);
    player->SetTextWatermark(textWatermark_);
    player->SetImgWatermark(imgWatermark_);
    player->SetAudioEffect(audioEffect_);
}

// Static, because it only writes nulls into the player and needs none of this object's pointers.
void CKMEditProcessors::Detach(VKMFramePlayer* player)
{
    player->SetVideoEffect(nullptr);
    player->SetTextWatermark(nullptr);
    player->SetImgWatermark(nullptr);
    player->SetAudioEffect(nullptr);
}
