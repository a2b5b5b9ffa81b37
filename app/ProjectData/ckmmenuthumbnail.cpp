#include "ckmmenuthumbnail.h"

#include "kmfilecopy.h"

#include <QFile>

void CKMMenuThumbnail::SetClipStart(const CBaseTime& t)
{
    clipStart_ = t < 0.0 ? CBaseTime(0.0) : t;
    if (clipStart_ > clipEnd_)
        clipEnd_ = clipStart_;
    clipLength_ = clipEnd_ - clipStart_;
}

void CKMMenuThumbnail::SetClipEnd(const CBaseTime& t)
{
    clipEnd_ = t < clipStart_ ? clipStart_ : t;
    clipLength_ = clipEnd_ - clipStart_;
}

void CKMMenuThumbnail::ResetToDefault()
{
    Take(saved_);
}

QString CKMMenuThumbnail::GetAdjustmentText() const
{
    return QString("%1?fx=%2&fy=%3&fw=%4&fh=%5")
        .arg(adjustment_.path)
        .arg(adjustment_.x, 0, 'g', 6)
        .arg(adjustment_.y, 0, 'g', 6)
        .arg(adjustment_.w, 0, 'g', 6)
        .arg(adjustment_.h, 0, 'g', 6);
}

CKMMenuThumbnail::Settings CKMMenuThumbnail::Current() const
{
    return Settings{picture_, video_, kind_, videoTime_, clipStart_, clipEnd_, clipLength_};
}

void CKMMenuThumbnail::Take(const Settings& s)
{
    picture_ = s.picture;
    video_ = s.video;
    kind_ = s.kind;
    videoTime_ = s.videoTime;
    clipStart_ = s.clipStart;
    clipEnd_ = s.clipEnd;
    clipLength_ = s.clipLength;
}

void CKMMenuThumbnail::SaveSettings()
{
    saved_ = Current();
}

void CKMMenuThumbnail::CopySettingsFrom(const CKMMenuThumbnail* other)
{
    if (!other || other == this)
        return;
    Take(other->Current());
    if (QFile::exists(other->own_.Path()) && KMReplaceWithCopy(other->own_.Path(), own_.Path()) &&
        (kind_ == 3 || kind_ == 4))
        picture_ = own_.Path();
}

CKMMenuThumbnail* CKMMenuThumbnail::Clone() const
{
    auto* copy = new CKMMenuThumbnail;
    copy->CopyElementFrom(this);
    return copy;
}

void CKMMenuThumbnail::CopyElementFrom(const CKMMenuThumbnail* other)
{
    if (!other || other == this)
        return;
    SetAllRects(other->GetRect());
    adjustment_ = other->adjustment_;
    flag_ = other->flag_;
    frame_ = other->frame_;
    title_ = other->title_;
    saved_ = other->saved_;
    CopySettingsFrom(other);
}
