/*
 * Holds one gallery cell's template record, loads its 4:3 and 16:9 previews from the record's
 * thumbnail paths, and shows the preview that SetRatio picks as the cell's icon.
 */
#include "VKMMenuStyleItem.h"

VKMMenuStyleItem::VKMMenuStyleItem() : QTableWidgetItem(0), id_{nullptr, nullptr, nullptr, nullptr}
{
    // The flags leave out editing, so the cell can be chosen but not renamed.
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void VKMMenuStyleItem::SetPatternID(const SinglePatternID& id)
{
    id_ = id;
    LoadPreviews(id.thumbnail1 ? QString::fromUtf8(id.thumbnail1) : QString(),
                 id.thumbnail2 ? QString::fromUtf8(id.thumbnail2) : QString());
}

void VKMMenuStyleItem::LoadPreviews(const QString& path4x3, const QString& path16x9)
{
    preview4x3_ = path4x3.isEmpty() ? QPixmap() : QPixmap(path4x3);
    preview16x9_ = path16x9.isEmpty() ? QPixmap() : QPixmap(path16x9);
}

void VKMMenuStyleItem::SetRatio(int ratio)
{
    ratio_ = ratio;
    if (ratio == 0 || ratio == 1)
        setData(Qt::DecorationRole, Preview(ratio));
}
