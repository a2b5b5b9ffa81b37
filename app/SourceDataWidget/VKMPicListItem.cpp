#include "VKMPicListItem.h"

#include "ckmpicitem.h"

#include <QFileInfo>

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
    const QPixmap stored(picture_->GetThumbnailPath());
    // A picture without a size keeps an empty thumbnail instead of a
    // division by zero.
    if (w > 0 && h > 0 && !stored.isNull()) {
        const double aspect = double(w) / h;
        pixmap_ = stored.scaled(160, int(160 / aspect), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        pixmap_ = QPixmap();
    }
    setData(Qt::DecorationRole, pixmap_);
    // Every row is as tall as a 4:3 thumbnail's: the painter fits any picture
    // into a 4:3 frame, and a portrait picture's own height would make that
    // frame so wide that the row's text had no room left.
    setData(Qt::SizeHintRole, QSize(160, kRowHeight));
    setData(Qt::DisplayRole, QFileInfo(picture_->GetFilePath()).completeBaseName());
    setData(Qt::UserRole + 1, QString::number(int(picture_->GetDuration()->GetSeconds())));
    setData(Qt::UserRole, QString::number(int(picture_->GetTransitionDuration()->GetSeconds())));
}
