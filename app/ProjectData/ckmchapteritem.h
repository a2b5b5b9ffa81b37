// CKMChapterItem: a chapter of a title: its start, name, thumbnail and the
// ".seix" that plays the title from this chapter to the next.
#pragma once

#include "cbasetime.h"
#include "ckmitemtempfile.h"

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
    QString GetThumbnailPath() const { return thumbnail_.Path(); }
    QString GetTimelinePath() const { return timeline_.Path(); }
    void SetThumbnailFile(const QString& path);
    void CopyThumbnailFrom(const QString& path);
    // Copies only when the file is another one, or was written again, since
    // the last copy: a title of many sources recopies nothing unchanged.
    void FollowThumbnail(const QString& path);
    // The next FollowThumbnail copies whatever it is given.
    void ForgetThumbnailSource() { copiedFrom_.clear(); }
    // What the chapter's saved timeline was built from; the title does not
    // write an unchanged one again.
    const QString& BuiltKey() const { return builtKey_; }
    void SetBuiltKey(const QString& key) { builtKey_ = key; }

private:
    CBaseTime start_;
    CKMItemTempFile thumbnail_{".png"};
    QString name_;
    CKMItemTempFile timeline_{".seix"};
    QString builtKey_;
    // The file the thumbnail was last copied from, with its size and time.
    QString copiedFrom_;
};

typedef std::vector<CKMChapterItem*> CKMChapterItemList_t;
Q_DECLARE_METATYPE(CKMChapterItemList_t)
