#include "ckmchapteritem.h"

#include <QFile>

CKMChapterItem::CKMChapterItem()
    : thumbnailPath_(shim::MakeItemTempFile(".png")), timelinePath_(shim::MakeItemTempFile(".seix"))
{
}

CKMChapterItem::CKMChapterItem(const CKMChapterItem& other) : CKMChapterItem()
{
    start_ = other.start_;
    name_ = other.name_;
    for (auto [from, to] : {std::make_pair(other.thumbnailPath_, thumbnailPath_),
                            std::make_pair(other.timelinePath_, timelinePath_)}) {
        if (QFile::exists(from)) {
            QFile::remove(to);
            QFile::copy(from, to);
        }
    }
}

CKMChapterItem::~CKMChapterItem()
{
    QFile::remove(thumbnailPath_);
    QFile::remove(timelinePath_);
}

void CKMChapterItem::SetThumbnailFile(const QString& path)
{
    if (path == thumbnailPath_ || !QFile::exists(path))
        return;
    QFile::remove(thumbnailPath_);
    thumbnailPath_ = path;
}

void CKMChapterItem::CopyThumbnailFrom(const QString& path)
{
    if (path == thumbnailPath_ || !QFile::exists(path))
        return;
    QFile::remove(thumbnailPath_);
    QFile::copy(path, thumbnailPath_);
}
