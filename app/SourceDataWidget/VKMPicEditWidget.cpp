#include "VKMPicEditWidget.h"

#include "VKMMenuBGItem.h"
#include "VKMSimplePicEditItem.h"
#include "ckmpicitem.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsScene>

VKMPicEditWidget::VKMPicEditWidget(QWidget* parent) : QGraphicsView(parent)
{
    scene_ = new QGraphicsScene(this);
    setScene(scene_);
    scene_->setBackgroundBrush(QBrush(Qt::black));
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, 0, 0, 0);
    setRenderHint(QPainter::SmoothPixmapTransform);
    // The scene is always the view's own rectangle: nothing to scroll.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void VKMPicEditWidget::SetPicture(CKMPicItem* picture)
{
    picture_ = picture;
    if (!picture) {
        scene_->clear();
        pictureItem_ = nullptr;
        caption_ = nullptr;
        return;
    }
    if (!pictureItem_) {
        pictureItem_ = new VKMMenuBGItem();
        pictureItem_->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
        scene_->addItem(pictureItem_);
    }
    QImage shown = picture->GetThumbnailImage();
    picture->MarkWhenUnreadable(&shown);
    pictureItem_->SetImage(shown);
    UpdateLayout();
}

void VKMPicEditWidget::UpdateLayout()
{
    if (!picture_ || !pictureItem_)
        return;
    pictureItem_->SetRect(QRectF(picture_->GetImageRect()));
    const QRect frame = picture_->GetFrameRect();
    const double fw = frame.right() - frame.left() + 1;
    const double fh = frame.bottom() - frame.top() + 1;
    const int ww = viewport()->width();
    const int wh = viewport()->height();
    double s = 1.0;
    if (fw > 0 && fh > 0 && ww > 0 && wh > 0)
        s = fw / fh >= double(ww) / wh ? ww / fw : wh / fh;
    pictureItem_->setPos((ww - int(fw * s)) / 2, (wh - int(fh * s)) / 2);
    pictureItem_->SetRotation(picture_->GetRotation());
    RefreshCaption();
    pictureItem_->setScale(s);
    scene_->setSceneRect(0, 0, ww, wh);
}

void VKMPicEditWidget::RefreshCaption()
{
    if (!picture_ || !pictureItem_)
        return;
    const QString text = picture_->GetText();
    if (text.isEmpty()) {
        if (caption_) {
            scene_->removeItem(caption_);
            delete caption_;
            caption_ = nullptr;
        }
        return;
    }
    if (!caption_) {
        caption_ = new VKMSimplePicEditItem(pictureItem_);
        caption_->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemSendsScenePositionChanges |
                           QGraphicsItem::ItemSendsGeometryChanges);
        connect(caption_, &VKMSimplePicEditItem::signal_text_moved, this, &VKMPicEditWidget::slot_text_moved);
    }
    caption_->setText(text);
    // Sized in the frame's pixels as the disc sizes it in the picture's, so
    // what the user places here (and the clamp at the edges) is what the
    // disc shows.
    caption_->setFont(picture_->GetCaptionFont());
    caption_->setBrush(QBrush(picture_->GetTextColor()));
    const QRect image = picture_->GetImageRect();
    // Placing the item is no user move: it must not write the offsets back.
    placingCaption_ = true;
    caption_->setPos(image.left() + picture_->GetTextX(), image.top() + picture_->GetTextY());
    placingCaption_ = false;
    caption_->update();
}

void VKMPicEditWidget::slot_text_moved()
{
    if (placingCaption_ || !picture_ || !caption_)
        return;
    // The caption's own box, all its lines (the item's box is the disc's),
    // stays whole on the picture.
    const QRect image = picture_->GetImageRect();
    picture_->PlaceCaption(int(caption_->x() - image.left()), int(caption_->y() - image.top()));
    RefreshCaption();
}

void VKMPicEditWidget::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    UpdateLayout();
}

void VKMPicEditWidget::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    UpdateLayout();
}
