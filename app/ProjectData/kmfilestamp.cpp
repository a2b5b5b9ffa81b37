/*
 * Stores a file's size and modification time in milliseconds and compares them later. A stamp
 * never taken (size -1) or a file that no longer exists counts as unchanged, so only a file that
 * is present and differs is read again.
 */
#include "kmfilestamp.h"

#include <QDateTime>
#include <QFileInfo>

KMFileStamp KMFileStamp::Of(const QString& path)
{
    const QFileInfo file(path);
    return {file.size(), file.lastModified().toMSecsSinceEpoch()};
}

bool KMFileStamp::ChangedOn(const QString& path) const
{
    if (size < 0)
        return false;
    const QFileInfo file(path);
    return file.exists() && (file.size() != size || file.lastModified().toMSecsSinceEpoch() != time);
}
