/*
 * Keeps a chapter's thumbnail and timeline files. A copied chapter copies both files' contents
 * into fresh files of its own. A thumbnail is either taken over as the chapter's own file or
 * copied in. After a copy, a key of path, size and modification time records the source, so
 * FollowThumbnail can skip a file that has not changed.
 */
#include "ckmchapteritem.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {
// A file written again at the same path changes its size or time, and so its key.
QString FileKey(const QFileInfo& file)
{
    return file.absoluteFilePath() + "|" + QString::number(file.size()) + "|" +
           QString::number(file.lastModified().toMSecsSinceEpoch());
}
} // namespace

CKMChapterItem::CKMChapterItem() = default;

CKMChapterItem::CKMChapterItem(const CKMChapterItem& other)
    : start_(other.start_), name_(other.name_), builtKey_(other.builtKey_), copiedFrom_(other.copiedFrom_)
{
    for (auto [from, to] : {std::make_pair(other.thumbnail_.Path(), thumbnail_.Path()),
                            std::make_pair(other.timeline_.Path(), timeline_.Path())}) {
        if (QFile::exists(from)) {
            // QFile::copy will not overwrite, so the fresh empty file is removed first.
            QFile::remove(to);
            QFile::copy(from, to);
        }
    }
}

CKMChapterItem::~CKMChapterItem() = default;

void CKMChapterItem::SetThumbnailFile(const QString& path)
{
    if (path == thumbnail_.Path() || !QFile::exists(path))
        return;
    thumbnail_.Replace(path);
    // The chapter now owns the user's file itself, so there is no copy source to remember.
    copiedFrom_.clear();
}

void CKMChapterItem::CopyThumbnailFrom(const QString& path)
{
    if (path == thumbnail_.Path() || !QFile::exists(path))
        return;
    QFile::remove(thumbnail_.Path());
    // Cleared before copying, so a failed copy leaves no key and the next FollowThumbnail tries
    // again.
    copiedFrom_.clear();
    if (QFile::copy(path, thumbnail_.Path()))
        copiedFrom_ = FileKey(QFileInfo(path));
}

void CKMChapterItem::FollowThumbnail(const QString& path)
{
    const QFileInfo file(path);
    // An empty key never matches, so after ForgetThumbnailSource or a failed copy the file is
    // always copied.
    if (!file.exists() || (!copiedFrom_.isEmpty() && copiedFrom_ == FileKey(file)))
        return;
    CopyThumbnailFrom(path);
}
