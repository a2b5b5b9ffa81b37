/*
 * Turns a bare path into a file URL under the program folder and hands each address to an opener
 * program, logging and showing a box when it cannot start.
 */
#include "KMOpenAddress.h"

#include "KMLog.h"
#include "ostra.h"

#include "VOpenFailedBox.h"
#include "cappsetting.h"
#include "utility.h"

#include <QApplication>
#include <QProcess>
#include <QUrl>

QString KMResolveAddress(const QString& address)
{
    if (address.trimmed().isEmpty() || address.contains("://") || address.startsWith("mailto:"))
        return address;
    // "help/index.html#quick-start": the '#' is at 15, the path is the first 15 characters and the
    // fragment is "quick-start"; with no '#', indexOf gives -1 and left(-1) keeps the whole text.
    const int hash = address.indexOf('#');
    QUrl url = QUrl::fromLocalFile(CAppSetting::getAppDir() + address.left(hash));
    if (hash >= 0)
        url.setFragment(address.mid(hash + 1));
    return url.toString(QUrl::FullyEncoded);
}

bool KMOpenAddress(const QString& given)
{
    const QString address = KMResolveAddress(given);
    if (address.trimmed().isEmpty())
        return false;
    const QString program = FileOpener();
    // Detached: nothing waits for the opener, so true only says it started.
    if (QProcess::startDetached(program, QStringList() << address))
        return true;
    KMLog(KALVO_LOG_WARNING, "main\\kmopenaddress", __LINE__, "War: \"%s\" could not open %s",
          program.toUtf8().constData(), address.toUtf8().constData());
    VShowOpenFailed(QApplication::activeWindow(), address);
    return false;
}
