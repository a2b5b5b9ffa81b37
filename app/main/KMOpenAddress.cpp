#include "KMOpenAddress.h"

#include "KMLog.h"
#include "ostra.h"

#include <QProcess>

bool KMOpenAddress(const QString& address)
{
    if (address.trimmed().isEmpty())
        return false;
    QString program = qEnvironmentVariable("DVDSTUDIO_FILE_OPENER");
    if (program.isEmpty())
        program = QStringLiteral("xdg-open");
    if (QProcess::startDetached(program, QStringList() << address))
        return true;
    KMLog(KALVO_LOG_WARNING, "main\\kmopenaddress", __LINE__, "War: \"%s\" could not open %s",
          program.toUtf8().constData(), address.toUtf8().constData());
    return false;
}
