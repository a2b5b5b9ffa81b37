/*
 * A table cell that shows a button style's preview picture as its icon and points at either a
 * switch style (kind 3) or a thumbnail style (kind 2), never both. The cell is selectable and
 * enabled but not editable.
 */
#include "VKMButtonStyleItem.h"

VKMButtonStyleItem::VKMButtonStyleItem() : QTableWidgetItem(0)
{
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void VKMButtonStyleItem::SetSwitchStyle(const CKMSwitchBtnStyle* entry)
{
    kind_ = 3;
    switchStyle_ = entry;
    thumbnailStyle_ = nullptr;
    LoadPreview(entry ? entry->name : QString());
}

void VKMButtonStyleItem::SetThumbnailStyle(const CKMThumbnailBtnStyle* entry)
{
    kind_ = 2;
    thumbnailStyle_ = entry;
    switchStyle_ = nullptr;
    LoadPreview(entry ? entry->name : QString());
}

// The entry's first field is its preview picture's path.
void VKMButtonStyleItem::LoadPreview(const QString& path)
{
    preview_ = path.isEmpty() ? QPixmap() : QPixmap(path);
    setData(Qt::DecorationRole, preview_);
}
