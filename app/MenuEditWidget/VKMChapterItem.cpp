/*
 * Fills a chapter-list entry from a chapter: the thumbnail file as its decoration, the name as its
 * text, and the start time as "HH:MM:SS" under the first user role. The entry owns its pixmap and
 * frees it on reload and on destruction.
 */
#include "VKMChapterItem.h"

#include "cbasetime.h"
#include "ckmchapteritem.h"

VKMChapterItem::VKMChapterItem() : QListWidgetItem(nullptr, QListWidgetItem::Type)
{
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

VKMChapterItem::~VKMChapterItem()
{
    delete pixmap_;
}

void VKMChapterItem::SetChapter(CKMChapterItem* chapter)
{
    chapter_ = chapter;
    if (!chapter)
        return;
    delete pixmap_;
    pixmap_ = new QPixmap(chapter->GetThumbnailPath());
    setData(Qt::DecorationRole, *pixmap_);
    setText(chapter->GetName());
    setData(Qt::UserRole, QString::fromStdString(FormatTimeHms(chapter->GetStartTime())));
}
