/*
 * Returns a name for a file that media-selection parsing will not misread. An empty or already
 * carriable path comes back unchanged. Any other path gets a symbolic link in the temporary
 * folder, named by the first 20 hex digits of the path's SHA-1 plus its ASCII letter-and-digit
 * suffix. A link already pointing at the same absolute file is reused; anything else under that
 * name is removed and the link is made again. Any failure returns the original path.
 */
#include "kmcarriedpath.h"

#include "kmmediaselection.h"
#include "utility.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString KMCarriedPath::For(const QString& path)
{
    if (path.isEmpty() || CKMMediaSelection::CanCarryPath(path.toUtf8().toStdString()))
        return path;
    const std::string temp = GetAppTempDir();
    if (temp.empty())
        return path;
    const QString folder = QString::fromStdString(temp) + "/carried";
    if (!QDir().mkpath(folder))
        return path;
    // One link per file, named after its path; the suffix tells the
    // importers the file's kind.
    QString suffix;
    for (QChar c : QFileInfo(path).suffix())
        if (c.isLetterOrNumber() && c.unicode() < 128)
            suffix += c;
    const QString link = folder + "/" +
                         QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(20) +
                         (suffix.isEmpty() ? QString() : "." + suffix);
    if (QFileInfo(link).symLinkTarget() == QFileInfo(path).absoluteFilePath())
        return link;
    QFile::remove(link);
    return QFile::link(QFileInfo(path).absoluteFilePath(), link) ? link : path;
}
