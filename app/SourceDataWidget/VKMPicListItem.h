// One row of the slideshow editor's picture list: the picture's thumbnail,
// its file's base name and its display and transition times.
#pragma once

#include <QListWidgetItem>
#include <QPixmap>

class CKMPicItem;

class VKMPicListItem : public QListWidgetItem {
public:
    VKMPicListItem();

    void SetPicItem(CKMPicItem* picture);
    CKMPicItem* GetPicItem() const { return picture_; }
    void UpdateData();
    const QPixmap& GetPixmap() const { return pixmap_; }

private:
    QPixmap pixmap_;
    CKMPicItem* picture_ = nullptr;
};
