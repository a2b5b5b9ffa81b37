/*
 * Copies chapter items together with their thumbnail and timeline files, and changes the thumbnail
 * either by handing the holder a new file or by copying over its file.
 */
#include "ckmchapteritem.h"

#include <QFile>

CKMChapterItem::CKMChapterItem() = default;

CKMChapterItem::CKMChapterItem(const CKMChapterItem& other)
    : start_(other.start_), name_(other.name_), builtKey_(other.builtKey_)
{
    for (auto [from, to] : {std::make_pair(other.thumbnail_.Path(), thumbnail_.Path()),
                            std::make_pair(other.timeline_.Path(), timeline_.Path())}) {
        // A missing source file leaves the copy's own file as it is.
        if (QFile::exists(from)) {
            QFile::remove(to);
            QFile::copy(from, to);
        }
    }
}

CKMChapterItem::~CKMChapterItem() = default;

void CKMChapterItem::SetThumbnailFile(const QString& path)
{
    // Both thumbnail setters ignore a path that is already the thumbnail's or that does not exist.
    if (path == thumbnail_.Path() || !QFile::exists(path))
        return;
    thumbnail_.Replace(path);
}

void CKMChapterItem::CopyThumbnailFrom(const QString& path)
{
    if (path == thumbnail_.Path() || !QFile::exists(path))
        return;
    QFile::remove(thumbnail_.Path());
    QFile::copy(path, thumbnail_.Path());
}
