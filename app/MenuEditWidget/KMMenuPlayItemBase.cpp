/*
 * Implements the play-item adaptor. OpenSource opens the element's media once and caches its size,
 * kind and length, and OpenPlaySource makes a fresh play source from that cached source. Every
 * clip edit passes through a clamp helper and is then written back through StoreClip.
 */
#include "KMMenuPlayItemBase.h"

#include "base_exception.h"
#include "ckmmenubgframe.h"
#include "ckmmenuthumbnail.h"
#include "dravik.h"
#include "kmdisplayshape.h"
#include "kmmenumediaopen.h"
#include "kmreleaseinterface.h"

#include <cmath>

template <class Element>
KMMenuPlayItemBase<Element>::~KMMenuPlayItemBase()
{
    // The play source is made from source_, so it is released first.
    KMReleaseInterface(playSource_);
    KMReleaseInterface(source_);
}

template <class Element>
void KMMenuPlayItemBase<Element>::ReleasePlaySource()
{
    KMReleaseInterface(playSource_);
}

template <class Element>
void KMMenuPlayItemBase<Element>::StoreClip(const CBaseTime& start, const CBaseTime& end)
{
    // The element's own setters keep end >= start; set the start first so
    // the end lands exactly.
    Element::SetClipStart(start);
    Element::SetClipEnd(end);
}

template <class Element>
void KMMenuPlayItemBase<Element>::SetClipStart(const CBaseTime& t)
{
    CBaseTime start = this->GetClipStart(), end = this->GetClipEnd();
    // The clamp helper gets the current clip with the media length and both limits, and rewrites
    // start and end in place; both are then stored together.
    KMClampClipStart(t, length_, minLength_, maxLength_, start, end);
    StoreClip(start, end);
}

template <class Element>
void KMMenuPlayItemBase<Element>::SetClipEnd(const CBaseTime& t)
{
    CBaseTime start = this->GetClipStart(), end = this->GetClipEnd();
    KMClampClipEnd(t, length_, minLength_, maxLength_, start, end);
    StoreClip(start, end);
}

template <class Element>
void KMMenuPlayItemBase<Element>::SetMaxLength(const CBaseTime& t)
{
    // Never above the media length: with a length of 20 s and t of 30 s the maximum becomes 20 s.
    maxLength_ = t < length_ ? t : length_;
    ClampToMaxLength();
}

template <class Element>
void KMMenuPlayItemBase<Element>::ClampToMaxLength()
{
    // Keeps the start and pulls the end in: start 5, end 50 and maximum 30 give end 35.
    if (this->GetClipEnd() - this->GetClipStart() > maxLength_)
        StoreClip(this->GetClipStart(), this->GetClipStart() + maxLength_);
}

template <class Element>
bool KMMenuPlayItemBase<Element>::OpenSource()
{
    const QString path = MediaPath();
    if (path.isEmpty())
        return false;
    // An open source is kept, so a new media path needs a new item.
    if (source_)
        return true;
    try {
        KMMenuMediaInfo info = KMOpenMenuMedia(manager_, path, MayBeTimeline(), ErrorSource());
        source_ = info.source;
        mediaKind_ = info.kind;
        movieId_ = info.movieId;
        streamId_ = info.streamId;
        height_ = info.height;
        width_ = info.width;
        pixelAspect_ = info.pixelAspect;
        KMDisplaySize(width_, height_, pixelAspect_, &displayWidth_, &displayHeight_);
        // A 720-wide timeline of 576 or 480 lines is shown at the composed title's shape instead:
        // with shape 16/9, width 720 gives height lround(405) = 405.
        if (mediaKind_ == 3 && composedTitleShape_ > 0 && width_ == 720 && (height_ == 576 || height_ == 480)) {
            displayWidth_ = static_cast<uint32_t>(width_);
            displayHeight_ = static_cast<uint32_t>(std::lround(width_ / composedTitleShape_));
        }
        length_ = info.length;
        StoreMediaLength(length_);
        if (length_ < maxLength_)
            maxLength_ = length_;
        ClampToMaxLength();
        return true;
    }
    KALVO_CATCH_ALL(ErrorSource())
    KMReleaseInterface(source_);
    // Kind 0 makes GetMediaKind read as nothing opened after a failure.
    mediaKind_ = 0;
    return false;
}

template <class Element>
bool KMMenuPlayItemBase<Element>::OpenPlaySource()
{
    // Cleared first so that a non-zero code afterwards comes from this call; an empty path fails
    // with no code and returns false quietly.
    GetKalvoException()->ClearError();
    try {
        ReleasePlaySource();
        if (!OpenSource()) {
            if (GetKalvoException()->GetErrorCode() != 0)
                KalvoBased::ThrowPendingError();
            return false;
        }
        playSource_ = source_->CreatePlaySource(movieId_, streamId_, -1);
        if (!playSource_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", ErrorSource());
        return true;
    }
    KALVO_CATCH_ALL(ErrorSource())
    return false;
}

template class KMMenuPlayItemBase<CKMMenuBGFrame>;
// CKMMenuThumbnailPlayItem.h declares this instantiation extern, so it must stay here.
template class KMMenuPlayItemBase<CKMMenuThumbnail>;
