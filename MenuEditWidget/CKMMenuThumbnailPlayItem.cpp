/*
 * Wraps a copy of a title thumbnail so that the thumbnail dialog can preview and trim its video.
 * The constructor copies the element's fields and takes its stored video time as the length.
 * OpenSource opens the video path once and records kind, stream ids, size and length, and
 * OpenPlaySource builds a new play source on that at each call. The clip setters clamp against the
 * length, the 1 s minimum and the maximum before both ends are stored.
 */
#include "CKMMenuThumbnailPlayItem.h"

#include "base_exception.h"
#include "dravik.h"
#include "kmmenumediaopen.h"
#include "kmreleaseinterface.h"

namespace {
const char kSource[] = "MenuEditWidget\\ckmmenuthumbnailplayitem";
} // namespace

CKMMenuThumbnailPlayItem::CKMMenuThumbnailPlayItem(const CKMMenuThumbnail& thumbnail)
{
    CopyElementFrom(&thumbnail);
    length_ = GetVideoTime();
}

CKMMenuThumbnailPlayItem::~CKMMenuThumbnailPlayItem()
{
    KMReleaseInterface(playSource_);
    KMReleaseInterface(source_);
}

void CKMMenuThumbnailPlayItem::ReleasePlaySource()
{
    KMReleaseInterface(playSource_);
}

void CKMMenuThumbnailPlayItem::StoreClip(const CBaseTime& start, const CBaseTime& end)
{
    // The element's own setters keep end >= start; set the start first so
    // the end lands exactly.
    CKMMenuThumbnail::SetClipStart(start);
    CKMMenuThumbnail::SetClipEnd(end);
}

void CKMMenuThumbnailPlayItem::SetClipStart(const CBaseTime& t)
{
    CBaseTime start = GetClipStart(), end = GetClipEnd();
    KMClampClipStart(t, length_, minLength_, maxLength_, start, end);
    StoreClip(start, end);
}

void CKMMenuThumbnailPlayItem::SetClipEnd(const CBaseTime& t)
{
    CBaseTime start = GetClipStart(), end = GetClipEnd();
    KMClampClipEnd(t, length_, minLength_, maxLength_, start, end);
    StoreClip(start, end);
}

void CKMMenuThumbnailPlayItem::SetMaxLength(const CBaseTime& t)
{
    // Capped at the video length: with 12 s of video, a t of 60 s gives 12 s.
    maxLength_ = t < length_ ? t : length_;
    ClampToMaxLength();
}

void CKMMenuThumbnailPlayItem::ClampToMaxLength()
{
    // Trims only the end: a 2 to 14 s clip with a 6 s maximum becomes 2 to 8 s.
    if (GetClipEnd() - GetClipStart() > maxLength_)
        StoreClip(GetClipStart(), GetClipStart() + maxLength_);
}

bool CKMMenuThumbnailPlayItem::OpenSource()
{
    const QString path = GetVideoPath();
    if (path.isEmpty())
        return false;
    if (source_)
        return true;
    try {
        KMMenuMediaInfo info = KMOpenMenuMedia(manager_, path, true, kSource);
        source_ = info.source;
        mediaKind_ = info.kind;
        movieId_ = info.movieId;
        streamId_ = info.streamId;
        height_ = info.height;
        width_ = info.width;
        length_ = info.length;
        SetVideoTime(length_);
        // A shorter video also lowers the maximum, and then the clip is trimmed to fit it.
        if (length_ < maxLength_)
            maxLength_ = length_;
        ClampToMaxLength();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    KMReleaseInterface(source_);
    mediaKind_ = 0;
    return false;
}

bool CKMMenuThumbnailPlayItem::OpenPlaySource()
{
    GetKalvoException()->ClearError();
    try {
        ReleasePlaySource();
        if (!OpenSource()) {
            // When an error is pending, ThrowPendingError lets the failure reach the catch below;
            // an empty path just gives false.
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
