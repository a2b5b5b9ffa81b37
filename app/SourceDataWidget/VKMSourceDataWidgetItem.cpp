/*
 * Fills one tree row's node widget from the row's project source and keeps that widget in step
 * with the tree. setSourceItem stores the source and calls refreshWidget, which sends the name,
 * duration, node type, picture count, thumbnail and unreadable-file marks to the widget.
 * recreateWidget swaps in a fresh widget for this row and every child row, then fills it again.
 * The widget pointer is guarded, so each method checks it before use.
 */
#include "VKMSourceDataWidgetItem.h"

#include "VKMSourceDataItemWidget.h"
#include "cbasetime.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmvideoitem.h"
#include "ikmsourceitem.h"
#include "ikmvideoeditinfo.h"

#include <QFileInfo>
#include <QTreeWidget>

// The widget is made without a parent and gains one only when the tree places it in a cell.
VKMSourceDataWidgetItem::VKMSourceDataWidgetItem() : QTreeWidgetItem(0), widget_(new VKMSourceDataItemWidget)
{
    setSizeHint(0, QSize(200, 52));
}

VKMSourceDataWidgetItem::~VKMSourceDataWidgetItem()
{
    // Only a widget outside any cell is freed here, because one in a cell belongs to the viewport.
    // deleteLater defers the deletion to the event loop.
    if (widget_ && !widget_->parent())
        widget_->deleteLater();
}

void VKMSourceDataWidgetItem::setSourceItem(IKMSourceItem* item)
{
    source_ = item;
    refreshWidget();
}

void VKMSourceDataWidgetItem::refreshWidget()
{
    if (!widget_ || !source_)
        return;
    widget_->setName(source_->GetName());
    const int type = source_->GetSourceType();
    CBaseTime duration;
    // Types 0 and 2 use the source's own duration. A null duration leaves the default-constructed
    // CBaseTime.
    if (type == 0 || type == 2) {
        if (CBaseTime* d = source_->GetDuration())
            duration = *d;
    } else if (type == 1) {
        // A trimmed video lasts from its trim start to its trim end.
        auto* edit = static_cast<IKMVideoEditInfo*>(source_->QueryInterface(KM_VIDEOEDITINFO_INTERFACE));
        // Both trim points must exist. Otherwise the full duration is used.
        if (edit && edit->GetTrimEnd() && edit->GetTrimStart())
            duration = *edit->GetTrimEnd() - *edit->GetTrimStart();
        else if (CBaseTime* d = source_->GetDuration())
            duration = *d;
    }
    widget_->setDuration(QString::fromStdString(FormatTimeHms(duration)));
    // Types outside 0 to 2 leave the widget's node type as it was.
    if (type >= 0 && type <= 2) {
        widget_->setNodeType(type);
        if (type == 2)
            widget_->setPicCount(source_->GetChildCount());
    }
    widget_->setThumbnail(source_->GetThumbnailPath());
    // A clip or photo whose file is gone or no longer opens is marked on
    // its row (a title's rows show its own).
    QStringList unreadable;
    // missing stays true only while every unreadable path is also absent as a file. With no
    // unreadable path it stays true, but the list passed on is empty.
    bool missing = true;
    auto note = [&](const QString& path, bool cannotBeRead) {
        if (!cannotBeRead)
            return;
        unreadable << path;
        // Example: two unreadable photos, one deleted and one still on disk. The second makes
        // missing false, so the row is marked as present but unreadable.
        missing = missing && !QFileInfo(path).isFile();
    };
    // A video checks its one file and a picture group checks each picture. Any other source
    // reports nothing.
    if (auto* video = dynamic_cast<CKMVideoItem*>(source_))
        note(video->GetFilePath(), video->CannotBeRead());
    else if (auto* show = dynamic_cast<CKMPicGroupItem*>(source_))
        for (CKMPicItem* picture : show->GetPictureList())
            note(picture->GetFilePath(), picture->CannotBeRead());
    widget_->setUnreadable(unreadable, missing);
    widget_->update();
}

void VKMSourceDataWidgetItem::recreateWidget()
{
    if (widget_ && !widget_->parent())
        widget_->deleteLater();
    // A widget still in a cell is left to its owner. The new one has no parent until the tree
    // installs it again.
    widget_ = new VKMSourceDataItemWidget;
    refreshWidget();
    // The recursion reaches every level of rows below this one.
    for (VKMSourceDataWidgetItem* child : childItems())
        child->recreateWidget();
}

void VKMSourceDataWidgetItem::updateSelectedLook()
{
    // A row outside any tree always shows as unselected.
    if (widget_)
        widget_->setSelected(treeWidget() ? isSelected() : false);
}

void VKMSourceDataWidgetItem::focusNameEdit()
{
    if (widget_)
        widget_->focusNameEdit();
}

QList<VKMSourceDataWidgetItem*> VKMSourceDataWidgetItem::childItems() const
{
    QList<VKMSourceDataWidgetItem*> rows;
    // Children that are not rows of this class are skipped.
    for (int i = 0; i < childCount(); ++i)
        if (auto* row = dynamic_cast<VKMSourceDataWidgetItem*>(child(i)))
            rows << row;
    return rows;
}
