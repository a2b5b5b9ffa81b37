/*
 * Holds a menu background's settings and three temporary files of its own: a timeline, a picture
 * and a still. Copying and SetBGInfo copy the other background's files into this one's own files.
 * For kinds 1 to 3 they also point the image at this one's picture. SaveCopy and RestoreSaved keep
 * one snapshot of the source, second path, image and four clip times, for undoing an edit.
 */
#include "ckmmenubgframe.h"

#include "base_exception.h"
#include "kmfilecopy.h"

#include <QFile>

namespace {
const char kSource[] = "ProjectData/ckmmenubgframe";

// A missing source file leaves this background's own empty temporary file as it is.
void CopyIfExists(const QString& from, const QString& to)
{
    if (QFile::exists(from))
        KMReplaceWithCopy(from, to);
}
} // namespace

CKMMenuBGFrame::CKMMenuBGFrame() = default;

CKMMenuBGFrame::CKMMenuBGFrame(const CKMMenuBGFrame& o)
    : kind_(o.kind_), mediaType_(o.mediaType_), source_(o.source_), second_(o.second_), image_(o.image_),
      editable_(o.editable_), videoLength_(o.videoLength_), clipStart_(o.clipStart_), clipEnd_(o.clipEnd_),
      clipLength_(o.clipLength_), savedSource_(o.savedSource_), savedSecond_(o.savedSecond_),
      savedImage_(o.savedImage_)
{
    for (int i = 0; i < 4; ++i)
        savedTimes_[i] = o.savedTimes_[i];
    CopyIfExists(o.timeline_.Path(), timeline_.Path());
    CopyIfExists(o.picture_.Path(), picture_.Path());
    CopyIfExists(o.still_.Path(), still_.Path());
    // Kinds 1 to 3 draw from the picture file, so the image must name this copy's picture, not the
    // other's file, which its destructor deletes.
    if (kind_ >= 1 && kind_ <= 3)
        image_ = picture_.Path();
}

CKMMenuBGFrame::~CKMMenuBGFrame() = default;

void CKMMenuBGFrame::SetClipStart(const CBaseTime& t)
{
    // Negatives clamp to zero, and the end is pushed up to the start: start 5 with end 3 gives end
    // 5 and length 0.
    clipStart_ = t < 0.0 ? CBaseTime(0.0) : t;
    if (clipStart_ > clipEnd_)
        clipEnd_ = clipStart_;
    UpdateLength();
}

void CKMMenuBGFrame::SetClipEnd(const CBaseTime& t)
{
    // An end before the start becomes the start, so the length computed here is zero rather than
    // negative.
    clipEnd_ = t < clipStart_ ? clipStart_ : t;
    UpdateLength();
}

void CKMMenuBGFrame::SetBGInfo(const CKMMenuBGFrame* other)
{
    try {
        if (!other)
            KALVO_THROW(10021003, "Bad pointer", kSource);
        // Both checks throw before any field changes, so KALVO_CATCH_ALL reports the refusal and
        // the background stays untouched.
        if (!editable_)
            KALVO_THROW(10021015, "Can not Edit BG Info", kSource);
        // The media type, second path, editable flag, still picture and saved snapshot stay this
        // background's own.
        kind_ = other->kind_;
        source_ = other->source_;
        image_ = other->image_;
        videoLength_ = other->videoLength_;
        clipStart_ = other->clipStart_;
        clipEnd_ = other->clipEnd_;
        clipLength_ = other->clipLength_;
        CopyIfExists(other->timeline_.Path(), timeline_.Path());
        CopyIfExists(other->picture_.Path(), picture_.Path());
        if (kind_ >= 1 && kind_ <= 3)
            image_ = picture_.Path();
    }
    KALVO_CATCH_ALL(kSource)
}

QString CKMMenuBGFrame::GetSourcePath() const
{
    if (kind_ == 1)
        return timeline_.Path();
    if (kind_ == 2 || kind_ == 3)
        return picture_.Path();
    return source_;
}

void CKMMenuBGFrame::SaveCopy()
{
    savedSource_ = source_;
    savedSecond_ = second_;
    savedImage_ = image_;
    savedTimes_[0] = videoLength_;
    savedTimes_[1] = clipStart_;
    savedTimes_[2] = clipEnd_;
    savedTimes_[3] = clipLength_;
}

void CKMMenuBGFrame::RestoreSaved()
{
    source_ = savedSource_;
    second_ = savedSecond_;
    image_ = savedImage_;
    videoLength_ = savedTimes_[0];
    clipStart_ = savedTimes_[1];
    clipEnd_ = savedTimes_[2];
    clipLength_ = savedTimes_[3];
    // The kind is not part of the snapshot: restoring always returns to kind 0, and a media type 2
    // background then shows its still picture.
    kind_ = 0;
    if (mediaType_ == 2)
        image_ = still_.Path();
}
