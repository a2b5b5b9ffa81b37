/*
 * Writes files through QSaveFile, so the target is replaced only when commit succeeds. A failed
 * open, a read error or a short write cancels the temporary file and leaves the target as it was.
 */
#include "kmfilecopy.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

bool KMReplaceWithCopy(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes beside the target and renames over it on commit.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[65536];
    for (;;) {
        // Copies in 64 KiB chunks. A negative count is a read error and 0 is the end of the file.
        qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

bool KMSavePngReplacing(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
