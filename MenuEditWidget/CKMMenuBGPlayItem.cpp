/*
 * Wraps a copy of a page background so the preview player can open and trim it. OpenSource opens
 * the media once and records its kind, stream ids, size and length, and OpenPlaySource builds a
 * new play source on top of that at each call. The clip setters clamp against the media length,
 * the 1 s minimum and the maximum, then store both ends through the base frame.
 */
#include "CKMMenuBGPlayItem.h"

#include "base_exception.h"
#include "dravik.h"
#include "kmmenumediaopen.h"
#include "kmreleaseinterface.h"

namespace {
const char kSource[] = "MenuEditWidget\\ckmmenubgplayitem";
} // namespace

CKMMenuBGPlayItem::CKMMenuBGPlayItem(const CKMMenuBGFrame& frame) : CKMMenuBGFrame(frame)
{
    // Uses the frame's stored length until OpenSource reads the media's own.
    length_ = GetVideoLength();
}

CKMMenuBGPlayItem::~CKMMenuBGPlayItem()
{
    KMReleaseInterface(playSource_);
    KMReleaseInterface(source_);
}

void CKMMenuBGPlayItem::ReleasePlaySource()
{
    KMReleaseInterface(playSource_);
}

void CKMMenuBGPlayItem::StoreClip(const CBaseTime& start, const CBaseTime& end)
{
    // The frame's own setters keep end >= start; set the start first so the
    // end lands exactly.
    CKMMenuBGFrame::SetClipStart(start);
    CKMMenuBGFrame::SetClipEnd(end);
}

void CKMMenuBGPlayItem::SetClipStart(const CBaseTime& t)
{
    CBaseTime start = GetClipStart(), end = GetClipEnd();
    KMClampClipStart(t, length_, minLength_, maxLength_, start, end);
    StoreClip(start, end);
}

void CKMMenuBGPlayItem::SetClipEnd(const CBaseTime& t)
{
    CBaseTime start = GetClipStart(), end = GetClipEnd();
    KMClampClipEnd(t, length_, minLength_, maxLength_, start, end);
    StoreClip(start, end);
}

void CKMMenuBGPlayItem::SetMaxLength(const CBaseTime& t)
{
    // Capped at the media length: with 20 s of media, a t of 30 s gives 20 s.
    maxLength_ = t < length_ ? t : length_;
    ClampToMaxLength();
}

void CKMMenuBGPlayItem::ClampToMaxLength()
{
    // Keeps the start and cuts the end: a 5 to 25 s clip with a 10 s maximum becomes 5 to 15 s.
    if (GetClipEnd() - GetClipStart() > maxLength_)
        StoreClip(GetClipStart(), GetClipStart() + maxLength_);
}

bool CKMMenuBGPlayItem::OpenSource()
{
    const QString path = GetRawSourcePath();
    if (path.isEmpty())
        return false;
    if (source_)
        return true;
    try {
        KMMenuMediaInfo info = KMOpenMenuMedia(manager_, path, false, kSource);
        source_ = info.source;
        mediaKind_ = info.kind;
        movieId_ = info.movieId;
        streamId_ = info.streamId;
        height_ = info.height;
        width_ = info.width;
        length_ = info.length;
        SetVideoLength(length_);
        if (length_ < maxLength_)
            maxLength_ = length_;
        ClampToMaxLength();
        return true;
    }
    // After any exception the source is released and the kind goes back to nothing opened.
    KALVO_CATCH_ALL(kSource)
    KMReleaseInterface(source_);
    mediaKind_ = 0;
    return false;
}

bool CKMMenuBGPlayItem::OpenPlaySource()
{
    // Cleared so that the check below sees only an error raised by this open.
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
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}
