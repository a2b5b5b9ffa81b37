/*
 * Keeps a thumbnail's source settings (picture, video, kind, video time and clip range) with its
 * frame and picture area, and draws the pictures a page shows for a title or an unreadable file.
 * Current packs the source settings into a Settings value and Take unpacks one. SaveSettings
 * stores the current ones as the defaults that ResetToDefault brings back. Copying runs
 * CopyElementFrom for rectangle, frame, texts and defaults, then CopySettingsFrom for the settings
 * and the element's own picture file.
 */
#include "ckmmenuthumbnail.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "kmfilecopy.h"

#include <QFile>
#include <QPainter>

#include <algorithm>

void CKMMenuThumbnail::SetClipStart(const CBaseTime& t)
{
    // A negative start becomes 0, and the end is pushed up to it, so the length is never negative:
    // start 5 with end 3 makes end 5, length 0.
    clipStart_ = t < 0.0 ? CBaseTime(0.0) : t;
    if (clipStart_ > clipEnd_)
        clipEnd_ = clipStart_;
    clipLength_ = clipEnd_ - clipStart_;
}

void CKMMenuThumbnail::SetClipEnd(const CBaseTime& t)
{
    // An end before the start is set to the start, giving length 0.
    clipEnd_ = t < clipStart_ ? clipStart_ : t;
    clipLength_ = clipEnd_ - clipStart_;
}

void CKMMenuThumbnail::ResetToDefault()
{
    Take(saved_);
}

QString CKMMenuThumbnail::GetAdjustmentText() const
{
    // Each fraction is written with up to six significant digits, so 0.5 gives "0.5".
    return QString("%1?fx=%2&fy=%3&fw=%4&fh=%5")
        .arg(adjustment_.path)
        .arg(adjustment_.x, 0, 'g', 6)
        .arg(adjustment_.y, 0, 'g', 6)
        .arg(adjustment_.w, 0, 'g', 6)
        .arg(adjustment_.h, 0, 'g', 6);
}

void CKMMenuThumbnail::MarkUnreadable(QImage* picture, const QString& word)
{
    if (!picture || picture->isNull())
        return;
    const QSize size = picture->size();
    QPainter painter(picture);
    painter.fillRect(picture->rect(), QColor(0, 0, 0, 110));
    // The band is the lower third; its height is the remainder, so it always reaches the bottom:
    // height 100 puts its top at 66 with height 34.
    const QRect band(0, size.height() * 2 / 3, size.width(), size.height() - size.height() * 2 / 3);
    painter.fillRect(band, QColor(150, 20, 20, 220));
    // Letters need the font database of a GUI application; a process
    // without one (a tool, a test of the model) gets the band alone.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QFont font = painter.font();
    font.setBold(true);
    // Three fifths of the band's height, at most an eighth of the width, never under 8: band 30
    // and width 160 give min(18, 20) = 18.
    font.setPixelSize(std::max(8, std::min(band.height() * 3 / 5, size.width() / 8)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, word);
}

QImage CKMMenuThumbnail::InTitleFrame(const QImage& picture, const QSize& frame)
{
    // A null picture or an empty frame is returned unchanged.
    if (picture.isNull() || frame.isEmpty())
        return picture;
    QImage title(frame, QImage::Format_ARGB32_Premultiplied);
    title.fill(Qt::black);
    // A 400x300 picture in a 720x480 frame fits at 640x480, centred with 40-pixel black bars left
    // and right.
    const QSize fitted = picture.size().scaled(frame, Qt::KeepAspectRatio);
    QPainter painter(&title);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect((frame.width() - fitted.width()) / 2, (frame.height() - fitted.height()) / 2,
                            fitted.width(), fitted.height()),
                      picture);
    return title;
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
    // picture_ points at this element's own copy only for kinds 3 and 4, and only when the other's
    // file exists and the copy succeeds; otherwise it keeps the path Take copied.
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
    // The defaults are copied too, so ResetToDefault on the copy returns to the other's saved
    // settings.
    saved_ = other->saved_;
    CopySettingsFrom(other);
}
