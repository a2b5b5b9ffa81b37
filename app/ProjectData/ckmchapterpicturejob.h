// CKMChapterPictureJob: the chapter pictures of a title, made away from the
// thread that owns the title. Taken on that thread, the job copies what the
// pictures are made from (each source's timeline and the chapter starts);
// Run grabs in the job's own folder and touches no item, so the title may be
// edited or deleted meanwhile; ApplyTo hands the pictures over only when the
// title has not changed since the job was taken.
#pragma once

#include "dravik.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CKMTitleItem;

class CKMChapterPictureJob {
public:
    // Null when the title has no chapter pictures to grab (chapters per
    // source take their sources' pictures; the first takes the title's).
    static std::unique_ptr<CKMChapterPictureJob> Take(CKMTitleItem* title);

    // Grabs every chapter's picture after the first; a chapter whose grab
    // fails keeps its old picture. Stops early once `cancel` is set.
    void Run(IAVManager* manager, const std::atomic<bool>* cancel = nullptr);
    // False, and the title left as it is, when the title changed since Take.
    bool ApplyTo(CKMTitleItem* title) const;

    // The title the job was taken from: for comparison only, never followed
    // by the thread that runs the job.
    const CKMTitleItem* Title() const { return title_; }
    int32_t PicturesMade() const;

private:
    CKMChapterPictureJob() = default;

    const CKMTitleItem* title_ = nullptr;
    uint64_t revision_ = 0;
    QTemporaryDir folder_;
    std::vector<QByteArray> sourceTimelines_;
    // The disc's shape and frame rows, which the pictures are made at.
    bool wide_ = false;
    int32_t rows_ = 576;
    // Starts of the chapters after the first, and their pictures ("" when
    // not made).
    std::vector<int32_t> startsMs_;
    std::vector<QString> pictures_;
};
