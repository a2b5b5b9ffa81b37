#include "VKMPicListItem.h"

#include "ckmpicitem.h"

#include <QFileInfo>
#include <QTransform>

namespace {
const int kRowHeight = 124;
} // namespace

VKMPicListItem::VKMPicListItem() : QListWidgetItem(nullptr, QListWidgetItem::Type) {}

void VKMPicListItem::SetPicItem(CKMPicItem* picture)
{
    if (!picture)
        return;
    picture_ = picture;
    UpdateData();
}

void VKMPicListItem::UpdateData()
{
    if (!picture_) {
        pixmap_ = QPixmap();
        setData(Qt::DecorationRole, pixmap_);
        setData(Qt::DisplayRole, QString());
        setData(Qt::UserRole + 1, QString());
        setData(Qt::UserRole, QString());
        return;
    }
    const int w = picture_->GetWidth();
    const int h = picture_->GetHeight();
    // The picture as the disc shows it (transparency on black); one without
    // a size keeps an empty thumbnail.
    QImage stored = picture_->GetThumbnailImage();
    // Turned as the user turned it, as the disc shows it.
    if (const int rotation = picture_->GetRotation(); rotation != 0 && !stored.isNull())
        stored = stored.transformed(QTransform().rotate(rotation), Qt::FastTransformation);
    // A photo read again when the editor opened and found unreadable is
    // marked, as its source row is, not shown as it was.
    picture_->MarkWhenUnreadable(&stored);
    if (w > 0 && h > 0 && !stored.isNull())
        pixmap_ = QPixmap::fromImage(stored.scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        pixmap_ = QPixmap();
    setData(Qt::DecorationRole, pixmap_);
    // Every row is as tall as a 4:3 thumbnail's: the painter fits any picture
    // into a 4:3 frame, and a portrait picture's own height would make that
    // frame so wide that the row's text had no room left.
    setData(Qt::SizeHintRole, QSize(160, kRowHeight));
    setData(Qt::DisplayRole, QFileInfo(picture_->GetFilePath()).completeBaseName());
    setData(Qt::UserRole + 1, QString::number(int(picture_->GetDuration()->GetSeconds())));
    setData(Qt::UserRole, QString::number(int(picture_->GetTransitionDuration()->GetSeconds())));
}
