// VKMChapterItem: one entry of the chapter dialog's list: the chapter's
// thumbnail, its name and its start time ("HH:MM:SS" under the first user
// role).
#pragma once

#include <QListWidgetItem>
#include <QPixmap>

class CKMChapterItem;

class VKMChapterItem : public QListWidgetItem {
public:
    VKMChapterItem();
    ~VKMChapterItem() override;

    void SetChapter(CKMChapterItem* chapter);
    CKMChapterItem* GetChapter() const { return chapter_; }

private:
    CKMChapterItem* chapter_ = nullptr;
    QPixmap* pixmap_ = nullptr;
};
