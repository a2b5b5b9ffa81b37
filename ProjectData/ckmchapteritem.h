// CKMChapterItem: a chapter of a title: its start, name, thumbnail and the
// ".seix" that plays the title from this chapter to the next.
#pragma once

#include "foundation_shim.h"

#include <QString>

#include <vector>

class CKMChapterItem {
public:
    CKMChapterItem();
    CKMChapterItem(const CKMChapterItem& other);
    CKMChapterItem& operator=(const CKMChapterItem&) = delete;
    ~CKMChapterItem();

    CBaseTime GetStartTime() const { return start_; }
    void SetStartTime(CBaseTime t) { start_ = t; }
    QString GetName() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    QString GetThumbnailPath() const { return thumbnailPath_; }
    QString GetTimelinePath() const { return timelinePath_; }
    void SetThumbnailFile(const QString& path);
    void CopyThumbnailFrom(const QString& path);

private:
    CBaseTime start_;
    QString thumbnailPath_;
    QString name_;
    QString timelinePath_;
};

typedef std::vector<CKMChapterItem*> CKMChapterItemList_t;
Q_DECLARE_METATYPE(CKMChapterItemList_t)
